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
#include <sys/xattr.h>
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

// A link of /proc's own: /proc/self/fd/N leads to the descriptor's object itself,
// whose name (if it has one) may be gone ("x.wav (deleted)") or name no path at all
// (a pipe's "pipe:[123]"); only the system can follow it.
bool systemLink(int link) {
  struct statfs system {};
  return ::fstatfs(link, &system) == 0 && static_cast<long>(system.f_type) == kProcFileSystem;
}

// The tags and the write bit of a POSIX ACL as the system keeps it in the
// system.posix_acl_access attribute: a 4-byte version (2), then 8-byte entries of a
// 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
constexpr unsigned kAclVersion = 2;
constexpr unsigned kAclUser = 0x02, kAclGroupObject = 0x04, kAclGroup = 0x08;
constexpr unsigned kAclWrite = 0x02;

unsigned littleEndian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Whether the ACL `bytes` lets anyone but its owner and the caller write: a named user
// other than the caller, the owning group or a named group. (Each gets no more than the
// mask, which is the mode's group bits, here known to give write.) Nothing readable
// counts as yes.
bool aclLetsOthersWrite(const unsigned char* bytes, std::size_t size) {
  if (size < 4 || (size - 4) % 8 != 0 || littleEndian(bytes, 4) != kAclVersion) return true;
  const unsigned caller = static_cast<unsigned>(::geteuid());
  for (std::size_t at = 4; at < size; at += 8) {
    const unsigned tag = littleEndian(bytes + at, 2);
    if ((littleEndian(bytes + at + 2, 2) & kAclWrite) == 0) continue;
    if (tag == kAclGroupObject || tag == kAclGroup || (tag == kAclUser && littleEndian(bytes + at + 4, 4) != caller))
      return true;
  }
  return false;
}

}  // namespace

void Descriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int WalkedPath::folderAt() const { return folder ? folder.get() : AT_FDCWD; }

std::string WalkStop::words() const { return refusal.empty() ? std::string(std::strerror(error)) : refusal; }

FolderWriters folderWriters(int folder, const struct stat& facts) {
  if ((facts.st_mode & S_IWOTH) != 0) return FolderWriters::Everyone;
  // With an ACL the group's bits are its mask, the most any named user or group gets:
  // without write there, no one but the owner writes.
  if ((facts.st_mode & S_IWGRP) == 0) return FolderWriters::Owner;
  // An O_PATH descriptor gives no attributes of its own; its link in /proc does.
  const std::string name = folder == AT_FDCWD ? std::string(".") : "/proc/self/fd/" + std::to_string(folder);
  unsigned char acl[4 + 8 * 64];
  const ssize_t size = ::getxattr(name.c_str(), "system.posix_acl_access", acl, sizeof(acl));
  // No ACL: the group's bits are the group's own.
  if (size < 0) return FolderWriters::Others;
  return aclLetsOthersWrite(acl, static_cast<std::size_t>(size)) ? FolderWriters::Others : FolderWriters::Owner;
}

bool plantedByAnother(const struct stat& entry, const struct stat& folder, FolderWriters writers, LinkRule rule) {
  const bool shared = rule == LinkRule::Writing ? writers != FolderWriters::Owner : writers == FolderWriters::Everyone;
  return shared && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

FolderWriters lastFolderWriters(WalkedPath& walked) {
  if (walked.nameless) return FolderWriters::Owner;
  if (!walked.folderKnown) {
    if ((walked.folder ? ::fstat(walked.folder.get(), &walked.folderFacts) : ::stat(".", &walked.folderFacts)) != 0)
      return FolderWriters::Others;
    walked.folderKnown = true;
  }
  return folderWriters(walked.folderAt(), walked.folderFacts);
}

const char* sharedFolderWords(FolderWriters writers) {
  return writers == FolderWriters::Everyone ? "a folder that everyone may write to" : "a folder that other users may write to";
}

bool walkPath(const std::string& path, bool openFolder, WalkedPath& walked, WalkStop& stop, LinkRule rule) {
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
      const FolderWriters writers = folderWriters(at, folderFacts);
      if (plantedByAnother(facts, folderFacts, writers, rule)) {
        stop.refusal = std::string("is a symbolic link of another user in ") + sharedFolderWords(writers) + " (" +
                       (shown.empty() ? std::string(".") : shown) + "); not followed";
        return false;
      }
      if (systemLink(opened.get())) {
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
      char buffer[PATH_MAX];
      const ssize_t length = ::readlinkat(opened.get(), "", buffer, sizeof(buffer));
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer))
        return failed(length < 0 ? errno : ENAMETOOLONG);
      const std::string text(buffer, static_cast<std::size_t>(length));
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
