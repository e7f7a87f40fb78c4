// The command line of one wavhost command: options, their values and the operands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wavhost {

// One option a command understands: "--json", or "--piece" with a value. `shortName`
// ("-o") is an alternative spelling, or null.
struct OptionSpec {
  const char* name;
  const char* shortName;
  bool takesValue;
};

struct ParsedArguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // by long name; flags map to ""

  bool has(const std::string& name) const { return options.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;
};

// Parses `args` against `specs`. "--name=value" and "--name value" both work; "--"
// ends the options wherever it stands; "-" alone is an operand. An option given twice
// is an error. On failure returns nothing and says why in `error`.
std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& args,
                                              const std::vector<OptionSpec>& specs,
                                              std::string* error);

// A decimal count from 1 to `maximum`, or nothing when `text` is not one.
std::optional<std::uint64_t> parseCount(const std::string& text, std::uint64_t maximum);

}  // namespace wavhost
