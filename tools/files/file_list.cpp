// Folders read from descriptors on POSIX and with std::filesystem on Windows (through
// the wide API, names kept as UTF-8); lists read line by line, each line bounded.
#include "tools/files/file_list.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "tools/files/native_file.h"
#include "tools/report/printable_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include "common/wide_names.h"
#else
#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "tools/files/path_walk.h"
#include "tools/files/quick_open.h"
#endif

namespace wavhost {
namespace {

#if defined(_WIN32)
namespace fs = std::filesystem;

fs::path nativePath(const std::string& name) { return fs::path(common::wideName(name)); }

std::string nameOf(const fs::path& path) { return common::utf8Name(path.native()); }
#endif

bool endsWithSeparator(const std::string& name) {
  if (name.empty()) return false;
#if defined(_WIN32)
  if (name.back() == '\\') return true;
#endif
  return name.back() == '/';
}

ListedFile listingFailure(const std::string& name, const std::string& words) { return {name, failure(name, words)}; }

struct Entry {
  std::string name;
  bool folder;
};

bool byName(const Entry& a, const Entry& b) { return a.name < b.name; }

#if defined(_WIN32)

class FolderWalk {
 public:
  FolderWalk(std::vector<ListedFile>& files, bool recursive) : files_(files), recursive_(recursive) {}

  // The .wav files of `folder` in order of their names, and with `recursive` those
  // of its folders in their places; false when it holds none.
  bool add(const std::string& folder) {
    const Expected<FileFacts> facts = fileFacts(folder);
    // The same folder again (reached through another name): its files are listed once.
    if (facts && (facts->device != 0 || facts->inode != 0) && !seen_.insert({facts->device, facts->inode}).second)
      return false;
    std::vector<Entry> found;
    {
      // Read whole and closed before the folders below are read: one folder open at a time.
      std::error_code error;
      fs::directory_iterator entries(nativePath(folder), error);
      if (error) {
        files_.push_back(listingFailure(folder, "cannot read the folder: " + error.message()));
        return true;
      }
      for (const fs::directory_entry& entry : entries) {
        const std::string name = nameOf(entry.path().filename());
        std::error_code kindError;
        // A link to a folder is not followed: a link may lead anywhere, back up included.
        if (entry.is_symlink(kindError)) {
          if (entry.is_regular_file(kindError) && hasWavExtension(name)) found.push_back({name, false});
          continue;
        }
        if (entry.is_directory(kindError)) {
          if (recursive_) found.push_back({name, true});
        } else if (entry.is_regular_file(kindError) && hasWavExtension(name)) {
          found.push_back({name, false});
        }
      }
    }
    std::sort(found.begin(), found.end(), byName);
    const std::string prefix = endsWithSeparator(folder) ? folder : folder + "/";
    bool any = false;
    for (const Entry& entry : found) {
      if (entry.folder) {
        any = add(prefix + entry.name) || any;
      } else {
        files_.push_back({prefix + entry.name, std::nullopt});
        any = true;
      }
    }
    return any;
  }

 private:
  std::vector<ListedFile>& files_;
  bool recursive_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

#else

// The folders are walked from descriptors, each opened from the one above without
// following a link, and only one is held open at a time: going back up, the folder
// above is opened as ".." of the one below and must be the folder it was. So any
// depth costs a few descriptors and memory for the names still to be listed.
class FolderWalk {
 public:
  FolderWalk(std::vector<ListedFile>& files, bool recursive) : files_(files), recursive_(recursive) {}

