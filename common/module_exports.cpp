// Looking up the module's exports by name, naming the first one missing.
#include "common/module_exports.h"

#include "common/library_file.h"

namespace common {
namespace {

template <class Proc>
bool resolve(void* library, const char* name, Proc& proc, const std::string& path, std::string* error) {
  proc = reinterpret_cast<Proc>(librarySymbol(library, name));
  if (proc == nullptr) *error = path + " does not export " + name;
  return proc != nullptr;
}

}  // namespace

bool resolveModuleExports(void* library, const std::string& path, ModuleExports* exports, std::string* error) {
  ModuleExports found;
  if (!resolve(library, "DllGetClassInfo", found.getClassInfo, path, error) ||
      !resolve(library, "DllGetClassForm", found.getClassForm, path, error) ||
      !resolve(library, "DllGetInterface", found.getInterface, path, error) ||
      !resolve(library, "DllCanUnloadNow", found.canUnloadNow, path, error) ||
      !resolve(library, "DllGetClassObject", found.getClassObject, path, error)) {
    *exports = ModuleExports{};
    return false;
  }
  found.dllMain = reinterpret_cast<wavread::DllMainProc>(librarySymbol(library, "DllMain"));
  *exports = found;
  return true;
}

}  // namespace common
