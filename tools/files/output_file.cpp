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

#if !defined(_WIN32)

std::string temporaryLeaf() { return ".wavhost-" + randomNamePart(); }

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

Failure OutputFile::fail(const std::string& what) {
  if (!failure_) failure_ = failure(path_, what);
  return *failure_;
}

Outcome OutputFile::check(const std::string& path) {
  if (path == "-") return {};
  const Expected<FileFacts> facts = fileFacts(path);
  if ((facts && facts->kind == FileKind::Directory) || (!path.empty() && isSeparator(path.back())))
    return failure(path, "is a folder, not a file");
  return {};
}

#if defined(_WIN32)

Outcome OutputFile::open() {
  if (path_ == "-") {
    _setmode(_fileno(stdout), _O_BINARY);
    file_ = stdout;
    return {};
  }
  const Expected<FileFacts> existing = fileFacts(path_);
  if (existing && existing->kind == FileKind::Directory) return fail("is a folder, not a file");
  if (existing && existing->kind == FileKind::Other) {
    // A device (NUL, CON): written where it is.
    file_ = openFile(path_, "wb");
    if (file_ == nullptr) return fail(std::string("cannot open the output: ") + std::strerror(errno));
    inPlace_ = true;
    return {};
  }
  target_ = path_;
  return openTemporary();
}

Outcome OutputFile::openTemporary() {
  const Expected<PrivateFile> made = createPrivateFile(folderOf(target_), ".wavhost-");
  if (!made) return fail("cannot create the output: " + made.failure().words);
  temporaryName_ = made->name;
  created_ = true;
  file_ = _fdopen(made->descriptor, "wb");
  if (file_ == nullptr) {
    const Failure failed = fail(std::string("cannot create the output: ") + std::strerror(errno));
    _close(made->descriptor);
    abandon();
    return failed;
  }
  return {};
}

#else

Outcome OutputFile::open() {
  if (path_ == "-") {
    file_ = stdout;
    return {};
  }
  std::string target;
  if (Outcome resolved = resolveTarget(&target); !resolved) return resolved;
  // What the name leads to, as the system itself follows it (also through links that
  // name no path, as /dev/stdout does when it leads to a pipe).
#if defined(O_PATH)
  const int probe = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
#else
  const int probe = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
  struct stat opened {};
  if (probe < 0 && errno != ENOENT) return fail("cannot open the output: " + lastErrorWords());
  if (probe >= 0) {
    const bool known = ::fstat(probe, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
      Outcome done = !known                    ? Outcome(fail("cannot open the output: " + lastErrorWords()))
                     : S_ISDIR(opened.st_mode) ? Outcome(fail("is a folder, not a file"))
                                               : openInPlace(probe);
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
  if (folder_ < 0 || ::fstat(folder_, &folderInfo) != 0) return fail("cannot create the output: " + lastErrorWords());
  struct stat named {};
  const bool exists = ::fstatat(folder_, leaf_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
  // The name to be replaced must be the file the system opened, or still nothing.
  if (exists != (probe >= 0) || (exists && !sameInode(named, opened)))
    return fail("cannot open the output: it changed while it was opened");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  finalMode_ = 0666 & ~mask;
  if (exists) {
    // Another user's file in a shared folder is not ours to replace, as the kernel's
    // rule for creating over such files has it.
    if (sharedFolder(folderInfo) && named.st_uid != ::geteuid() && named.st_uid != folderInfo.st_uid) {
      return fail("is another user's file in a folder that everyone may write to; not replaced");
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
Outcome OutputFile::mayFollowLink(const std::string& path, const struct stat& link) {
  struct stat folder {};
  if (::stat(folderName(path).c_str(), &folder) != 0) return fail("cannot open the output: " + lastErrorWords());
  if (!mayFollow(link, folder)) {
    return fail("is a symbolic link of another user in a folder that everyone may write to (" + folderName(path) +
                "); not followed");
  }
  return {};
}

// Checks the links among the folders of `path` (all but its last part), and the
// folders of what each leads to, by the same rule; `links` counts them toward the
// system's limit.
Outcome OutputFile::foldersMayBeFollowed(const std::string& path, int* links) {
  std::string prefix = !path.empty() && path[0] == '/' ? "/" : "";
  std::size_t from = prefix.size();
  for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    const std::string part = path.substr(from, slash - from);
    const std::string folder = prefix + part;
    prefix = folder + "/";
    if (part.empty() || part == "." || part == "..") continue;
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) continue;
    if (++*links > kMostLinks) return fail("cannot open the output: " + std::string(std::strerror(ELOOP)));
    if (Outcome followed = mayFollowLink(folder, link); !followed) return followed;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(folder.c_str(), buffer, sizeof(buffer));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer)) continue;  // the system tells below
    const std::string leadsTo(buffer, static_cast<std::size_t>(length));
    if (Outcome further = foldersMayBeFollowed((leadsTo[0] == '/' ? leadsTo : folderOf(folder) + leadsTo) + "/", links);
        !further)
      return further;
  }
  return {};
}

// Follows the links at OUT by name as far as they name files, each checked by the
// kernel's rule (also links among the folders on the way); the last name is the file
// to replace or make.
Outcome OutputFile::resolveTarget(std::string* target) {
  std::string at = path_;
  int links = 0;
  for (int hops = 0;; ++hops) {
    if (Outcome folders = foldersMayBeFollowed(at, &links); !folders) return folders;
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0) {
      if (errno == ENOENT) break;  // made new (a link that leads nowhere yet)
      return fail("cannot open the output: " + lastErrorWords());
    }
    if (!S_ISLNK(link.st_mode)) break;
    if (hops == kMostLinks || ++links > kMostLinks)
      return fail("cannot open the output: " + std::string(std::strerror(ELOOP)));
    if (Outcome followed = mayFollowLink(at, link); !followed) return followed;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), buffer, sizeof(buffer));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(buffer))
      return fail("cannot open the output: " + std::string(std::strerror(length < 0 ? errno : ENAMETOOLONG)));
    const std::string leadsTo(buffer, static_cast<std::size_t>(length));
    at = leadsTo[0] == '/' ? leadsTo : folderOf(at) + leadsTo;
  }
  *target = at;
  return {};
}

