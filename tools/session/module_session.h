// Finding and loading the module for a command.
#pragma once

#include <optional>
#include <string>

#include "standin/standin_host.h"
#include "tools/report/failure.h"

namespace wavhost {

// Why no module is loaded when the tool cannot tell its own folder.
extern const char kModuleNotFound[];

// The module path: --module when given, else the environment variable
// WAVREAD_MODULE when set and not empty, else the module beside the executable. A
// name without a folder names a file in the current folder.
std::string chooseModulePath(const std::optional<std::string>& option);

// Loads the module into `host`, or says why it cannot (exit status kExitNoModule).
Outcome loadModule(standin::StandinHost& host, const std::string& path);

}  // namespace wavhost
