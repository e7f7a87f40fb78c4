// Finding and loading the real module: dlopen on Linux, LoadLibrary on Windows.
#include "check/real_module.h"

#include <cstdlib>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "check/report.h"

namespace wavread_check {
namespace {

#if defined(_WIN32)
// Keeps one module behind the layer as state shared by the whole file: the library handle, the
// resolved entry points with the class form, and the loaded flag. The first realModule call runs
// load, which opens the library, resolves its exports, rules out the layer itself and reads the
// class form. The flag turns true only after all of these succeed; a failure writes a summary
// line, and a library already open is closed again. unloadRealModule does not reset the once flag,
// so realModule answers null afterwards.
constexpr const char* kModuleFile = "WAVRead.dll";
#else
constexpr const char* kModuleFile = "WAVRead.so";
#endif

void* handle = nullptr;
RealModule module;
bool loaded = false;
std::once_flag loadOnce;

void sayCannotLoad(const std::string& why) {
  writeReportLine("{\"event\":\"summary\",\"rule\":null,\"message\":" +
                  jsonString("WAVReadCheck cannot load the module: " + why) + "}");
}

// The folder of the layer's own file, with its separator.
std::string ownFolder() {
  std::string self;
#if defined(_WIN32)
  HMODULE own = nullptr;
  // The address of a function in this library identifies the layer's own file rather than the
  // host's program. The second flag takes no reference, so there is none to give back.
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ownFolder), &own) != 0) {
    char buffer[32768];
    const DWORD length = GetModuleFileNameA(own, buffer, sizeof buffer);
    // A path that does not fit yields a length equal to the buffer size; it is dropped and self
    // stays empty.
    if (length > 0 && length < sizeof buffer) self.assign(buffer, length);
  }
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) != 0 && info.dli_fname != nullptr) self = info.dli_fname;
#endif
  const std::size_t slash = self.find_last_of("/\\");
  // A file /opt/host/check.so gives /opt/host/, while an empty or bare name gives the current
  // folder.
  return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

void* openLibrary(const std::string& path, std::string* error) {
#if defined(_WIN32)
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) *error = path + ": system error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
#else
  // RTLD_NOW makes unresolved symbols fail here instead of in a later call. RTLD_LOCAL keeps the
  // module's exports, some named like the layer's own, out of global lookup.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) *error = dlerror();
  return library;
#endif
}

void* symbol(const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

void closeLibrary() {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
  handle = nullptr;
}

template <class Proc>
bool resolve(const char* name, Proc& proc, std::string* missing) {
  proc = reinterpret_cast<Proc>(symbol(name));
  // Keeps the first missing name only, though load goes on to try the remaining ones.
  if (proc == nullptr && missing->empty()) *missing = name;
  return proc != nullptr;
}

extern "C" wavread::Status WAVR_CALL DllGetClassInfo(wavread::IHostAllocator*, wavread::ClassInfoEntry**);

void load() {
  const char* named = std::getenv("WAVREAD_CHECK_MODULE");
  module.path = named != nullptr && *named != '\0' ? std::string(named) : ownFolder() + kModuleFile;
  std::string error;
  handle = openLibrary(module.path, &error);
  if (handle == nullptr) {
    sayCannotLoad(error);
    return;
  }
  std::string missing;
  resolve("DllGetClassInfo", module.getClassInfo, &missing);
  resolve("DllGetClassForm", module.getClassForm, &missing);
  resolve("DllGetInterface", module.getInterface, &missing);
  resolve("DllCanUnloadNow", module.canUnloadNow, &missing);
  resolve("DllGetClassObject", module.getClassObject, &missing);
  // Optional: a null DllMain does not enter the missing check below.
  module.dllMain = reinterpret_cast<wavread::DllMainProc>(symbol("DllMain"));
  if (!missing.empty()) {
    sayCannotLoad(module.path + " does not export " + missing);
    closeLibrary();
    return;
  }
  // WAVREAD_CHECK_MODULE naming the layer itself would make every call its own.
  if (module.getClassInfo == &DllGetClassInfo) {
    sayCannotLoad(module.path + " is the checking layer itself, not the module");
    closeLibrary();
    return;
  }
  // The form is written straight into module, so after a failure only the false loaded flag keeps
  // partial values from callers.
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
