// The command line: the tool's own options (--module, --check, --help, --version), the command
// name, and the command's options by its table, parsed in one place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/failure.h"

namespace wavhost {

struct Command;

// One option a command understands, and its words for --help.
struct OptionSpec {
  const char* name;       // "--piece"
  const char* shortName;  // an alternative spelling ("-o"), or null
  const char* value;      // the value's name ("BYTES"), or null for a flag
  const char* help;       // its help, lines apart by '\n'
  bool required = false;  // shown bare in the synopsis
  const char* synopsisValue = nullptr;  // the value as the synopsis shows it, when not `value`
};

struct ParsedArguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // by long name; flags map to ""

  bool has(const std::string& name) const { return options.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;
};

// Parses `args` against `specs`. "--name=value" and "--name value" both work; short
// options group ("-rj4" is "-r -j 4", "-j4" is "-j 4"); "--"
// ends the options wherever it stands; "-" alone is an operand. An option given twice
// is an error. A failure is a usage error of `program` ("wavhost extract", "wavtone").
Expected<ParsedArguments> parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                                         const std::string& program);

// What the whole command line asks for.
struct CommandLine {
  enum class Ask { Run, ToolHelp, CommandHelp, Version };
  Ask ask = Ask::Run;
  std::optional<std::string> modulePath;  // --module, as given
  bool check = false;                     // --check: through the checking layer
  const Command* command = nullptr;       // for Run and CommandHelp
  ParsedArguments arguments;              // the command's, for Run
};

// The tool's options (--module, --check, --help, --version) are understood before and
// after the command name, until "--";
// the rest goes to the command's table. Before the command name, "--" makes the next
// word the command, and its operands follow. "help [COMMAND]" asks for help.
Expected<CommandLine> parseCommandLine(const std::vector<std::string>& args, const std::vector<const Command*>& commands);

// A decimal count from 1 to `maximum`, or nothing when `text` is not one.
std::optional<std::uint64_t> parseCount(const std::string& text, std::uint64_t maximum);

}  // namespace wavhost
