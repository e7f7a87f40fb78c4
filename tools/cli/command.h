// What every wavhost command is made of, and the list of them.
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
  const char* synopsis;  // "info FILE... [--json]"
  const char* summary;   // one line for the tool's --help
  const char* help;      // the rest of the command's --help
  std::vector<OptionSpec> options;
  int (*run)(const Invocation& invocation);
};

const Command& catalogueCommand();
const Command& registryCommand();
const Command& infoCommand();
const Command& extractCommand();
const Command& chunksCommand();
const Command& plotCommand();

}  // namespace wavhost
