// stat and fopen on POSIX (with 64-bit offsets on 32-bit Linux, set for the whole tool),
// _wstat64, GetFileInformationByHandle and _wfopen on Windows.
#include "tools/files/native_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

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

std::optional<FileFacts> fileFacts(const std::string& name, std::string* reason) {
  // Through a handle, which also knows devices (NUL, CON) that _wstat64 does not, and
  // the index of the file on its volume (st_ino is always 0 here).
  const std::wstring wide = standin::wideName(name);
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (reason != nullptr) {
      const DWORD code = GetLastError();
      *reason = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::string("No such file or directory")
                                                                            : standin::systemErrorWords(code);
    }
    return std::nullopt;
  }
  FileFacts facts;
  BY_HANDLE_FILE_INFORMATION about;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about)) {
    CloseHandle(file);
    return facts;  // a device: FileKind::Other
  }
  CloseHandle(file);
  facts.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
  facts.size = (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  facts.mode = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  facts.device = about.dwVolumeSerialNumber;
  facts.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  return facts;
}

namespace {

std::optional<FileFacts> handleFacts(HANDLE file) {
  FileFacts facts;
  BY_HANDLE_FILE_INFORMATION about;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about)) return facts;
  facts.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
  facts.size = (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  facts.mode = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  facts.device = about.dwVolumeSerialNumber;
  facts.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  return facts;
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool ReadOnlyFile::open(const std::string& name, std::string* reason) {
  const std::optional<FileFacts> named = fileFacts(name, reason);
  if (!named) return false;
  if (named->kind != FileKind::Regular) {
    *reason = "not a regular file";
    return false;
  }
  HANDLE file = CreateFileW(standin::wideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = standin::systemErrorWords(GetLastError());
    return false;
  }
  // Whatever the name leads to now is what the command reads, if it is a regular file.
  const std::optional<FileFacts> opened = handleFacts(file);
  if (!opened || opened->kind != FileKind::Regular) {
    CloseHandle(file);
    *reason = "not a regular file";
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void ReadOnlyFile::adopt(std::intptr_t native) { native_ = native; }

std::optional<FileFacts> ReadOnlyFile::facts(std::string* reason) const {
  if (native_ == -1) {
    if (reason != nullptr) *reason = "not opened";
    return std::nullopt;
  }
  return handleFacts(reinterpret_cast<HANDLE>(native_));
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  std::size_t copied = 0;
  while (copied < count) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + copied;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const std::size_t left = count - copied;
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(native_), static_cast<std::uint8_t*>(buffer) + copied,
                  static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30)), &got, &at) ||
        got == 0)
      break;
    copied += got;
  }
  return copied;
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return _wfopen(standin::wideName(name).c_str(), standin::wideName(mode).c_str());
}

bool sameFile(const FileFacts& a, const FileFacts& b) {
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

namespace {

FileFacts statFacts(const struct stat& info) {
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

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  if (native_ != -1) ::close(static_cast<int>(native_));
}

bool ReadOnlyFile::open(const std::string& name, std::string* reason) {
  // Never opened unless regular: opening a FIFO would wait for a writer, opening a
  // device may do anything. Opened without blocking all the same, in case the name
  // was changed to lead to one between the look and the opening.
  const std::optional<FileFacts> named = fileFacts(name, reason);
  if (!named) return false;
  if (named->kind != FileKind::Regular) {
    *reason = "not a regular file";
    return false;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *reason = lastErrorWords();
    return false;
  }
  // Whatever the name leads to now (another file renamed over it meanwhile) is what
  // the command reads, if it is a regular file.
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *reason = S_ISREG(info.st_mode) ? lastErrorWords() : std::string("not a regular file");
    ::close(fd);
    return false;
  }
  native_ = fd;
  return true;
}

void ReadOnlyFile::adopt(std::intptr_t native) { native_ = native; }

std::optional<FileFacts> ReadOnlyFile::facts(std::string* reason) const {
  struct stat info;
  if (native_ == -1 || ::fstat(static_cast<int>(native_), &info) != 0) {
    if (reason != nullptr) *reason = native_ == -1 ? std::string("not opened") : lastErrorWords();
    return std::nullopt;
  }
  return statFacts(info);
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  std::size_t copied = 0;
  while (copied < count) {
    const std::size_t left = count - copied;
    const ssize_t got = ::pread(static_cast<int>(native_), static_cast<std::uint8_t*>(buffer) + copied,
                                left < (1u << 30) ? left : (1u << 30), static_cast<off_t>(offset + copied));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    copied += static_cast<std::size_t>(got);
  }
  return copied;
}

bool sameFile(const FileFacts& a, const FileFacts& b) { return a.device == b.device && a.inode == b.inode; }

#endif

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
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    if (fd >= 0) _close(fd); else CloseHandle(handle);
    DeleteFileW(standin::wideName(name).c_str());
  }
  return file;
#else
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

std::string randomNamePart() {
  // random_device draws on the system's source (getrandom, rand_s); two draws give
  // 64 bits.
  static thread_local std::random_device source;
  const unsigned long long value = (static_cast<unsigned long long>(source()) << 32) ^ source();
  char digits[17];
  std::snprintf(digits, sizeof(digits), "%016llx", value);
  return digits;
}

std::string lastErrorWords() { return std::strerror(errno); }

std::optional<std::string> readFailureWords(const std::string& name) {
  errno = 0;
  std::FILE* file = openFile(name, "rb");
  if (file == nullptr) return lastErrorWords();
  std::fgetc(file);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return std::strerror(error);
  return std::nullopt;
}

}  // namespace wavhost
