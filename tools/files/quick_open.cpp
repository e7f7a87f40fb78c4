// The folder of the last file is kept open per thread, so that a run over the files of
// one folder (-r, a list, operands side by side) opens each folder once; every file
// is then one openat2 of one name from it and one fstat.
#include "tools/files/quick_open.h"

#if !defined(_WIN32)

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tools/files/path_walk.h"

#if !defined(SYS_openat2)
#define SYS_openat2 437
#endif

namespace wavhost {
namespace {

// A 32-bit process asks for large files itself (the kernel adds it for openat, not for
// openat2): else a file past 2 GiB could not be opened.
#if defined(__i386__)
constexpr std::uint64_t kLargeFile = 0100000;
#else
constexpr std::uint64_t kLargeFile = 0;
#endif

// Set once a kernel said it has no openat2 (or a filter refused it): every file then
// takes the walk.
std::atomic<bool> noOpenat2{false};

int openNoLinks(int at, const char* name, std::uint64_t flags) {
  struct open_how how {};
  // openat2 refuses any flag beside O_PATH's few (O_LARGEFILE too) with O_PATH.
  how.flags = flags | O_CLOEXEC | ((flags & O_PATH) != 0 ? 0 : kLargeFile);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, at, name, &how, sizeof(how));
  if (fd < 0 && (errno == ENOSYS || errno == E2BIG || errno == EPERM)) noOpenat2.store(true);
  return static_cast<int>(fd);
}

// The folder of the last file this thread opened.
struct KeptFolder {
  std::string path;  // as the names give it ("" for a bare name's, the current folder)
  Descriptor folder;  // O_PATH
  bool onlyCaller = false;
};

thread_local KeptFolder kept;

// The folder `path` ("" for the current one) open, from the kept one when it is the
// same; -1 when it cannot be opened without a link (or at all).
int folderFor(const std::string& path) {
  if (kept.folder && kept.path == path) return kept.folder.get();
  kept.folder.reset();
  Descriptor folder(openNoLinks(AT_FDCWD, path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY));
  struct stat facts {};
  if (!folder || ::fstat(folder.get(), &facts) != 0) return -1;
  kept.path = path;
  kept.onlyCaller = onlyCallerWrites(facts);
  kept.folder = std::move(folder);
  return kept.folder.get();
}

// The folder kept for `name` and its last name; -1 when the name has no plain last
// name or its folder cannot be opened without a link.
int folderAndLeaf(const std::string& name, std::string& leaf) {
  if (noOpenat2.load(std::memory_order_relaxed) || name.empty()) return -1;
  const std::size_t slash = name.rfind('/');
  leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return -1;
  return folderFor(slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : name.substr(0, slash));
}

}  // namespace

bool onlyCallerWrites(const struct stat& facts) {
  return facts.st_uid == ::geteuid() && (facts.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool quickFacts(const std::string& name, struct stat& facts) {
  std::string leaf;
  const int folder = folderAndLeaf(name, leaf);
  return folder >= 0 && ::fstatat(folder, leaf.c_str(), &facts, 0) == 0;
}

int quickOpen(const std::string& name, struct stat& facts) {
  std::string leaf;
  const int folder = folderAndLeaf(name, leaf);
  if (folder < 0) return -1;
  if (kept.onlyCaller) {
    // Nobody else can have put a FIFO or a device here: open it at once.
    const int fd = openNoLinks(folder, leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) return fd;
    ::close(fd);
    return -1;
  }
  // Another user may write here: look first, open for reading only a regular file.
  const Descriptor object(openNoLinks(folder, leaf.c_str(), O_PATH));
  if (!object || ::fstat(object.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) return -1;
  static const int ownDescriptors = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (ownDescriptors < 0) return -1;
  return ::openat(ownDescriptors, std::to_string(object.get()).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace wavhost

#endif