// A device, FIFO or socket: written where it is, and only if the name still leads to
// what `probe` holds. Standard output itself is written as standard output.
Outcome OutputFile::openInPlace(int probe) {
  struct stat opened {};
  struct stat ours {};
  if (::fstat(probe, &opened) == 0 && ::fstat(STDOUT_FILENO, &ours) == 0 && sameInode(opened, ours)) {
    standardOutput_ = true;
    file_ = stdout;
    return {};
  }
  const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the output: " + lastErrorWords());
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !sameInode(now, opened)) {
    ::close(fd);
    return fail("cannot open the output: it changed while it was opened");
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const Failure failed = fail("cannot open the output: " + lastErrorWords());
    ::close(fd);
    return failed;
  }
  inPlace_ = true;
  return {};
}

Outcome OutputFile::openTemporary() {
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
  if (fd < 0) return fail("cannot create the output: " + reason);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const Failure failed = fail("cannot create the output: " + lastErrorWords());
    ::close(fd);
    abandon();
    return failed;
  }
  return {};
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

Outcome OutputFile::write(const void* bytes, std::size_t count) {
  if (failure_) return *failure_;
  if (file_ == nullptr || count == 0) return {};
  if (std::fwrite(bytes, 1, count, file_) != count)
    return fail(std::string("cannot write the output: ") + std::strerror(errno));
  written_ += count;
  return {};
}

Outcome OutputFile::commit() {
  if (file_ == nullptr) return fail("the output was not opened");
  if (std::fflush(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  if (file_ == stdout) {
    file_ = nullptr;
    return outcome();
  }
  if (inPlace_) {
    if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
    file_ = nullptr;
    return outcome();
  }
  if (failure_) {
    abandon();
    return *failure_;
  }
  std::string reason;
#if defined(_WIN32)
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  // rename() on Windows refuses an existing target; MoveFileEx replaces it.
  if (!failure_ && !MoveFileExW(standin::wideName(temporaryName_).c_str(), standin::wideName(target_).c_str(),
                                MOVEFILE_REPLACE_EXISTING))
    fail("cannot replace the output: " + standin::systemErrorWords(GetLastError()));
  if (failure_) {
    abandon();
    return *failure_;
  }
  forgetOnInterrupt(temporaryName_);
  created_ = false;
#else
  const int fd = ::fileno(file_);
  // For root the replaced file's owner carries over where it can; a file that cannot
  // be given away stays root's.
  if (keepOwner_ && ::fchown(fd, owner_, group_) != 0) keepOwner_ = false;
  if (unnamed_ && !nameTemporary(&reason)) fail("cannot create the output: " + reason);
  if (!failure_ && ::renameat(folder_, temporaryName_.c_str(), folder_, leaf_.c_str()) != 0)
    fail("cannot replace the output: " + lastErrorWords());
  if (failure_) {
    abandon();
    return *failure_;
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
  return outcome();
}

Outcome OutputFile::outcome() const {
  if (failure_) return *failure_;
  return {};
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
