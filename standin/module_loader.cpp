// dlopen on Linux, LoadLibrary on Windows.
#include "standin/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <climits>

namespace standin {
namespace {

void* openLibrary(const std::string& path, std::string* error) {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void*>(module);
#else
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
  std::string ignored;
  if (error == nullptr) error = &ignored;
  handle_ = openLibrary(path, error);
  if (handle_ == nullptr) return false;
  if (!resolve(handle_, "DllGetClassInfo", getClassInfo, error) ||
      !resolve(handle_, "DllGetClassForm", getClassForm, error) ||
      !resolve(handle_, "DllGetInterface", getInterface, error) ||
      !resolve(handle_, "DllCanUnloadNow", canUnloadNow, error) ||
      !resolve(handle_, "DllGetClassObject", getClassObject, error)) {
    unload();
    return false;
  }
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

bool libraryMapped(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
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
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  self.assign(buffer, length);
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
  if (length > 0) self.assign(buffer, static_cast<std::size_t>(length));
#endif
  const std::size_t slash = self.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
  return folder + "/" + moduleFileName();
}

}  // namespace standin
