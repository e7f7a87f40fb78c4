// The output of a command. A regular file (or a new one) appears only when complete:
// the bytes go to a temporary file in the same folder, readable by its owner only
// (unnamed where the system allows, so that nothing is left even after SIGKILL, else
// with a random name), which is renamed over the target at the end, given the
// replaced file's permission bits (never setuid, setgid or sticky), and removed on
// failure and on interruption. What OUT is, is decided once, from the descriptor the
// system opened through the name. A symbolic link is followed only where the kernel's
// own rule for links in shared folders would follow it. A device, FIFO or socket is
// written in place, never replaced, unless it is another user's in such a folder;
// "-", and any name that leads to the tool's own standard output, is standard output.
// An output that is the command's input, by any name or as standard output, is refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/files/native_file.h"
#include "tools/report/failure.h"

namespace wavhost {

struct WalkedPath;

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
  // has touched nothing. Every failure of an OutputFile is about its path. With the
  // `input`'s facts, an output that is that very file is refused.
  Outcome open(const std::optional<FileFacts>& input = std::nullopt);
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
  Outcome openInPlace(const WalkedPath& walked);
  bool nameTemporary(std::string* reason);
  void closeFolder();
#endif

  std::string path_;
#if defined(_WIN32)
  std::string target_;  // the file to replace
  bool marked_ = false;  // the temporary file is marked for deletion when it closes
#endif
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
