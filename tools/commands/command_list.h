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

}  // namespace wavhost
