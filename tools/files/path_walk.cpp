// The walk keeps at most three descriptors open whatever the path's depth: the folder
// it stands in, the name it just opened, and "/" when a link starts over from there.
#include "tools/files/path_walk.h"

#if !defined(_WIN32)

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace wavhost {
namespace {

// As many links as the kernel follows in one path; more is a loop.
constexpr int kMostLinks = 40;
constexpr long kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Puts the parts of `path` before those still to be walked, which `parts` holds last
// first (the next one at its back, so that taking it moves nothing); empty parts
// (from "//" and a trailing "/") are left out.
void pushParts(const std::string& path, std::vector<std::string>& parts) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    if (end > from) parts.push_back(path.substr(from, end - from));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// A link of /proc's own that names no path (a pipe's "pipe:[123]", a socket's): only
// the system can follow it.
bool namesNoPath(int link, const std::string& text) {
  if (text.empty() || text[0] == '/' || text.find(':') == std::string::npos) return false;
  struct statfs system {};
  return ::fstatfs(link, &system) == 0 && static_cast<long>(system.f_type) == kProcFileSystem;
}

}  // namespace

void Descriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int WalkedPath::folderAt() const { return folder ? folder.get() : AT_FDCWD; }

std::string WalkStop::words() const { return refusal.empty() ? std::string(std::strerror(error)) : refusal; }

bool sharedFolder(const struct stat& folder) { return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0; }

bool plantedByAnother(const struct stat& entry, const struct stat& folder) {
  return sharedFolder(folder) && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

bool walkPath(const std::string& path, bool openFolder, WalkedPath& walked, WalkStop& stop) {
  const auto failed = [&](int error) {
    stop.error = error;
    return false;
  };
  if (path.empty()) return failed(ENOENT);
  Descriptor folder;  // not open: the current folder
  struct stat folderFacts {};
  bool folderKnown = false;
  std::string shown;  // the folder's path as walked, for the refusal's words
  const auto startAt = [&](const char* where, std::string name) {
    folder.reset(::open(where, O_PATH | O_DIRECTORY | O_CLOEXEC));
    folderKnown = false;
    shown = std::move(name);
    return static_cast<bool>(folder);
  };
  if (path[0] == '/' ? !startAt("/", "/") : openFolder && !startAt(".", "")) return failed(errno);
  const bool mustBeFolder = path.back() == '/';
  std::vector<std::string> parts;
  pushParts(path, parts);
  if (parts.empty()) parts.push_back(".");  // "/" itself
  int links = 0;
  while (!parts.empty()) {
    const std::string name = std::move(parts.back());
    parts.pop_back();
    const bool last = parts.empty();
    const int at = folder ? folder.get() : AT_FDCWD;
    Descriptor opened(::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
      if (errno != ENOENT || !last || mustBeFolder) return failed(errno);
      walked.leaf = name;  // nothing by that name yet
      break;
    }
    struct stat facts {};
    if (::fstat(opened.get(), &facts) != 0) return failed(errno);
    if (S_ISLNK(facts.st_mode)) {
      if (++links > kMostLinks) return failed(ELOOP);
      if (!folderKnown) {
        if ((folder ? ::fstat(folder.get(), &folderFacts) : ::stat(".", &folderFacts)) != 0) return failed(errno);
        folderKnown = true;
      }
      if (plantedByAnother(facts, folderFacts)) {
        stop.refusal = "is a symbolic link of another user in a folder that everyone may write to (" +
                       (shown.empty() ? std::string(".") : shown) + "); not followed";
        return false;
      }
      char buffer[PATH_MAX];
      const ssize_t length = ::readlinkat(opened.get(), "", buffer, sizeof(buffer));
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer))
        return failed(length < 0 ? errno : ENAMETOOLONG);
      const std::string text(buffer, static_cast<std::size_t>(length));
      if (namesNoPath(opened.get(), text)) {
        // Judged above like any link; what it leads to is what the system opens.
        Descriptor target(::openat(at, name.c_str(), O_PATH | O_CLOEXEC));
        if (!target || ::fstat(target.get(), &facts) != 0) return failed(errno);
        if (last) {
          walked.object = std::move(target);
          walked.facts = facts;
          walked.nameless = true;
          return true;
        }
        if (!S_ISDIR(facts.st_mode)) return failed(ENOTDIR);
        folder = std::move(target);
        folderFacts = facts;
        folderKnown = true;
        shown += name + "/";
        continue;
      }
      if (text[0] == '/' && !startAt("/", "/")) return failed(errno);
      pushParts(text, parts);
      if (parts.empty()) parts.push_back(".");
      continue;
    }
    if (last) {
      if (mustBeFolder && !S_ISDIR(facts.st_mode)) return failed(ENOTDIR);
      walked.object = std::move(opened);
      walked.facts = facts;
      walked.leaf = name;
      break;
    }
    if (!S_ISDIR(facts.st_mode)) return failed(ENOTDIR);
    folder = std::move(opened);
    folderFacts = facts;
    folderKnown = true;
    shown += name + "/";
  }
  walked.folder = std::move(folder);
  walked.folderFacts = folderFacts;
  walked.folderKnown = folderKnown;
  return true;
}

int reopen(const WalkedPath& walked, int flags) {
  // The folder of the process's own descriptors, opened once: the kernel then looks up
  // one name per file there rather than the five of "/proc/self/fd/N", which made the
  // open through it the dearest call of a small file.
  static const int ownDescriptors = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const std::string number = std::to_string(walked.object.get());
  const int fd = ownDescriptors >= 0 ? ::openat(ownDescriptors, number.c_str(), flags | O_CLOEXEC)
                                     : ::open(("/proc/self/fd/" + number).c_str(), flags | O_CLOEXEC);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  return reopenByName(walked, flags);
}

int reopenByName(const WalkedPath& walked, int flags) {
  // The name once more, never through a link, and only if it is the same file.
  if (walked.nameless || walked.leaf.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int named = ::openat(walked.folderAt(), walked.leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (named < 0) return named;
  struct stat now {};
  if (::fstat(named, &now) != 0 || !sameInode(now, walked.facts)) {
    ::close(named);
    errno = ESTALE;
    return -1;
  }
  return named;
}

}  // namespace wavhost

#endif
