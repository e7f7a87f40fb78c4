// The module's five exports (and DllMain), resolved from a loaded library file.
#pragma once

#include <string>

#include "host/exports.h"

namespace common {

struct ModuleExports {
  wavread::DllGetClassInfoProc getClassInfo = nullptr;
  wavread::DllGetClassFormProc getClassForm = nullptr;
  wavread::DllGetInterfaceProc getInterface = nullptr;
  wavread::DllCanUnloadNowProc canUnloadNow = nullptr;
  wavread::DllGetClassObjectProc getClassObject = nullptr;
  // Exported on Linux only; on Windows the loader runs it as the entry point.
  wavread::DllMainProc dllMain = nullptr;
};

// Resolves the exports of `library`, loaded from `path`. On a missing one answers
// false with "PATH does not export NAME" in `error`, and leaves `exports` empty.
bool resolveModuleExports(void* library, const std::string& path, ModuleExports* exports, std::string* error);

}  // namespace common
