// Following a path as the system would, one name at a time from descriptors, with
// every symbolic link on the way judged from what was opened. POSIX only.
#pragma once

#if !defined(_WIN32)

#include <sys/stat.h>

#include <string>

namespace wavhost {

// A descriptor, closed when its holder ends.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Where a path led. The object is whatever the last name is, links followed; a link
// that leads nowhere yet leaves the folder and the name where it leads.
struct WalkedPath {
  Descriptor folder;             // the last name's folder (O_PATH); not open for the current folder
  struct stat folderFacts {};    // its fstat, when folderKnown
  bool folderKnown = false;
  std::string leaf;              // the last name, in `folder`
  Descriptor object;             // O_PATH; not open when nothing has that name yet
  struct stat facts {};          // the object's fstat
  bool nameless = false;         // reached through a link of the system's in /proc: a descriptor's own object
  int folderAt() const;          // `folder`, or the current folder
};

// Why a walk stopped: the system's error, or a link that the rule below refuses.
struct WalkStop {
  int error = 0;
  std::string refusal;  // "is a symbolic link of another user in ...; not followed"
  std::string words() const;
};

// Which links of other users a walk follows (see plantedByAnother).
enum class LinkRule {
  Reading,  // to something read: refused only in folders everyone may write to
  Writing,  // to something written or replaced: refused in every folder others may write to
};

// Walks `path`: each folder opened with O_PATH | O_NOFOLLOW from the one before (the
// first from "/" or the current folder), each link read from its own descriptor and
// followed only where `rule` says so, at most 40 links, as the kernel allows. A link
// of /proc's own (/proc/self, /proc/self/fd/N) is followed by the system, to the
// process's own object, never as its text. No name is looked up twice; the caller
// opens the object through reopen(). With `openFolder` the folder is open also when
// it is the current one. A missing last name is no failure (object not open);
// anything else that stops the walk is.
bool walkPath(const std::string& path, bool openFolder, WalkedPath& walked, WalkStop& stop,
              LinkRule rule = LinkRule::Reading);

// Opens what the O_PATH descriptor `object` holds with `flags`, through the system's
// own link to it in /proc, so that the name is not looked up again. Without /proc,
// the name `leaf` in `folder` is opened (never through a link) and must still be the
// same file (else -1 with errno ESTALE). Returns the descriptor, or -1 with errno.
int reopen(const WalkedPath& walked, int flags);
// What reopen() does without /proc.
int reopenByName(const WalkedPath& walked, int flags);

// Who besides its owner may make, rename and remove entries in a folder.
enum class FolderWriters {
  Owner,     // its owner (and the caller, named in its ACL) alone
  Others,    // also its group, or users or groups its ACL names
  Everyone,  // anyone: its mode gives write to others, sticky (/tmp) or not
};

// The writers of the folder `folder` (a descriptor, O_PATH will do, or AT_FDCWD) with
// the fstat `facts`. The mode decides, except where the group's write bit is the mask
// of an ACL (system.posix_acl_access): then the ACL's entries do, and a folder whose
// only writer beside its owner is the caller is not shared. What cannot be read counts
// as shared.
FolderWriters folderWriters(int folder, const struct stat& facts);

// Whether `entry`, met in a folder with `writers` and the fstat `folder`, is another
// user's that `rule` does not let us follow, write or replace: it is neither the
// caller's nor the folder owner's (who could put anything there anyway), and the
// folder is shared in the rule's sense. Stricter than the kernel's own rules for
// links, FIFOs and files in sticky folders, never looser.
bool plantedByAnother(const struct stat& entry, const struct stat& folder, FolderWriters writers,
                      LinkRule rule = LinkRule::Writing);

// The writers of the last name's folder, its facts fetched first if the walk did not
// need them; Owner for a descriptor's own object (nameless), Others when the folder
// cannot be told.
FolderWriters lastFolderWriters(WalkedPath& walked);

// The words for such a folder in a refusal: "a folder that everyone may write to" or
// "a folder that other users may write to".
const char* sharedFolderWords(FolderWriters writers);

}  // namespace wavhost

#endif
