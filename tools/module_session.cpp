// Where the module comes from, and the message when it cannot be loaded.
#include "tools/module_session.h"

#include <cstdlib>
#include <filesystem>

#include "tools/messages.h"

namespace wavhost {

std::string chooseModulePath(const std::optional<std::string>& option) {
  if (option) return *option;
  const char* fromEnvironment = std::getenv("WAVREAD_MODULE");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  const std::string beside = standin::moduleBesideExecutable();
#ifdef WAVHOST_INSTALLED_MODULE_DIR
  // An installed tree keeps the module in its own folder of lib/ (see
  // cmake/WavreadInstall.cmake); a module beside the tool still comes first.
  std::error_code error;
  if (!std::filesystem::exists(beside, error)) {
    const std::filesystem::path installed = std::filesystem::path(beside).parent_path() /
                                            WAVHOST_INSTALLED_MODULE_DIR / standin::moduleFileName();
    if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
  }
#endif
  return beside;
}

bool loadModule(standin::StandinHost& host, const std::string& path) {
  std::string error;
  if (host.load(path, &error)) return true;
  reportFailure("wavhost", "cannot load the module: " + error);
  return false;
}

}  // namespace wavhost
