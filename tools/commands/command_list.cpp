// The list of wavhost's commands.
#include "tools/commands/command_list.h"

namespace wavhost {

const std::vector<const Command*>& allCommands() {
  static const std::vector<const Command*> commands = {&catalogueCommand(), &registryCommand(), &infoCommand(),
                                                       &chunksCommand(),    &extractCommand(),  &plotCommand()};
  return commands;
}

}  // namespace wavhost
