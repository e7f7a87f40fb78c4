// dlopen on Linux, LoadLibrary on Windows.
#include "standin/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <climits>
#if !defined(_WIN32)
#include <sys/auxv.h>
#endif

#include "standin/wide_names.h"

namespace standin {
namespace {

// Opens a shared library, looks up its exports by name and keeps them as typed pointers that hold
// good only while the handle is open. load() drops whatever was loaded before, then either sets
// every required export or unloads again, so a failed load leaves the object empty. The destructor
// goes through unload() too, which does nothing harmful on an empty object. The free functions at
// the end need no LoadedModule: they tell whether a library is mapped and where the module lies
// beside the executable.
void* openLibrary(const std::string& path, std::string* error) {
#if defined(_WIN32)
  // A full path, and a file that is there: given a name whose module is loaded
  // already (kernel32.dll), the loader would hand out that one instead.
  const std::wstring wide = wideName(path);
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  // A result of 0 means failure and one of 32768 or more means the buffer was too small; either
  // way the name is used as given.
  const std::wstring name = length > 0 && length < 32768 ? std::wstring(full, length) : wide;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  // A folder has attributes too, and no system error goes with it, so ERROR_ACCESS_DENIED supplies
  // the words.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "cannot load " + path + ": " +
             systemErrorWords(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // With this flag the library's own dependencies are searched for in its folder, which calls for
  // a full path.
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) *error = "cannot load " + path + ": " + systemErrorWords(GetLastError());
  return reinterpret_cast<void*>(module);
#else
  // RTLD_NOW makes a missing symbol fail here instead of at some later call; RTLD_LOCAL keeps the
  // module's symbols from resolving those of other libraries.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) *error = "cannot load " + path + ": " + dlerror();
  return handle;
#endif
}

void* findSymbol(void* handle, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

void closeLibrary(void* handle) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

template <class Proc>
bool resolve(void* handle, const char* name, Proc& proc, std::string* error) {
  proc = reinterpret_cast<Proc>(findSymbol(handle, name));
  if (proc == nullptr) *error = std::string("the module does not export ") + name;
  return proc != nullptr;
}

}  // namespace

LoadedModule::~LoadedModule() { unload(); }

bool LoadedModule::load(const std::string& path, std::string* error) {
  unload();
  // Lets the helpers write their message without testing for null.
  std::string ignored;
  if (error == nullptr) error = &ignored;
  handle_ = openLibrary(path, error);
  if (handle_ == nullptr) return false;
  // The chain stops at the first missing export, so that is the one `error` names.
  if (!resolve(handle_, "DllGetClassInfo", getClassInfo, error) ||
      !resolve(handle_, "DllGetClassForm", getClassForm, error) ||
      !resolve(handle_, "DllGetInterface", getInterface, error) ||
      !resolve(handle_, "DllCanUnloadNow", canUnloadNow, error) ||
      !resolve(handle_, "DllGetClassObject", getClassObject, error)) {
    unload();
    return false;
  }
  // Optional: when it is absent the pointer stays null and the load still succeeds.
  dllMain = reinterpret_cast<wavread::DllMainProc>(findSymbol(handle_, "DllMain"));
  return true;
}

void LoadedModule::unload() {
  if (handle_ != nullptr) closeLibrary(handle_);
  handle_ = nullptr;
  getClassInfo = nullptr;
  getClassForm = nullptr;
  getInterface = nullptr;
  canUnloadNow = nullptr;
  getClassObject = nullptr;
  dllMain = nullptr;
}

std::string LoadedModule::loadedPath() const {
  if (handle_ == nullptr) return std::string();
#if defined(_WIN32)
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(handle_), buffer, 32768);
  return utf8Name(buffer, length);
#else
  Dl_info info{};
  // An address inside the library identifies its file; getClassInfo serves, being set whenever a
  // load succeeded.
  if (dladdr(reinterpret_cast<void*>(getClassInfo), &info) == 0 || info.dli_fname == nullptr) return std::string();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return info.dli_fname;
#endif
}

bool libraryMapped(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
  // RTLD_NOLOAD maps nothing new, but a hit adds a reference, which dlclose gives back.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

const char* moduleFileName() {
#if defined(_WIN32)
  return "WAVRead.dll";
#else
  return "WAVRead.so";
#endif
}

std::string moduleBesideExecutable() {
  std::string self;
#if defined(_WIN32)
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
  self = utf8Name(buffer, length);
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
  // readlink cuts a long path without an error and adds no terminator, so a completely filled
  // buffer counts as a failure.
  if (length > 0 && static_cast<std::size_t>(length) < sizeof(buffer)) {
    self.assign(buffer, static_cast<std::size_t>(length));
  } else if (const auto* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
    // Without /proc: the name the program was started by, which the kernel keeps
    // (relative to the folder it was started in, which the tools never leave).
    if (realpath(executed, buffer) != nullptr) self = buffer;
  }
#endif
  // Never the current folder for want of the program's own: no module then.
  const std::size_t slash = self.find_last_of("/\\");
  if (slash == std::string::npos) return std::string();
  // "/opt/t/run" has its last slash at 6, which gives "/opt/t/WAVRead.so" on Linux.
  return self.substr(0, slash) + "/" + moduleFileName();
}

}  // namespace standin
