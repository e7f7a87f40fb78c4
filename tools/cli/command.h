// What every wavhost command is made of. A command's options are one table, from
// which the parser takes what it accepts and the help its synopsis and option list.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/command_line.h"

namespace wavhost {

// How a command was called: its parsed arguments and where the module is.
struct Invocation {
  ParsedArguments arguments;
  std::string modulePath;
};

struct Command {
  const char* name;
  const char* operands;     // "FILE...", "FILE", or "" for none
  const char* summary;      // one line for the tool's --help
  const char* description;  // the command's --help before the option list
  std::vector<OptionSpec> options;
  const char* epilogue;     // the command's --help after the option list (ends with an example)
  int (*run)(const Invocation& invocation);
};

// "info FILE... [--json] [--jobs N]": the name, the operands and every option of the
// table, required ones bare, the others in brackets, in the order of the table.
std::string synopsis(const Command& command);

// The option part of --help: each option with its spellings and value, and its help
// lines in one column.
std::string optionHelp(const std::vector<OptionSpec>& options);

// The whole of "wavhost COMMAND --help" after the usage line.
std::string commandHelp(const Command& command);

}  // namespace wavhost
