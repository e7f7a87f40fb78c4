// Loads the module by path and resolves its exports, as the host application does.
#pragma once

#include <string>

#include "common/module_exports.h"
#include "host/exports.h"

namespace standin {

// The five exports (and DllMain) are its public members, null while nothing is loaded.
class LoadedModule : public common::ModuleExports {
 public:
  LoadedModule() = default;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ~LoadedModule();

  // Loads the library at `path` and resolves the five exports. On failure returns
  // false and says why in `error`, naming a missing export.
  bool load(const std::string& path, std::string* error);
  void unload();
  bool loaded() const { return handle_ != nullptr; }
  // The file the system loaded, as it names it (a full path), or "" when none is loaded.
  std::string loadedPath() const;

 private:
  void* handle_ = nullptr;
};

// Whether the library at `path` is mapped in this process right now (loaded by
// anyone); after the last unload it is not, unless the system keeps it.
bool libraryMapped(const std::string& path);

// The module file beside the running executable (WAVRead.dll or WAVRead.so), or ""
// when the executable's own folder cannot be told.
std::string moduleBesideExecutable();

// The platform's file name of the module.
const char* moduleFileName();

}  // namespace standin
