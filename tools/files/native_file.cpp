// stat and fopen on POSIX (with 64-bit offsets on 32-bit Linux, set for the whole tool),
// _wstat64, GetFileInformationByHandle and _wfopen on Windows.
#include "tools/files/native_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/positioned_read.h"
#include "tools/files/interrupt_cleanup.h"
#include "tools/files/path_walk.h"
#include "tools/files/quick_open.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "common/wide_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

const char* kindRefusal(FileKind kind) {
  return kind == FileKind::Directory ? "is a folder, not a regular file"
                                     : "is not a regular file (a FIFO, device or socket)";
}

}  // namespace

#if defined(_WIN32)

namespace {

FileFacts handleFacts(HANDLE file) {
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

Expected<FileFacts> fileFacts(const std::string& name) {
  // Through a handle, which also knows devices (NUL, CON) that _wstat64 does not, and
  // the index of the file on its volume (st_ino is always 0 here).
  const std::wstring wide = common::wideName(name);
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return failure(name, code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                             ? std::string("No such file or directory")
                             : common::systemErrorWords(code));
  }
  const FileFacts facts = handleFacts(file);
  CloseHandle(file);
  return facts;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

Outcome ReadOnlyFile::open(const std::string& name) {
  // Never opened for reading unless regular: a device (CON) may wait for input.
  const Expected<FileFacts> named = fileFacts(name);
  if (!named) return named.failure();
  if (named->kind != FileKind::Regular) return failure(name, kindRefusal(named->kind));
  HANDLE file = CreateFileW(common::wideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(name, common::systemErrorWords(GetLastError()));
  // Whatever the name leads to now is what the command reads, if it is a regular file.
  const FileFacts opened = handleFacts(file);
  if (opened.kind != FileKind::Regular) {
    CloseHandle(file);
    return failure(name, kindRefusal(opened.kind));
  }
  native_ = reinterpret_cast<std::intptr_t>(file);
  opened_ = opened;
  return {};
}

void ReadOnlyFile::adopt(std::intptr_t native) { native_ = native; }

Expected<FileFacts> ReadOnlyFile::facts() const {
  if (native_ == -1) return failure(std::string(), "not opened");
  return handleFacts(reinterpret_cast<HANDLE>(native_));
}

Expected<FileFacts> standardOutputFacts() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return failure("standard output", "no standard output");
  return handleFacts(out);
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return _wfopen(common::wideName(name).c_str(), common::wideName(mode).c_str());
}

bool sameFile(const FileFacts& a, const FileFacts& b) {
  return (a.inode != 0 || a.device != 0) && a.device == b.device && a.inode == b.inode;
}

#else

std::FILE* openFile(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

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

Expected<FileFacts> standardOutputFacts() {
  struct stat info;
  if (::fstat(STDOUT_FILENO, &info) != 0) return failure("standard output", lastErrorWords());
  return statFacts(info);
}

Expected<FileFacts> fileFacts(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return failure(name, lastErrorWords());
  return statFacts(info);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (native_ != -1) ::close(static_cast<int>(native_));
}

Outcome ReadOnlyFile::open(const std::string& name) {
  // A device or FIFO is never opened: opening one runs its driver (a watchdog arms, a
  // tape rewinds, a FIFO's writer is released). So the name is walked to what it is
  // (O_PATH, which opens nothing), judged by fstat on that, and only a regular file is
  // then opened, from that descriptor: a name swapped meanwhile changes nothing.
  // Where nothing on the way needs judging (no link, a folder kept from the file
  // before), one open of the last name does it all (quickOpen).
  struct stat quick {};
  if (const int fd = quickOpen(name, quick); fd >= 0) {
    native_ = fd;
    opened_ = statFacts(quick);
    return {};
  }
  WalkedPath walked;
  WalkStop stop;
  if (!walkPath(name, false, walked, stop)) return failure(name, stop.words());
  if (!walked.object) return failure(name, std::strerror(ENOENT));
  const FileFacts found = statFacts(walked.facts);
  if (found.kind != FileKind::Regular) return failure(name, kindRefusal(found.kind));
  const int fd = reopen(walked, O_RDONLY | O_NOCTTY);
  if (fd < 0) {
    return failure(name, errno == ESTALE ? std::string("the file changed while it was opened") : lastErrorWords());
  }
  native_ = fd;
  opened_ = found;
  return {};
}

void ReadOnlyFile::adopt(std::intptr_t native) { native_ = native; }

Expected<FileFacts> ReadOnlyFile::facts() const {
  struct stat info;
  if (native_ == -1) return failure(std::string(), "not opened");
  if (::fstat(static_cast<int>(native_), &info) != 0) return failure(std::string(), lastErrorWords());
  return statFacts(info);
}

bool sameFile(const FileFacts& a, const FileFacts& b) { return a.device == b.device && a.inode == b.inode; }

#endif

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  return common::readFileAt(native_, offset, buffer, count);
}

std::string temporaryFolder() {
#if defined(_WIN32)
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return length == 0 ? std::string() : common::utf8Name(buffer, length);
#else
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (name.back() != '/') name += '/';
  return name;
#endif
}

Expected<PrivateFile> createPrivateFile(const std::string& folder, const std::string& prefix,
                                        [[maybe_unused]] bool deleteOnClose) {
  std::string reason;
  for (int attempt = 0; attempt < 100; ++attempt) {
    PrivateFile made;
    made.name = folder + prefix + randomNamePart();
    // Registered first: an interruption between the creation and the registration
    // would leave the file.
    removeOnInterrupt(made.name);
#if defined(_WIN32)
    // Shared for deletion, so that an interruption can remove it while it is open, and
    // opened for deletion, so that it can be marked to go when it closes; the user's
    // temporary folder is the user's own.
    HANDLE handle = CreateFileW(common::wideName(made.name).c_str(),
                                GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | (deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0), nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      made.descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
      if (made.descriptor >= 0) return made;
      reason = std::strerror(errno);
      CloseHandle(handle);
      DeleteFileW(common::wideName(made.name).c_str());
      forgetOnInterrupt(made.name);
      break;
    }
    const DWORD code = GetLastError();
    reason = common::systemErrorWords(code);
    forgetOnInterrupt(made.name);
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
#else
    made.descriptor = ::open(made.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made.descriptor >= 0) return made;
    const int error = errno;
    reason = std::strerror(error);
    forgetOnInterrupt(made.name);
    if (error != EEXIST) break;
#endif
  }
  return failure(folder, reason);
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

}  // namespace wavhost
