// The output of a command. A regular file (or a new one) appears only when complete:
// the bytes go to a temporary file in the same folder, readable by its owner only
// (unnamed where the system allows, so that nothing is left even after SIGKILL, else
// with a random name), which is renamed over the target at the end, given the
// replaced file's permission bits (never setuid, setgid or sticky), and removed on
// failure and on interruption. What OUT is, is decided once, from the descriptor the
// system opened through the name. A symbolic link is followed only where the kernel's
// own rule for links in shared folders would follow it. A device, FIFO or socket is
// written in place, never replaced; "-", and any name that leads to the tool's own
// standard output, is standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/report/failure.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace wavhost {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Fails when the target cannot be written at all (a folder), before any work is
  // done.
  static Outcome check(const std::string& path);

  // Creates the temporary file, or opens the device or standard output; a failure
  // has touched nothing. Every failure of an OutputFile is about its path.
  Outcome open();
  // Appends bytes. After a failure nothing more is written: this and commit() answer
  // that first failure.
  Outcome write(const void* bytes, std::size_t count);
  // Puts the temporary file in place of the target (or flushes what is written in
  // place). On failure the temporary file is removed and the target is left as it was.
  Outcome commit();
  // Removes the temporary file; the target is left as it was.
  void abandon();

  std::uint64_t written() const { return written_; }
  const std::string& path() const { return path_; }
  // "-", or (after open()) a name that leads to the tool's own standard output when
  // that is not a regular file: a message printed on stdout would land among the bytes.
  bool toStandardOutput() const { return path_ == "-" || standardOutput_; }

 private:
  // Keeps the first failure (about path_) and answers it.
  Failure fail(const std::string& what);
  Outcome outcome() const;
  Outcome openTemporary();
#if !defined(_WIN32)
  Outcome resolveTarget(std::string* target);
  Outcome foldersMayBeFollowed(const std::string& path, int* links);
  Outcome mayFollowLink(const std::string& path, const struct stat& link);
  Outcome openInPlace(int probe);
  bool nameTemporary(std::string* reason);
  void closeFolder();
#endif

  std::string path_;
  std::string target_;  // path_ with symbolic links followed
  std::FILE* file_ = nullptr;
  bool standardOutput_ = false;
  bool inPlace_ = false;
  bool created_ = false;   // a named temporary file exists and is ours to remove
  std::string temporaryName_;  // its name (in folder_ on POSIX, a whole path on Windows)
  std::uint64_t written_ = 0;
  std::optional<Failure> failure_;
#if !defined(_WIN32)
  int folder_ = -1;    // the target's folder, opened
  std::string leaf_;   // the target's name in it
  bool unnamed_ = false;  // the temporary file has no name until commit()
  unsigned finalMode_ = 0;
  bool keepOwner_ = false;
  unsigned owner_ = 0;
  unsigned group_ = 0;
#endif
};

}  // namespace wavhost
