// Option parsing shared by the commands.
#include "tools/cli/command_line.h"

#include <cstdint>

namespace wavhost {
namespace {

const OptionSpec* findSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs)
    if (name == spec.name || (spec.shortName != nullptr && name == spec.shortName)) return &spec;
  return nullptr;
}

}  // namespace

std::optional<std::string> ParsedArguments::value(const std::string& name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& args,
                                              const std::vector<OptionSpec>& specs,
                                              std::string* error) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = findSpec(specs, name);
    if (spec == nullptr) {
      *error = "unknown option " + name;
      return std::nullopt;
    }
    std::string value;
    if (spec->takesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        *error = std::string("option ") + spec->name + " needs a value";
        return std::nullopt;
      }
    } else if (equals != std::string::npos) {
      *error = std::string("option ") + spec->name + " takes no value";
      return std::nullopt;
    }
    // A second value would silently win over the first one.
    if (parsed.has(spec->name)) {
      *error = std::string("option ") + spec->name + " given twice";
      return std::nullopt;
    }
    parsed.options[spec->name] = value;
  }
  return parsed;
}

std::optional<std::uint64_t> parseCount(const std::string& text, std::uint64_t maximum) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace wavhost
