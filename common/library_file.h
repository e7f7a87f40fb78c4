// Loading a library file by path, as a host loads the module: dlopen on Linux, the
// wide LoadLibraryEx on Windows (any folder name Windows allows, not only the ANSI
// code page's), and the full path of a loaded file from an address inside it.
#pragma once

#include <string>

namespace common {

// Loads the library at `path` (UTF-8), resolving every symbol now. Null on failure,
// with "cannot load PATH: the system's words" in `error`. On Windows the path is made
// full and must name a file: given a bare name whose library is loaded already
// (kernel32.dll), the system would hand out that one instead.
void* openLibrary(const std::string& path, std::string* error);

// The address of the exported `name`, or null.
void* librarySymbol(void* library, const char* name);

void closeLibrary(void* library);

// The full path (UTF-8) of the loaded library or program that holds `address`, with
// links resolved on Linux; "" when it cannot be told. Asked at load time, the answer
// holds however the process changes folder later.
std::string libraryPathOf(const void* address);

// Whether the library at `path` is mapped in this process right now (loaded by
// anyone); after the last unload it is not, unless the system keeps it.
bool libraryMapped(const std::string& path);

// The platform's file name of the module, WAVR_MODULE_FILE_NAME of the C header:
// WAVRead.dll or WAVRead.so.
const char* moduleFileName();

// The folder part of `path`, with its separator ("/a/b/" for "/a/b/c.so"); "" when
// `path` names no folder.
std::string folderOf(const std::string& path);

}  // namespace common
