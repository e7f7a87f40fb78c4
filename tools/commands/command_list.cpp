// The list of wavhost's commands.
#include "tools/commands/command_list.h"

namespace wavhost {

const std::vector<const Command*>& fileCommands() {
  static const std::vector<const Command*> commands = {&infoCommand(), &chunksCommand(), &extractCommand(),
                                                       &levelsCommand(), &plotCommand()};
  return commands;
}

const std::vector<const Command*>& moduleCommands() {
  static const std::vector<const Command*> commands = {&catalogueCommand(), &registryCommand()};
  return commands;
}

// The joined list is built once, when the lambda runs on the first call. It copies the pointers
// out of the two group lists, so a command added to either group appears here with no further
// edit, the file commands first.
const std::vector<const Command*>& allCommands() {
  static const std::vector<const Command*> commands = [] {
    std::vector<const Command*> all = fileCommands();
    all.insert(all.end(), moduleCommands().begin(), moduleCommands().end());
    return all;
  }();
  return commands;
}

}  // namespace wavhost
