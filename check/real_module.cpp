// Finding and loading the real module, through the house's one loader (the wide API
// on Windows, dlopen elsewhere).
#include "check/real_module.h"

#include <cstdlib>
#include <mutex>

#include "check/report.h"
#include "common/library_file.h"
#include "common/module_exports.h"

namespace wavread_check {
namespace {

void* handle = nullptr;
RealModule module;
bool loaded = false;
std::once_flag loadOnce;

void sayCannotLoad(const std::string& why) {
  writeReportLine("{\"event\":\"summary\",\"rule\":null,\"message\":" +
                  jsonString("WAVReadCheck cannot load the module: " + why) + "}");
}

// The layer's own file as a full path, found when the system loads the layer (static
// initialisation runs then), from an address inside it: a host may load the layer by
// a relative name and change folder before its first call, and the module must still
// come from beside the layer, never from the folder the host moved to.
const std::string ownPath = common::libraryPathOf(reinterpret_cast<const void*>(&sayCannotLoad));

void closeLibrary() {
  common::closeLibrary(handle);
  handle = nullptr;
}

extern "C" wavread::Status WAVR_CALL DllGetClassInfo(wavread::IHostAllocator*, wavread::ClassInfoEntry**);

// The file to load: WAVREAD_CHECK_MODULE, else the module beside the layer. Empty
// when neither can be told (never the current folder for want of the layer's own).
std::string modulePath() {
  const char* named = std::getenv("WAVREAD_CHECK_MODULE");
  if (named != nullptr && *named != '\0') return named;
  const std::string folder = common::folderOf(ownPath);
  return folder.empty() ? std::string() : folder + common::moduleFileName();
}

void load() {
  module.path = modulePath();
  if (module.path.empty()) {
    sayCannotLoad("the layer cannot tell its own folder; name the module with WAVREAD_CHECK_MODULE");
    return;
  }
  std::string error;
  handle = common::openLibrary(module.path, &error);
  if (handle == nullptr) {
    sayCannotLoad(error);
    return;
  }
  common::ModuleExports exports;
  if (!common::resolveModuleExports(handle, module.path, &exports, &error)) {
    sayCannotLoad(error);
    closeLibrary();
    return;
  }
  // WAVREAD_CHECK_MODULE naming the layer itself would make every call its own, and
  // the first would wait for itself to finish loading: refused before any call.
  if (exports.getClassInfo == &DllGetClassInfo) {
    sayCannotLoad(module.path + " is the checking layer itself, not the module");
    closeLibrary();
    return;
  }
  static_cast<common::ModuleExports&>(module) = exports;
  if (module.getClassForm(nullptr, &module.instanceSize, &module.init, &module.term) != wavread::kStatusOk ||
      module.init == nullptr || module.term == nullptr) {
    sayCannotLoad(module.path + " gives no class form");
    closeLibrary();
    return;
  }
  loaded = true;
}

}  // namespace

const RealModule* realModule() {
  // Concurrent first callers wait here until load has finished; a failed load is not tried again.
  std::call_once(loadOnce, load);
  return loaded ? &module : nullptr;
}

void unloadRealModule() {
  if (handle != nullptr) closeLibrary();
  loaded = false;
}

}  // namespace wavread_check
