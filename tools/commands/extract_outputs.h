// What extract into a folder keeps of any number of files in bounded memory: the
// files themselves, for the work after the check, and the check that no two of them
// land on one output name. Past a few MiB both go to unnamed files of the tool's own
// in the temporary folder (POSIX; on Windows they stay in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/files/file_list.h"

namespace wavhost {

// The bytes of records an object keeps in memory before it writes them out.
inline constexpr std::size_t kKeptRecordBytes = std::size_t{8} << 20;

// The listed files in order, read back after all are in.
class SpilledFiles {
 public:
  explicit SpilledFiles(std::size_t keptBytes = kKeptRecordBytes) : keptBytes_(keptBytes) {}
  ~SpilledFiles();
  SpilledFiles(const SpilledFiles&) = delete;
  SpilledFiles& operator=(const SpilledFiles&) = delete;

  // Keeps `file`; false when it could not be written out (error() says why).
  bool add(ListedFile file);
  // From the first file again; then next() gives them in order until it answers false.
  bool rewind();
  bool next(ListedFile& file);
  const std::string& error() const { return error_; }

 private:
  std::size_t keptBytes_;
  std::size_t bytes_ = 0;
  std::vector<ListedFile> kept_;
  std::size_t next_ = 0;
  std::FILE* spill_ = nullptr;
  std::string error_;
};

// Two files that would be written to one name: the first pair in the order of the
// files (the one of the two that comes later, earliest).
struct OutputClash {
  std::string earlier;
  std::string later;
  std::string output;
};

// Every file's output name, sorted in runs of bounded size that are merged at the end.
class OutputClashCheck {
 public:
  explicit OutputClashCheck(std::size_t keptBytes = kKeptRecordBytes) : keptBytes_(keptBytes) {}
  ~OutputClashCheck();
  OutputClashCheck(const OutputClashCheck&) = delete;
  OutputClashCheck& operator=(const OutputClashCheck&) = delete;

  // The output name of the next file; false when it could not be written out.
  bool add(const std::string& output, const std::string& input);
  // The first clash, if any; error() not empty when the runs could not be read.
  std::optional<OutputClash> firstClash();
  const std::string& error() const { return error_; }

  struct Record {
    std::string output;
    std::string input;
    std::uint64_t index = 0;
  };

 private:
  bool writeRun();

  std::size_t keptBytes_;
  std::size_t bytes_ = 0;
  std::uint64_t count_ = 0;
  std::vector<Record> kept_;
  std::vector<std::FILE*> runs_;
  std::string error_;
};

}  // namespace wavhost