  bool add(const std::string& folder) {
    WalkedPath walked;
    WalkStop stop;
    const bool walkedTo = walkPath(folder, false, walked, stop);
    if (!walkedTo || !walked.object || !S_ISDIR(walked.facts.st_mode)) {
      const std::string why = !walkedTo ? stop.words() : std::strerror(walked.object ? ENOTDIR : ENOENT);
      files_.push_back(listingFailure(folder, "cannot read the folder: " + why));
      return true;
    }
    Descriptor at = std::move(walked.object);
    struct Level {
      std::size_t prefixLength;  // of `path`, this folder's path with its separator
      dev_t device;
      ino_t inode;
      std::vector<Entry> entries;
      std::size_t next = 0;
    };
    std::string path = endsWithSeparator(folder) ? folder : folder + "/";
    std::vector<Level> levels;
    bool any = false;
    const auto enter = [&](const struct stat& facts) {
      if (!seen_.insert({facts.st_dev, facts.st_ino}).second) return false;
      Level level{path.size(), facts.st_dev, facts.st_ino, {}};
      if (!readEntries(at.get(), level.entries)) {
        files_.push_back(listingFailure(path.substr(0, path.size() - 1), "cannot read the folder: " + lastErrorWords()));
        any = true;
        return false;
      }
      std::sort(level.entries.begin(), level.entries.end(), byName);
      levels.push_back(std::move(level));
      return true;
    };
    if (!enter(walked.facts)) return any;
    while (!levels.empty()) {
      Level& level = levels.back();
      path.resize(level.prefixLength);
      if (level.next == level.entries.size()) {
        levels.pop_back();
        if (levels.empty()) break;
        // Back up to the folder above, which must still be the one it was.
        at.reset(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!at || ::fstat(at.get(), &above) != 0 || above.st_dev != levels.back().device ||
            above.st_ino != levels.back().inode) {
          path.resize(levels.back().prefixLength - 1);
          files_.push_back(listingFailure(path, "cannot read the folder: it was moved while it was read"));
          return true;
        }
        continue;
      }
      const Entry entry = level.entries[level.next++];
      if (!entry.folder) {
        files_.push_back({path + entry.name, std::nullopt});
        any = true;
        continue;
      }
      Descriptor below(::openat(at.get(), entry.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat facts {};
      if (!below || ::fstat(below.get(), &facts) != 0) {
        files_.push_back(listingFailure(path + entry.name, "cannot read the folder: " + lastErrorWords()));
        any = true;
        continue;
      }
      Descriptor above = std::move(at);
      at = std::move(below);
      path += entry.name + "/";
      if (!enter(facts)) {
        // Not entered: stay where we were.
        at = std::move(above);
        path.resize(levels.back().prefixLength);
      }
    }
    return any;
  }

 private:
  // The entries of the folder `at` that the walk takes, unsorted.
  bool readEntries(int at, std::vector<Entry>& found) const {
    const int readable = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = readable < 0 ? nullptr : ::fdopendir(readable);
    if (folder == nullptr) {
      if (readable >= 0) ::close(readable);
      return false;
    }
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = entry->d_type;
      struct stat facts {};
      if (type == DT_UNKNOWN && ::fstatat(::dirfd(folder), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(facts.st_mode) ? DT_DIR : S_ISLNK(facts.st_mode) ? DT_LNK : S_ISREG(facts.st_mode) ? DT_REG : DT_UNKNOWN;
      if (type == DT_DIR) {
        if (recursive_) found.push_back({name, true});
      } else if (hasWavExtension(name)) {
        // A link to a folder is not followed: a link may lead anywhere, back up
        // included. One to a regular file is listed, and judged when it is opened.
        if (type == DT_REG ||
            (type == DT_LNK && ::fstatat(::dirfd(folder), name.c_str(), &facts, 0) == 0 && S_ISREG(facts.st_mode)))
          found.push_back({name, false});
      }
    }
    ::closedir(folder);
    return true;
  }

  std::vector<ListedFile>& files_;
  bool recursive_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

#endif

// The longest line a list may hold: no longer name can be opened.
#if defined(_WIN32)
constexpr std::size_t kLongestListedName = 32767 * 3;  // UTF-16 units, as UTF-8 bytes at most
#else
constexpr std::size_t kLongestListedName = PATH_MAX - 1;
#endif

// One character of the list (the list is read by one thread).
int takeChar(std::FILE* file) {
#if defined(_WIN32)
  return std::getc(file);
#else
  return getc_unlocked(file);
#endif
}

// The next name of the list `file` (empty lines skipped, a carriage return before the
// line end taken out), read as it comes: 1 with `name`, 0 at the list's end, -1 with
// `error`. A line longer than any name stops the reading rather than filling memory,
// and is quoted by its beginning only.
int readName(std::FILE* file, std::string& name, std::uint64_t& lineNumber, std::string& error) {
  name.clear();
  const auto tooLong = [&] {
    error = "line " + std::to_string(lineNumber) + " is longer than " + std::to_string(kLongestListedName) +
            " bytes, longer than any file name (it begins \"" + printableText(name.substr(0, 40)) + "\")";
    return -1;
  };
  for (;;) {
    const int c = takeChar(file);
    if (c == EOF || c == '\n') {
      if (c == EOF && std::ferror(file) != 0) {
        error = lastErrorWords();
        return -1;
      }
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (name.size() > kLongestListedName) return tooLong();
      if (!name.empty()) {
        if (c == '\n') ++lineNumber;
        return 1;
      }
      if (c == EOF) return 0;
      ++lineNumber;
      continue;
    }
    name.push_back(static_cast<char>(c));
    // One byte more may be the carriage return before the line end.
    if (name.size() > kLongestListedName + 1) return tooLong();
  }
}

// The list file `list`, open for reading, or nothing with `error` set. A pipe is a list
// too (--files-from <(find ...)), as a file is; a folder or a device is not, and a
// device is never opened (its driver would run, /dev/zero would never end).
std::FILE* openList(const std::string& list, std::string& error) {
#if defined(_WIN32)
  const Expected<FileFacts> facts = fileFacts(list);
  if (!facts || facts->kind == FileKind::Directory) {
    error = facts ? std::string("is a folder") : facts.failure().words;
    return nullptr;
  }
  std::FILE* file = openFile(list, "rb");
  if (file == nullptr) error = lastErrorWords();
  return file;
#else
  WalkedPath walked;
  WalkStop stop;
  if (!walkPath(list, false, walked, stop) || !walked.object) {
    error = walked.object || stop.error != 0 || !stop.refusal.empty() ? stop.words() : std::strerror(ENOENT);
    return nullptr;
  }
  const mode_t type = walked.facts.st_mode & S_IFMT;
  if (type != S_IFREG && type != S_IFIFO) {
    error = type == S_IFDIR ? "is a folder" : "is a device or socket, not a list of names";
    return nullptr;
  }
  // Another user's FIFO where others may write gives whatever names that user sends,
  // or none ever; the caller's own (and a pipe, <(find ...)) is read.
  if (type == S_IFIFO) {
    const FolderWriters writers = lastFolderWriters(walked);
    if (plantedByAnother(walked.facts, walked.folderFacts, writers)) {
      error = std::string("is another user's FIFO in ") + sharedFolderWords(writers) + "; not read";
      return nullptr;
    }
  }
  const int fd = reopen(walked, O_RDONLY | O_NOCTTY);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (file == nullptr) {
    error = lastErrorWords();
    if (fd >= 0) ::close(fd);
  }
  return file;
#endif
}

}  // namespace

bool hasWavExtension(const std::string& name) {
  // Four characters are enough, so a file named just ".wav" counts.
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == ".wav";
}

std::vector<std::string> namesFromLines(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(std::move(line));
    // Steps over the line end: in "a.wav\r\n\nb.wav" the lines start at 0, 7 and 8 and give two
    // names. The last line needs no line end, as start then passes the size and ends the loop.
    start = end + 1;
  }
  return names;
}

FileLister::FileLister(std::vector<std::string> operands, FileListOptions options)
    : operands_(std::move(operands)), options_(std::move(options)) {}

FileLister::~FileLister() {
  if (list_ != nullptr && list_ != stdin) std::fclose(list_);
}

bool FileLister::next(ListedFile& file) {
  for (;;) {
    if (folderNext_ < folderFiles_.size()) {
      file = std::move(folderFiles_[folderNext_++]);
      return true;
    }
    folderFiles_.clear();
    folderNext_ = 0;
    if (operand_ == operands_.size()) return nextFromList(file);
    const std::string& operand = operands_[operand_++];
    const bool folder = operand != "-" && [&] {
#if !defined(_WIN32)
      // Asked of the folder the file's open will use, so that the kernel looks up one
      // name and not the whole path again.
      struct stat quick {};
      if (quickFacts(operand, quick)) return S_ISDIR(quick.st_mode);
#endif
      const Expected<FileFacts> facts = fileFacts(operand);
      return facts && facts->kind == FileKind::Directory;
    }();
    if (!folder) {
      file = {operand, std::nullopt};
      return true;
    }
    FolderWalk walk(folderFiles_, options_.recursive);
    if (!walk.add(operand))
      folderFiles_.push_back(listingFailure(operand, options_.recursive
                                                         ? "no .wav files in the folder or below it"
                                                         : "no .wav files in the folder (-r reads the folders in it)"));
  }
}

bool FileLister::nextFromList(ListedFile& file) {
  if (!options_.filesFrom || listEnded_) return false;
  const std::string& list = *options_.filesFrom;
  const bool fromStandardInput = list == "-";
  const std::string subject = fromStandardInput ? "standard input" : list;
  if (!listStarted_) {
    listStarted_ = true;
    if (fromStandardInput) {
#if defined(_WIN32)
      _setmode(_fileno(stdin), _O_BINARY);
#endif
      list_ = stdin;
    } else {
      list_ = openList(list, error_);
    }
    if (list_ == nullptr) {
      listEnded_ = true;
      file = listingFailure(subject, "cannot read the list of files: " + error_);
      return true;
    }
  }
  std::string name;
  const int got = readName(list_, name, lineNumber_, error_);
  if (got == 1) {
    // Standard input is read once: it gave the names.
    if (fromStandardInput && name == "-")
      file = listingFailure(name, "cannot read standard input: it gave the list of files");
    else
      file = {std::move(name), std::nullopt};
    return true;
  }
  listEnded_ = true;
  if (list_ != stdin) std::fclose(list_);
  list_ = nullptr;
  if (got == 0) return false;
  file = listingFailure(subject, "cannot read the list of files: " + error_);
  return true;
}

std::vector<ListedFile> listFiles(const std::vector<std::string>& operands, const FileListOptions& options) {
  FileLister lister(operands, options);
  std::vector<ListedFile> files;
  ListedFile file;
  while (lister.next(file)) files.push_back(std::move(file));
  return files;
}

}  // namespace wavhost
