// Writing through a temporary file and putting it in place; writing devices and
// standard output in place.
//
// On POSIX every decision rests on descriptors: the name is opened once as the system
// follows it (O_PATH: nothing is read, a FIFO does not block) and fstat on that says
// what OUT is; the links on the way are checked first by the rule the kernel applies
// to links in sticky, world-writable folders (so a link planted there by another user
// is refused even where that protection is switched off), and the name the tool would
// replace must still be the very file the system opened. The target's folder is held
// open and the temporary file is made, named and renamed relative to it, so that a
// name works however long its folder's path is.
#include "tools/files/output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "standin/wide_names.h"
#else
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

bool isSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The folder part of `path` with its separator ("dir/"), or "" for the current folder.
std::string folderOf(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1]) || (i == 2 && path[1] == ':')) return path.substr(0, i);
  return std::string();
}

std::string temporaryLeaf() { return ".wavhost-" + randomNamePart(); }

#if !defined(_WIN32)

// Up to this many links on the way, as the kernel allows; more is a loop.
constexpr int kMostLinks = 40;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A folder where anyone may make entries but only their owners may remove them (/tmp).
bool sharedFolder(const struct stat& folder) { return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0; }

// The kernel's rule for following a link: always when the link is ours or its folder
// is not shared; in a shared folder only when the link's owner owns the folder too.
bool mayFollow(const struct stat& link, const struct stat& folder) {
  return !sharedFolder(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string folderName(const std::string& path) {
  const std::string folder = folderOf(path);
  return folder.empty() ? std::string(".") : folder;
}

#endif

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  abandon();
#if !defined(_WIN32)
  closeFolder();
#endif
}

void OutputFile::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

std::optional<std::string> OutputFile::refusal(const std::string& path) {
  if (path == "-") return std::nullopt;
  const std::optional<FileFacts> facts = fileFacts(path);
  if ((facts && facts->kind == FileKind::Directory) || (!path.empty() && isSeparator(path.back())))
    return std::string("is a folder, not a file");
  return std::nullopt;
}

#if defined(_WIN32)

bool OutputFile::open() {
  if (path_ == "-") {
    _setmode(_fileno(stdout), _O_BINARY);
    file_ = stdout;
    return true;
  }
  const std::optional<FileFacts> existing = fileFacts(path_);
  if (existing && existing->kind == FileKind::Directory) {
    fail("is a folder, not a file");
    return false;
  }
  if (existing && existing->kind == FileKind::Other) {
    // A device (NUL, CON): written where it is.
    file_ = openFile(path_, "wb");
    if (file_ == nullptr) {
      fail(std::string("cannot open the output: ") + std::strerror(errno));
      return false;
    }
    inPlace_ = true;
    return true;
  }
  target_ = path_;
  return openTemporary();
}

bool OutputFile::openTemporary() {
  const std::string folder = folderOf(target_);
  std::string reason;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + temporaryLeaf();
    bool exists = false;
    // Registered first: an interruption between the creation and the registration
    // would leave the file.
    removeOnInterrupt(name);
    file_ = createNewFile(name, &reason, &exists, true);
    if (file_ != nullptr) {
      temporaryName_ = name;
      created_ = true;
      return true;
    }
    forgetOnInterrupt(name);
    if (!exists) break;
  }
  fail("cannot create the output: " + reason);
  return false;
}

#else

