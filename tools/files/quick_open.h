// Opening an input in one call where nothing on its way needs judging: a path without
// links, in a folder kept open from the file before. POSIX (Linux) only.
#pragma once

#if !defined(_WIN32)

#include <sys/stat.h>

#include <string>

namespace wavhost {

// Opens the regular file `name` for reading with one openat2(RESOLVE_NO_SYMLINKS |
// RESOLVE_NO_MAGICLINKS) of its last name relative to its folder, kept open (one per
// thread) for the files after it in the same folder, and judges it from its fstat.
// In a folder that only the caller (and root) may make entries in, the file is
// opened for reading at once (O_NONBLOCK, so that nothing waits); in any other folder
// it is opened with O_PATH first and only a regular file is opened for reading,
// through /proc, so that no FIFO or device of another user is ever opened. Returns the
// descriptor with `facts`, or -1 when the careful walk must decide: a link on the way
// (ELOOP), a kernel without openat2, a name that ends in "/", "." or "..", an object
// that is not a regular file, and every failure (the walk then gives its words).
int quickOpen(const std::string& name, struct stat& facts);

// The facts of what `name` leads to (links followed, as stat does), asked of its last
// name in the folder kept for it (as quickOpen keeps it), so that the kernel looks up
// one name rather than the whole path; false when the folder cannot be opened without
// a link or the name cannot be stat'ed (the caller then asks stat itself).
bool quickFacts(const std::string& name, struct stat& facts);

// Whether the folder `facts` describes lets no one but the caller (and root) make
// entries in it: the caller's own, writable by neither group nor others (an ACL that
// lets another user write shows as the group's write bit, its mask).
bool onlyCallerWrites(const struct stat& facts);

}  // namespace wavhost

#endif
