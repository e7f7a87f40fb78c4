// The one parser of wavhost's command line (and wavtone's options).
#include "tools/cli/command_line.h"

#include <cstdint>

#include "tools/cli/command.h"

namespace wavhost {
namespace {

// The line is parsed in two passes. takeToolOptions first pulls the tool's own options out of the
// words and leaves the command name with its arguments in rest. parseCommandLine then settles
// version, help or an ordinary run, and for a run hands the remaining words to parseArguments with
// the command's option table. Errors travel back as Failure values inside Expected, and the first
// one ends the parse. parseArguments depends on neither of the other two, so it also works alone
// with another table.
const OptionSpec* findSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs)
    if (name == spec.name || (spec.shortName != nullptr && name == spec.shortName)) return &spec;
  return nullptr;
}

const Command* findCommand(const std::vector<const Command*>& commands, const std::string& name) {
  for (const Command* command : commands)
    if (name == command->name) return command;
  return nullptr;
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The tool's own options, taken out of the line wherever they stand before "--".
struct ToolOptions {
  std::optional<std::string> modulePath;
  bool check = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> rest;  // the command name first, then its arguments
};

Expected<ToolOptions> takeToolOptions(const std::vector<std::string>& args) {
  ToolOptions tool;
  std::vector<std::string>& rest = tool.rest;
  bool optionsEnded = false;
  std::optional<std::string> nameAfterEnd;  // the command name, when it came after "--"
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> module;
    if (optionsEnded) {
      // Before the command name, "--" makes the next word the command; its
      // operands follow, and the command sees them after its own "--".
      if (!nameAfterEnd && rest.empty()) {
        // For "-- info -x.wav" the name is held back here and rest becomes "--", "-x.wav"; the
        // insert after the loop makes it "info", "--", "-x.wav", so parseArguments still takes
        // "-x.wav" as an operand. Pushing "--" also makes rest non-empty, which sends the later
        // words to the other branch.
        nameAfterEnd = arg;
        rest.push_back("--");
      } else {
        rest.push_back(arg);
      }
    } else if (arg == "--") {
      optionsEnded = true;
      // Passed on only after a command name, because parseArguments must see it too; a leading
      // "--" is put back later, together with the name.
      if (!rest.empty()) rest.push_back(arg);
    } else if (arg == "--module") {
      if (i + 1 == args.size()) return usageFailure("", "option --module needs a value");
      module = args[++i];
    } else if (arg.rfind("--module=", 0) == 0) {
      module = arg.substr(9);
    } else if (arg == "--check") {
      if (tool.check) return usageFailure("", "option --check given twice");
      tool.check = true;
    } else if (isHelp(arg)) {
      tool.help = true;
    } else if (arg == "--version" && rest.empty()) {
      // Once a command name is in rest, "--version" falls through to the next branch and is left
      // to that command's table.
      tool.version = true;
    } else {
      rest.push_back(arg);
    }
    if (module) {
      if (tool.modulePath) return usageFailure("", "option --module given twice");
      if (module->empty()) return usageFailure("", "option --module needs a file name");
      tool.modulePath = module;
    }
  }
  // Must wait until the loop is over, since the name belongs in front of the "--" already stored.
  if (nameAfterEnd) rest.insert(rest.begin(), *nameAfterEnd);
  return tool;
}

}  // namespace