bool OutputFile::open() {
  if (path_ == "-") {
    file_ = stdout;
    return true;
  }
  std::string target;
  if (!resolveTarget(&target)) return false;
  // What the name leads to, as the system itself follows it (also through links that
  // name no path, as /dev/stdout does when it leads to a pipe).
#if defined(O_PATH)
  const int probe = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
#else
  const int probe = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
  struct stat opened {};
  if (probe < 0 && errno != ENOENT) {
    fail("cannot open the output: " + lastErrorWords());
    return false;
  }
  if (probe >= 0) {
    const bool known = ::fstat(probe, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
      bool done = false;
      if (!known)
        fail("cannot open the output: " + lastErrorWords());
      else if (S_ISDIR(opened.st_mode))
        fail("is a folder, not a file");
      else
        done = openInPlace(probe);
      ::close(probe);
      return done;
    }
    ::close(probe);
  }

  // A regular file to replace, or a new one: its folder, held open from here on.
  target_ = target;
  const std::string folder = folderName(target_);
  leaf_ = target_.substr(folderOf(target_).size());
#if defined(O_PATH)
  folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  struct stat folderInfo {};
  if (folder_ < 0 || ::fstat(folder_, &folderInfo) != 0) {
    fail("cannot create the output: " + lastErrorWords());
    return false;
  }
  struct stat named {};
  const bool exists = ::fstatat(folder_, leaf_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
  // The name to be replaced must be the file the system opened, or still nothing.
  if (exists != (probe >= 0) || (exists && !sameInode(named, opened))) {
    fail("cannot open the output: it changed while it was opened");
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  finalMode_ = 0666 & ~mask;
  if (exists) {
    // Another user's file in a shared folder is not ours to replace, as the kernel's
    // rule for creating over such files has it.
    if (sharedFolder(folderInfo) && named.st_uid != ::geteuid() && named.st_uid != folderInfo.st_uid) {
      fail("is another user's file in a folder that everyone may write to; not replaced");
      return false;
    }
    // Only the permission bits carry over: never setuid, setgid or sticky.
    finalMode_ = named.st_mode & 0777;
    keepOwner_ = ::geteuid() == 0;
    owner_ = named.st_uid;
    group_ = named.st_gid;
  }
  return openTemporary();
}

// Whether the link at `path` may be followed; says why not when it may not.
bool OutputFile::mayFollowLink(const std::string& path, const struct stat& link) {
  struct stat folder {};
  if (::stat(folderName(path).c_str(), &folder) != 0) {
    fail("cannot open the output: " + lastErrorWords());
    return false;
  }
  if (!mayFollow(link, folder)) {
    fail("is a symbolic link of another user in a folder that everyone may write to (" + folderName(path) +
         "); not followed");
    return false;
  }
  return true;
}

// Checks the links among the folders of `path` (all but its last part), and the
// folders of what each leads to, by the same rule; `links` counts them toward the
// system's limit.
bool OutputFile::foldersMayBeFollowed(const std::string& path, int* links) {
  std::string prefix = !path.empty() && path[0] == '/' ? "/" : "";
  std::size_t from = prefix.size();
  for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    const std::string part = path.substr(from, slash - from);
    const std::string folder = prefix + part;
    prefix = folder + "/";
    if (part.empty() || part == "." || part == "..") continue;
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) continue;
    if (++*links > kMostLinks) {
      fail("cannot open the output: " + std::string(std::strerror(ELOOP)));
      return false;
    }
    if (!mayFollowLink(folder, link)) return false;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(folder.c_str(), buffer, sizeof(buffer));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer)) continue;  // the system tells below
    const std::string leadsTo(buffer, static_cast<std::size_t>(length));
    if (!foldersMayBeFollowed((leadsTo[0] == '/' ? leadsTo : folderOf(folder) + leadsTo) + "/", links)) return false;
  }
  return true;
}

// Follows the links at OUT by name as far as they name files, each checked by the
// kernel's rule (also links among the folders on the way); the last name is the file
// to replace or make.
bool OutputFile::resolveTarget(std::string* target) {
  std::string at = path_;
  int links = 0;
  for (int hops = 0;; ++hops) {
    if (!foldersMayBeFollowed(at, &links)) return false;
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0) {
      if (errno == ENOENT) break;  // made new (a link that leads nowhere yet)
      fail("cannot open the output: " + lastErrorWords());
      return false;
    }
    if (!S_ISLNK(link.st_mode)) break;
    if (hops == kMostLinks || ++links > kMostLinks) {
      fail("cannot open the output: " + std::string(std::strerror(ELOOP)));
      return false;
    }
    if (!mayFollowLink(at, link)) return false;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), buffer, sizeof(buffer));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(buffer)) {
      fail("cannot open the output: " + std::string(std::strerror(length < 0 ? errno : ENAMETOOLONG)));
      return false;
    }
    const std::string leadsTo(buffer, static_cast<std::size_t>(length));
    at = leadsTo[0] == '/' ? leadsTo : folderOf(at) + leadsTo;
  }
  *target = at;
  return true;
}

// A device, FIFO or socket: written where it is, and only if the name still leads to
// what `probe` holds. Standard output itself is written as standard output.
bool OutputFile::openInPlace(int probe) {
  struct stat opened {};
  struct stat ours {};
  if (::fstat(probe, &opened) == 0 && ::fstat(STDOUT_FILENO, &ours) == 0 && sameInode(opened, ours)) {
    standardOutput_ = true;
    file_ = stdout;
    return true;
  }
  const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    fail("cannot open the output: " + lastErrorWords());
    return false;
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !sameInode(now, opened)) {
    ::close(fd);
    fail("cannot open the output: it changed while it was opened");
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    fail("cannot open the output: " + lastErrorWords());
    ::close(fd);
    return false;
  }
  inPlace_ = true;
  return true;
}

