// An output file that appears only when it is complete: the bytes go to a temporary
// file beside it, which is renamed over the target at the end and removed on failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace wavhost {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file. On failure says why in `error()`.
  bool open();
  // Appends bytes; after the first failure nothing more is written and `failed()` holds.
  void write(const void* bytes, std::size_t count);
  // Closes the temporary file and renames it over the target. On failure the
  // temporary file is removed and `error()` says why.
  bool commit();
  // Removes the temporary file; the target is left as it was.
  void abandon();

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::uint64_t written() const { return written_; }
  const std::string& path() const { return path_; }

 private:
  void fail(const std::string& what);

  std::string path_;
  std::string temporaryPath_;
  std::FILE* file_ = nullptr;
  bool created_ = false;  // the temporary file exists and is ours to remove
  std::uint64_t written_ = 0;
  std::string error_;
};

}  // namespace wavhost
