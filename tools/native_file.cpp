// stat and fopen on POSIX (with 64-bit offsets on 32-bit Linux, set for the whole tool),
// _wstat64, GetFileInformationByHandle and _wfopen on Windows.
#include "tools/native_file.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "standin/wide_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wavhost {

#if defined(_WIN32)

// Looks up what a name refers to and opens or creates files, with Windows calls or POSIX ones
// behind the same signatures. fileFacts gathers kind, size, permission bits and the pair of device
// and inode; sameFile compares two results by that pair, so two names for one file match. Failures
// come back as an empty optional or a null stream, and where a reason is given it is read from the
// system's error state before any cleanup can change it.
std::optional<FileFacts> fileFacts(const std::string& name, std::string* reason) {
  const std::wstring wide = standin::wideName(name);
  struct _stat64 info;
  if (_wstat64(wide.c_str(), &info) != 0) {
    if (reason != nullptr) *reason = lastErrorWords();
    return std::nullopt;
  }
  FileFacts facts;
  facts.kind = (info.st_mode & _S_IFMT) == _S_IFREG   ? FileKind::Regular
               : (info.st_mode & _S_IFMT) == _S_IFDIR ? FileKind::Directory
                                                      : FileKind::Other;
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.mode = static_cast<unsigned>(info.st_mode & 0777);
  // The index of the file on its volume: st_ino is always 0 here.
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // If the file cannot be opened or queried here, device and inode are not assigned and the other
  // facts are still returned.
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION about;
    if (GetFileInformationByHandle(file, &about)) {
      facts.device = about.dwVolumeSerialNumber;
      // The index comes in two 32-bit halves; widening the high one before the shift keeps its
      // bits. High 1 and low 2 give 0x100000002.
      facts.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
    }
    CloseHandle(file);
  }
  return facts;
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return _wfopen(standin::wideName(name).c_str(), standin::wideName(mode).c_str());
}

bool sameFile(const FileFacts& a, const FileFacts& b) {
  // Device and inode both 0 mean that the identity could not be read, so two such files do not
  // count as the same one.
  return (a.inode != 0 || a.device != 0) && a.device == b.device && a.inode == b.inode;
}

#else

std::optional<FileFacts> fileFacts(const std::string& name, std::string* reason) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) {
    if (reason != nullptr) *reason = lastErrorWords();
    return std::nullopt;
  }
  FileFacts facts;
  facts.kind = S_ISREG(info.st_mode) ? FileKind::Regular : S_ISDIR(info.st_mode) ? FileKind::Directory : FileKind::Other;
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.mode = static_cast<unsigned>(info.st_mode & 07777);
  facts.owner = static_cast<unsigned>(info.st_uid);
  facts.group = static_cast<unsigned>(info.st_gid);
  facts.device = static_cast<std::uint64_t>(info.st_dev);
  facts.inode = static_cast<std::uint64_t>(info.st_ino);
  return facts;
}

std::FILE* openFile(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

bool sameFile(const FileFacts& a, const FileFacts& b) { return a.device == b.device && a.inode == b.inode; }

#endif

// Creates the file only if the name is free, with the check and the creation in one system call,
// so that no other process can take the name in between. `reason` and `exists` must not be null;
// `exists` is written only when the creation itself fails. The caller closes the returned stream.
std::FILE* createNewFile(const std::string& name, std::string* reason, bool* exists, bool onlyForUs) {
  (void)onlyForUs;  // on Windows the user's temporary folder is the user's own
#if defined(_WIN32)
  // Shared for deletion, so that an interruption can remove it while it is open.
  HANDLE handle = CreateFileW(standin::wideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    *exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    *reason = standin::systemErrorWords(code);
    return nullptr;
  }
  // Once this succeeds the descriptor owns the handle, so closing the descriptor closes both; the
  // handle is closed directly only when there is no descriptor.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    if (fd >= 0) _close(fd); else CloseHandle(handle);
    DeleteFileW(standin::wideName(name).c_str());
  }
  return file;
#else
  // O_EXCL with O_CREAT fails with EEXIST even when the name is a dangling symbolic link. The
  // umask still applies: 0666 under 022 gives 0644.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, onlyForUs ? 0600 : 0666);
  if (fd < 0) {
    *exists = errno == EEXIST;
    *reason = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    ::close(fd);
    ::unlink(name.c_str());
  }
  return file;
#endif
}

std::string lastErrorWords() { return std::strerror(errno); }

}  // namespace wavhost