bool OutputFile::openTemporary() {
  int fd = -1;
  std::string reason;
#if defined(O_TMPFILE)
  // Unnamed until commit() links it in: an end by SIGKILL leaves nothing. Linking an
  // unnamed file takes /proc (or, for root, AT_EMPTY_PATH).
  if (::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0) {
    fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed_ = fd >= 0;
  }
#endif
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    const std::string name = temporaryLeaf();
    // Registered first: an interruption between the creation and the registration
    // would leave the file.
    removeOnInterrupt(folder_, name);
    fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temporaryName_ = name;
      created_ = true;
      break;
    }
    reason = lastErrorWords();
    forgetOnInterrupt(folder_, name);
    if (errno != EEXIST) break;
  }
  if (fd < 0) {
    fail("cannot create the output: " + reason);
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    fail("cannot create the output: " + lastErrorWords());
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

// Gives the unnamed temporary file a random name in the folder.
bool OutputFile::nameTemporary(std::string* reason) {
  const int fd = ::fileno(file_);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryLeaf();
    removeOnInterrupt(folder_, name);
    int linked = -1;
#if defined(AT_EMPTY_PATH)
    linked = ::linkat(fd, "", folder_, name.c_str(), AT_EMPTY_PATH);
#endif
    if (linked != 0 && errno != EEXIST) linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked == 0) {
      temporaryName_ = name;
      created_ = true;
      return true;
    }
    *reason = lastErrorWords();
    forgetOnInterrupt(folder_, name);
    if (errno != EEXIST) break;
  }
  return false;
}

void OutputFile::closeFolder() {
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

#endif

void OutputFile::write(const void* bytes, std::size_t count) {
  if (file_ == nullptr || failed() || count == 0) return;
  if (std::fwrite(bytes, 1, count, file_) != count) {
    fail(std::string("cannot write the output: ") + std::strerror(errno));
    return;
  }
  written_ += count;
}

bool OutputFile::commit() {
  if (file_ == nullptr) {
    fail("the output was not opened");
    return false;
  }
  if (std::fflush(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  if (file_ == stdout) {
    file_ = nullptr;
    return !failed();
  }
  if (inPlace_) {
    if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
    file_ = nullptr;
    return !failed();
  }
  if (failed()) {
    abandon();
    return false;
  }
  std::string reason;
#if defined(_WIN32)
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  // rename() on Windows refuses an existing target; MoveFileEx replaces it.
  if (!failed() && !MoveFileExW(standin::wideName(temporaryName_).c_str(), standin::wideName(target_).c_str(),
                                MOVEFILE_REPLACE_EXISTING))
    fail("cannot replace the output: " + standin::systemErrorWords(GetLastError()));
  if (failed()) {
    abandon();
    return false;
  }
  forgetOnInterrupt(temporaryName_);
  created_ = false;
#else
  const int fd = ::fileno(file_);
  // For root the replaced file's owner carries over where it can; a file that cannot
  // be given away stays root's.
  if (keepOwner_ && ::fchown(fd, owner_, group_) != 0) keepOwner_ = false;
  if (unnamed_ && !nameTemporary(&reason)) fail("cannot create the output: " + reason);
  if (!failed() && ::renameat(folder_, temporaryName_.c_str(), folder_, leaf_.c_str()) != 0)
    fail("cannot replace the output: " + lastErrorWords());
  if (failed()) {
    abandon();
    return false;
  }
  forgetOnInterrupt(folder_, temporaryName_);
  created_ = false;
  // The final mode only now that the file has its final name: under its temporary
  // name it was its owner's alone.
  if (::fchmod(fd, finalMode_) != 0) fail("cannot set the output's permission bits: " + lastErrorWords());
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  closeFolder();
#endif
  return !failed();
}

void OutputFile::abandon() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  file_ = nullptr;
  if (created_) {
#if defined(_WIN32)
    DeleteFileW(standin::wideName(temporaryName_).c_str());
    forgetOnInterrupt(temporaryName_);
#else
    ::unlinkat(folder_, temporaryName_.c_str(), 0);
    forgetOnInterrupt(folder_, temporaryName_);
#endif
    created_ = false;
  }
}

}  // namespace wavhost
