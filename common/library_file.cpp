// dlopen on Linux, LoadLibraryExW on Windows; finding a loaded file from an address.
#include "common/library_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <stdlib.h>
#endif

#include <climits>

#include "common/wide_names.h"
#include "wavread/wavread.h"

namespace common {

void* openLibrary(const std::string& path, std::string* error) {
#if defined(_WIN32)
  const std::wstring wide = wideName(path);
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  const std::wstring name = length > 0 && length < 32768 ? std::wstring(full, length) : wide;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "cannot load " + path + ": " +
             systemErrorWords(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) *error = "cannot load " + path + ": " + systemErrorWords(GetLastError());
  return reinterpret_cast<void*>(module);
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) *error = "cannot load " + path + ": " + dlerror();
  return handle;
#endif
}

void* librarySymbol(void* library, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

void closeLibrary(void* library) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

std::string libraryPathOf(const void* address) {
#if defined(_WIN32)
  HMODULE holder = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(address), &holder) == 0)
    return std::string();
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(holder, buffer, 32768);
  return length > 0 && length < 32768 ? utf8Name(buffer, length) : std::string();
#else
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') return std::string();
  // The name the file was loaded by, which may be relative to the folder the process
  // was in at the time: resolved now, not at some later first use.
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) != nullptr ? std::string(resolved) : std::string();
#endif
}

bool libraryMapped(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleW(wideName(path).c_str()) != nullptr;
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

const char* moduleFileName() { return WAVR_MODULE_FILE_NAME; }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace common
