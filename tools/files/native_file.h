// What the system says about a file name, and opening one, the same way on every
// target: names are UTF-8 and go to the wide API on Windows; sizes are 64-bit.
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

enum class FileKind { Regular, Directory, Other };  // Other: device, FIFO, socket

struct FileFacts {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  unsigned mode = 0;  // permission bits
  unsigned owner = 0;
  unsigned group = 0;
  // Together they tell one file from another, also through links and other names.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// A regular file opened once for reading. Every reader of a command (the module's
// streams, the tool's walk, the size checks) reads this one open file by positioned
// reads, from any thread, so that a file renamed over or replaced by name meanwhile
// cannot mix into what a command reports.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens the regular file `name`: one open that never waits (a FIFO without a
  // writer is not waited on) and one fstat on what was opened. Anything else (a
  // FIFO, a device, a folder) is closed again unread and refused (on Windows it is
  // not opened for reading at all). A failure is about `name`, in the system's words
  // or the refusal's; its facts at the opening are kept (openedFacts()).
  Outcome open(const std::string& name);
  // Takes over a descriptor (HANDLE on Windows) opened for reading.
  void adopt(std::intptr_t native);
  bool isOpen() const { return native_ != -1; }
  // The descriptor (HANDLE on Windows), for a stream of the module's to duplicate.
  std::intptr_t native() const { return native_; }

  // What the open file is now (its size also after it was cut short), or the
  // system's words.
  Expected<FileFacts> facts() const;
  // What it was when open() opened it (nothing for an adopted one): the same answer
  // without asking the system again.
  const std::optional<FileFacts>& openedFacts() const { return opened_; }
  // Reads up to `count` bytes at `offset`; returns how many came (0 at the end and on
  // failure, then with errno set).
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

 private:
  std::intptr_t native_ = -1;
  std::optional<FileFacts> opened_;
};

// The facts of the file `name` leads to (links followed), or, when there is none, the
// system's words about `name`.
Expected<FileFacts> fileFacts(const std::string& name);

// The facts of the tool's standard output, whatever it is.
Expected<FileFacts> standardOutputFacts();

#if !defined(_WIN32)
// The facts in a stat record.
FileFacts statFacts(const struct stat& info);
#endif

// Whether both are the same file.
bool sameFile(const FileFacts& a, const FileFacts& b);

// fopen with a UTF-8 name.
std::FILE* openFile(const std::string& name, const char* mode);

// A new file of the tool's own in `folder` (which ends in a separator), named PREFIX
// and 16 random hexadecimal digits that no one can guess, readable and writable by
// its owner only, and made anew, never through an existing file or link. It is
// registered for removal on interruption before it exists; the caller forgets it
// (forgetOnInterrupt) once it is removed or kept.
// On Windows, with `deleteOnClose` the system removes it when its last handle closes,
// also when the process is ended by force (it can then not be opened again by name).
struct PrivateFile {
  std::string name;
  int descriptor = -1;  // open for reading and writing (a C runtime descriptor on Windows)
};
Expected<PrivateFile> createPrivateFile(const std::string& folder, const std::string& prefix,
                                        bool deleteOnClose = false);

// The user's folder for temporary files, ending in a separator: TMPDIR or /tmp on
// POSIX, the system's temporary path on Windows ("" when it has none).
std::string temporaryFolder();

// 16 hexadecimal digits that no one can guess, for the names of temporary files.
std::string randomNamePart();

// The system's words for the last failure of a C library call (errno).
std::string lastErrorWords();

}  // namespace wavhost
