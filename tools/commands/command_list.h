// The commands of wavhost, in the order its --help lists them.
#pragma once

#include <vector>

#include "tools/cli/command.h"

namespace wavhost {

const Command& catalogueCommand();
const Command& registryCommand();
const Command& infoCommand();
const Command& extractCommand();
const Command& chunksCommand();
const Command& plotCommand();

const std::vector<const Command*>& allCommands();

// wavtone's options and help (it has no command name: run is null).
const Command& toneCommand();

}  // namespace wavhost