// Nothing means the option was not given, while a flag that was given yields an empty string.
std::optional<std::string> ParsedArguments::value(const std::string& name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

Expected<ParsedArguments> parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                                         const std::string& program) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  const auto refuse = [&](const std::string& words) {
    Failure failed = failure(program, words);
    failed.exitCode = kExitUsage;
    return failed;
  };
  // A second value would silently win over the first one.
  const auto keep = [&](const OptionSpec& spec, std::string value) -> std::optional<Failure> {
    // Values are keyed by the long name, so a short and a long spelling of one option count as the
    // same option given twice.
    if (parsed.has(spec.name)) return refuse(std::string("option ") + spec.name + " given twice");
    parsed.options[spec.name] = std::move(value);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The size test makes "-" and an empty word operands; after "--" every word is one, even a
    // second "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // Without '=' the position is npos and substr returns the whole word.
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = findSpec(specs, name);
    if (spec == nullptr && arg[1] != '-' && arg.size() > 2) {
      // Short options grouped: "-rj4" is -r -j 4, "-qo OUT" is -q -o OUT; a short
      // option with a value takes the rest of the word, or the next word.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        // The whole word was looked up first, so "-o=OUT" with a known "-o" never gets here and
        // its value is "OUT". In "-rj4", "-r" is stored as a flag, then "-j" takes "4".
        const std::string letter = std::string("-") + arg[k];
        const OptionSpec* grouped = findSpec(specs, letter);
        if (grouped == nullptr) return refuse("unknown option " + letter + (k > 1 ? " in " + arg : std::string()));
        std::string value;
        if (grouped->value != nullptr) {
          if (k + 1 < arg.size())
            value = arg.substr(k + 1);
          else if (i + 1 < args.size())
            value = args[++i];
          else
            return refuse(std::string("option ") + grouped->name + " needs a value");
        }
        if (const std::optional<Failure> twice = keep(*grouped, value)) return *twice;
        // The rest of the word was the value, so its characters must not be read as further
        // options.
        if (grouped->value != nullptr) break;
      }
      continue;
    }
    if (spec == nullptr) return refuse("unknown option " + name);
    std::string value;
    if (spec->value != nullptr) {
      if (equals != std::string::npos)
        value = arg.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return refuse(std::string("option ") + spec->name + " needs a value");
    } else if (equals != std::string::npos) {
      // Tests the position of '=' and not the text after it, so "--flag=" is refused too.
      return refuse(std::string("option ") + spec->name + " takes no value");
    }
    if (const std::optional<Failure> twice = keep(*spec, value)) return *twice;
  }
  return parsed;
}

Expected<CommandLine> parseCommandLine(const std::vector<std::string>& args, const std::vector<const Command*>& commands) {
  Expected<ToolOptions> tool = takeToolOptions(args);
  if (!tool) return tool.failure();
  CommandLine line;
  line.modulePath = tool->modulePath;
  line.check = tool->check;
  std::vector<std::string>& rest = tool->rest;
  if (tool->version) {
    if (!rest.empty()) return usageFailure("", "--version takes no command");
    line.ask = CommandLine::Ask::Version;
    return line;
  }
  if (rest.empty()) {
    if (!tool->help) return usageFailure("", "no command given");
    line.ask = CommandLine::Ask::ToolHelp;
    return line;
  }
  // A copy, because the erase that follows would invalidate a reference to the first element.
  const std::string name = rest.front();
  rest.erase(rest.begin());
  if (name == "help") {
    if (rest.empty()) {
      line.ask = CommandLine::Ask::ToolHelp;
      return line;
    }
    line.command = findCommand(commands, rest.front());
    if (line.command == nullptr) return usageFailure("", "unknown command " + rest.front());
    line.ask = CommandLine::Ask::CommandHelp;
    return line;
  }
  line.command = findCommand(commands, name);
  if (line.command == nullptr) return usageFailure("", "unknown command " + name);
  // Comes before parseArguments, so help is shown even when the command's other arguments would be
  // refused.
  if (tool->help) {
    line.ask = CommandLine::Ask::CommandHelp;
    return line;
  }
  Expected<ParsedArguments> parsed = parseArguments(rest, line.command->options, "wavhost " + name);
  if (!parsed) return parsed.failure();
  line.arguments = std::move(*parsed);
  return line;
}

std::optional<std::uint64_t> parseCount(const std::string& text, std::uint64_t maximum) {
  // The largest 64-bit number has 20 digits; leading zeros count towards this length.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Tested on the finished value, so "000" is refused like "0".
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace wavhost
