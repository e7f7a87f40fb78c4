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
  bool nameless = false;         // reached through a link of the system's that names no path (a pipe's)
  int folderAt() const;          // `folder`, or the current folder
};

// Why a walk stopped: the system's error, or a link that the rule below refuses.
struct WalkStop {
  int error = 0;
  std::string refusal;  // "is a symbolic link of another user in ...; not followed"
  std::string words() const;
};

// Walks `path`: each folder opened with O_PATH | O_NOFOLLOW from the one before (the
// first from "/" or the current folder), each link read from its own descriptor and
// followed only where mayFollowLink says so, at most 40 links, as the kernel allows.
// No name is looked up twice; the caller opens the object through reopen(). With
// `openFolder` the folder is open also when it is the current one. A missing last
// name is no failure (object not open); anything else that stops the walk is.
bool walkPath(const std::string& path, bool openFolder, WalkedPath& walked, WalkStop& stop);

// Opens what the O_PATH descriptor `object` holds with `flags`, through the system's
// own link to it in /proc, so that the name is not looked up again. Without /proc,
// the name `leaf` in `folder` is opened (never through a link) and must still be the
// same file (else -1 with errno ESTALE). Returns the descriptor, or -1 with errno.
int reopen(const WalkedPath& walked, int flags);
// What reopen() does without /proc.
int reopenByName(const WalkedPath& walked, int flags);

// Whether the folder lets anyone make entries that only their owners may remove
// (sticky and writable by all, as /tmp).
bool sharedFolder(const struct stat& folder);

// The kernel's rule for links, FIFOs and files in shared folders: another user's
// entry in a shared folder, unless that user owns the folder, is not ours to follow,
// write or replace. True when `entry` in `folder` is such an entry.
bool plantedByAnother(const struct stat& entry, const struct stat& folder);

}  // namespace wavhost

#endif
