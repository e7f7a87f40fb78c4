// The module loaded by path in the stand-in host, through the house's one loader.
#include "standin/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

#include <climits>
#if !defined(_WIN32)
#include <sys/auxv.h>
#endif

#include "common/library_file.h"
#include "common/module_exports.h"
#include "common/wide_names.h"

namespace standin {

LoadedModule::~LoadedModule() { unload(); }

bool LoadedModule::load(const std::string& path, std::string* error) {
  unload();
  std::string ignored;
  if (error == nullptr) error = &ignored;
  handle_ = common::openLibrary(path, error);
  if (handle_ == nullptr) return false;
  common::ModuleExports exports;
  if (!common::resolveModuleExports(handle_, path, &exports, error)) {
    unload();
    return false;
  }
  static_cast<common::ModuleExports&>(*this) = exports;
  return true;
}

void LoadedModule::unload() {
  if (handle_ != nullptr) common::closeLibrary(handle_);
  handle_ = nullptr;
  static_cast<common::ModuleExports&>(*this) = {};
}

std::string LoadedModule::loadedPath() const {
  if (handle_ == nullptr) return std::string();
  return common::libraryPathOf(reinterpret_cast<const void*>(getClassInfo));
}

bool libraryMapped(const std::string& path) { return common::libraryMapped(path); }

const char* moduleFileName() { return common::moduleFileName(); }

std::string moduleBesideExecutable() {
  std::string self;
#if defined(_WIN32)
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
  self = common::utf8Name(buffer, length);
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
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
  return self.substr(0, slash) + "/" + moduleFileName();
}

}  // namespace standin
