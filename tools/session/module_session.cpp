// Where the module comes from, and the message when it cannot be loaded.
#include "tools/session/module_session.h"

#include <cstdlib>
#include <filesystem>


namespace wavhost {

const char kModuleNotFound[] =
    "cannot find the module: the folder wavhost runs from cannot be told (is /proc mounted?); "
    "name the module with --module or WAVREAD_MODULE";

namespace {

// A bare name would send the loader down its search path (and find a library of the
// same name elsewhere, or the program itself for an empty name): it names a file in
// the current folder instead.
std::string asFileName(const std::string& name) {
#if defined(_WIN32)
  if (name.find_first_of("/\\:") != std::string::npos) return name;
  return ".\\" + name;
#else
  if (name.find('/') != std::string::npos) return name;
  return "./" + name;
#endif
}

}  // namespace

std::string chooseModulePath(const std::optional<std::string>& option) {
  if (option) return asFileName(*option);
  const char* fromEnvironment = std::getenv("WAVREAD_MODULE");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return asFileName(fromEnvironment);
  const std::string beside = standin::moduleBesideExecutable();
  if (beside.empty()) return beside;  // loadModule says why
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

Outcome loadModule(standin::StandinHost& host, const std::string& path) {
  if (path.empty()) {
    Failure failed = failure("wavhost", kModuleNotFound);
    failed.exitCode = kExitNoModule;
    return failed;
  }
  std::string error;
  if (host.load(path, &error)) return {};
  Failure failed = failure("wavhost", "cannot load the module: " + error);
  failed.exitCode = kExitNoModule;
  return failed;
}

}  // namespace wavhost
