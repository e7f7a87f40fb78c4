// The files a command works on: the names on its command line, where a folder stands
// for the .wav files in it (with `recursive`, also those of the folders below it), and
// the names that a list file (or standard input) gives, one per line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/failure.h"

namespace wavhost {

// One file to work on, or what went wrong where a file was to come from (a folder
// that cannot be read, a folder without .wav files, a list that cannot be read).
struct ListedFile {
  std::string name;
  std::optional<Failure> failure;  // `name` is then the folder or list
};

struct FileListOptions {
  bool recursive = false;                // also the folders below a named folder
  std::optional<std::string> filesFrom;  // a file (or pipe) of names, one per line, or "-"
};

// The names in order, made as they are asked for, so that a list of any length takes
// the memory of one line: each operand as it stands, a folder replaced by its .wav
// files (case of the extension ignored) sorted by name, each subfolder's in its place
// when recursive; then the names of the list, read a block at a time. Symbolic links
// to folders are not followed inside a folder, and no folder is read twice, so the
// walk always ends. Only regular files are taken from a folder (links to them
// included). A list that cannot be read (or a line longer than any name) ends with its
// failure after the names before it.
class FileLister {
 public:
  FileLister(std::vector<std::string> operands, FileListOptions options);
  ~FileLister();
  FileLister(const FileLister&) = delete;
  FileLister& operator=(const FileLister&) = delete;

  // The next file, false after the last. Not for several threads at once.
  bool next(ListedFile& file);

 private:
  bool nextFromList(ListedFile& file);

  std::vector<std::string> operands_;
  FileListOptions options_;
  std::size_t operand_ = 0;
  std::vector<ListedFile> folderFiles_;  // of the folder operand being given out
  std::size_t folderNext_ = 0;
  bool listStarted_ = false;
  bool listEnded_ = false;
  std::FILE* list_ = nullptr;  // the list's file, or stdin
  std::uint64_t lineNumber_ = 1;
  std::string error_;
};

// All the names of FileLister at once.
std::vector<ListedFile> listFiles(const std::vector<std::string>& operands, const FileListOptions& options);

// The lines of `text` as names: empty lines skipped, a carriage return before the line
// end taken out.
std::vector<std::string> namesFromLines(const std::string& text);

// Whether `name` ends in ".wav", in any case.
bool hasWavExtension(const std::string& name);

}  // namespace wavhost
