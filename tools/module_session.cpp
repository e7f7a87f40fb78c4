// Where the module comes from, and the message when it cannot be loaded.
#include "tools/module_session.h"

#include <cstdlib>

#include "tools/messages.h"

namespace wavhost {

std::string chooseModulePath(const std::optional<std::string>& option) {
  if (option) return *option;
  const char* fromEnvironment = std::getenv("WAVREAD_MODULE");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  return standin::moduleBesideExecutable();
}

bool loadModule(standin::StandinHost& host, const std::string& path) {
  std::string error;
  if (host.load(path, &error)) return true;
  reportFailure("wavhost", "cannot load the module: " + error);
  return false;
}

}  // namespace wavhost
