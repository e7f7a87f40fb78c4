// The commands of wavhost, in the groups and order its --help lists them.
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
const Command& levelsCommand();

// The commands for a person's files (info, chunks, extract, levels, plot), then the module's
// own (catalogue, registry); all of them in that order.
const std::vector<const Command*>& fileCommands();
const std::vector<const Command*>& moduleCommands();
const std::vector<const Command*>& allCommands();

// wavtone's options and help (it has no command name: run is null).
const Command& toneCommand();

}  // namespace wavhost
