// What the system says about a file name, and opening one, the same way on every
// target: names are UTF-8 and go to the wide API on Windows; sizes are 64-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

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

  // Opens the regular file `name`. Anything else (a FIFO, a device, a folder) is
  // refused without opening it, so that nothing blocks (and refused after opening,
  // without blocking, should the name have changed to lead to one meanwhile). On
  // failure says why in `reason`.
  bool open(const std::string& name, std::string* reason);
  // Takes over a descriptor (HANDLE on Windows) opened for reading.
  void adopt(std::intptr_t native);
  bool isOpen() const { return native_ != -1; }
  // The descriptor (HANDLE on Windows), for a stream of the module's to duplicate.
  std::intptr_t native() const { return native_; }

  // What the open file is now (its size also after it was cut short), or nothing
  // with the system's words in `reason`.
  std::optional<FileFacts> facts(std::string* reason = nullptr) const;
  // Reads up to `count` bytes at `offset`; returns how many came (0 at the end and on
  // failure, then with errno set).
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

 private:
  std::intptr_t native_ = -1;
};

// The facts of the file `name` leads to (links followed), or nothing when there is
// none; then `reason` (when given) holds the system's words.
std::optional<FileFacts> fileFacts(const std::string& name, std::string* reason = nullptr);

// Whether both are the same file.
bool sameFile(const FileFacts& a, const FileFacts& b);

// fopen with a UTF-8 name.
std::FILE* openFile(const std::string& name, const char* mode);

// Creates `name` anew, never through an existing file or link: fails when the name
// exists (`exists` then holds). Readable only by its owner when `onlyForUs`, else as
// the umask allows. A stream for writing it, or null with the system's words in
// `reason`.
std::FILE* createNewFile(const std::string& name, std::string* reason, bool* exists, bool onlyForUs = false);

// 16 hexadecimal digits that no one can guess, for the names of temporary files.
std::string randomNamePart();

// The system's words for the last failure of a C library call (errno).
std::string lastErrorWords();

// Why the regular file `name` cannot be read, found by opening it and reading its
// first byte ourselves; nothing when both work. Only for regular files: opening a
// FIFO to ask would wait for a writer.
std::optional<std::string> readFailureWords(const std::string& name);

}  // namespace wavhost
