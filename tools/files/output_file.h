// The output of a command. A regular file (or a new one) appears only when complete:
// the bytes go to a temporary file with a short name in the same folder, which takes
// over the permission bits of the file it replaces, is renamed over it at the end and
// is removed on failure and on interruption. A symbolic link is followed, and the file
// it leads to is replaced. A device, FIFO or socket is written in place, never
// replaced; "-" is standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace wavhost {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Why the target cannot be written at all (a folder), before any work is done.
  static std::optional<std::string> refusal(const std::string& path);

  // Creates the temporary file, or opens the device or standard output. On failure
  // says why in `error()`.
  bool open();
  // Appends bytes; after the first failure nothing more is written and `failed()` holds.
  void write(const void* bytes, std::size_t count);
  // Closes the temporary file and renames it over the target (or flushes what is
  // written in place). On failure the temporary file is removed and `error()` says why.
  bool commit();
  // Removes the temporary file; the target is left as it was.
  void abandon();

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::uint64_t written() const { return written_; }
  const std::string& path() const { return path_; }
  bool toStandardOutput() const { return path_ == "-"; }

 private:
  void fail(const std::string& what);
  bool openTemporary();

  std::string path_;
  std::string target_;         // path_ with symbolic links followed
  std::string temporaryPath_;  // empty when writing in place
  std::FILE* file_ = nullptr;
  bool created_ = false;  // the temporary file exists and is ours to remove
  std::uint64_t written_ = 0;
  std::string error_;
};

}  // namespace wavhost
