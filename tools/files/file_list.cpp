// Folders read with std::filesystem (through the wide API on Windows, names kept as
// UTF-8), lists read whole.
#include "tools/files/file_list.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "tools/files/native_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include "standin/wide_names.h"
#endif

namespace wavhost {
namespace {

namespace fs = std::filesystem;

// Builds one ordered list out of operands, folders and a list of names. listFiles takes the
// operands in turn, gives each folder to a FolderWalk and passes other names on as they are;
// addList then appends the names of the list. Failures go into the same vector as the files, so a
// folder that cannot be read keeps its place in the order and does not stop the rest.
fs::path nativePath(const std::string& name) {
#if defined(_WIN32)
  return fs::path(standin::wideName(name));
#else
  return fs::path(name);
#endif
}

std::string nameOf(const fs::path& path) {
#if defined(_WIN32)
  return standin::utf8Name(path.native());
#else
  return path.native();
#endif
}

bool endsWithSeparator(const std::string& name) {
  if (name.empty()) return false;
#if defined(_WIN32)
  if (name.back() == '\\') return true;
#endif
  return name.back() == '/';
}

ListedFile listingFailure(const std::string& name, const std::string& words) { return {name, failure(name, words)}; }

// One walk serves one operand: seen_ is shared by the whole recursion below that folder and starts
// empty for the next operand.
class FolderWalk {
 public:
  FolderWalk(std::vector<ListedFile>& files, bool recursive) : files_(files), recursive_(recursive) {}

  // The .wav files of `folder` in order of their names, and with `recursive` those
  // of its folders in their places; false when it holds none.
  bool add(const std::string& folder) {
    // Device and inode tell a folder whatever its name. When both are 0, or the facts cannot be
    // had, the check is skipped and the folder is read.
    const Expected<FileFacts> facts = fileFacts(folder);
    // The same folder again (reached through another name): its files are listed once.
    if (facts && (facts->device != 0 || facts->inode != 0) && !seen_.insert({facts->device, facts->inode}).second)
      return false;
    std::error_code error;
    fs::directory_iterator entries(nativePath(folder), error);
    if (error) {
      files_.push_back(listingFailure(folder, "cannot read the folder: " + error.message()));
      // True although no file was found: the failure is already listed, so listFiles must not add
      // that the folder has no .wav files.
      return true;
    }
    struct Entry {
      std::string name;
      bool folder;
    };
    std::vector<Entry> found;
    for (const fs::directory_entry& entry : entries) {
      const std::string name = nameOf(entry.path().filename());
      // An entry whose kind cannot be told answers false to the questions below and is left out.
      std::error_code kindError;
      // A link to a folder is not followed: a link may lead anywhere, back up included.
      if (entry.is_symlink(kindError)) {
        // is_regular_file looks at the link's target, so a link to a file is kept and a dangling
        // one is dropped.
        if (entry.is_regular_file(kindError) && hasWavExtension(name)) found.push_back({name, false});
        continue;
      }
      if (entry.is_directory(kindError)) {
        if (recursive_) found.push_back({name, true});
      } else if (entry.is_regular_file(kindError) && hasWavExtension(name)) {
        found.push_back({name, false});
      }
    }
    // The system gives entries in no set order. Names compare byte by byte, files and folders
    // together, so "10.wav" comes before "2.wav" and "B.wav" before "a.wav".
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // "sounds" and "sounds/" both give "sounds/a.wav".
    const std::string prefix = endsWithSeparator(folder) ? folder : folder + "/";
    bool any = false;
    for (const Entry& entry : found) {
      if (entry.folder) {
        // add stands first so that it runs for each folder; with `any` first, the folders after
        // the first find would be skipped.
        any = add(prefix + entry.name) || any;
      } else {
        files_.push_back({prefix + entry.name, std::nullopt});
        any = true;
      }
    }
    return any;
  }

 private:
  // The caller's vector, appended to directly; it must outlive the walk.
  std::vector<ListedFile>& files_;
  bool recursive_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

bool readAll(std::FILE* file, std::string& text) {
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof(block), file);
    text.append(block, got);
    // A short read means the end or an error, and ferror tells which.
    if (got < sizeof(block)) return std::ferror(file) == 0;
  }
}

void addList(std::vector<ListedFile>& files, const std::string& list) {
  std::string text;
  const bool fromStandardInput = list == "-";
  if (fromStandardInput) {
#if defined(_WIN32)
    // In text mode the C runtime would change line ends and stop at a Ctrl-Z byte.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    if (!readAll(stdin, text)) {
      files.push_back(listingFailure("standard input", "cannot read the list of files: " + lastErrorWords()));
      return;
    }
  } else {
    // A pipe is a list too (--files-from <(find ...)), as a file is; a folder is not.
    const Expected<FileFacts> facts = fileFacts(list);
    if (!facts || facts->kind == FileKind::Directory) {
      files.push_back(listingFailure(list, "cannot read the list of files: " +
                                               (facts ? std::string("is a folder") : facts.failure().words)));
      return;
    }
    std::FILE* file = openFile(list, "rb");
    if (file == nullptr) {
      files.push_back(listingFailure(list, "cannot read the list of files: " + lastErrorWords()));
      return;
    }
    const bool read = readAll(file, text);
    std::fclose(file);
    if (!read) {
      files.push_back(listingFailure(list, "cannot read the list of files: " + lastErrorWords()));
      return;
    }
  }
  for (const std::string& name : namesFromLines(text)) {
    // Standard input is read once: it gave the names.
    if (fromStandardInput && name == "-")
      files.push_back(listingFailure(name, "cannot read standard input: it gave the list of files"));
    else
      files.push_back({name, std::nullopt});
  }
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

std::vector<ListedFile> listFiles(const std::vector<std::string>& operands, const FileListOptions& options) {
  std::vector<ListedFile> files;
  for (const std::string& operand : operands) {
    // "-" stands for standard input and is not looked up. A name without facts is passed on as a
    // file, so its failure is left to whoever opens it.
    const bool folder = operand != "-" && [&] {
      const Expected<FileFacts> facts = fileFacts(operand);
      return facts && facts->kind == FileKind::Directory;
    }();
    if (folder) {
      FolderWalk walk(files, options.recursive);
      // False means that the walk listed nothing, so this entry makes sure that a folder operand
      // leaves at least one.
      if (!walk.add(operand))
        files.push_back(listingFailure(operand, options.recursive ? "no .wav files in the folder or below it"
                                                                  : "no .wav files in the folder (-r reads the folders in it)"));
    } else {
      files.push_back({operand, std::nullopt});
    }
  }
  // Names from the list are not looked up here: a folder among them stays a plain name and is not
  // walked.
  if (options.filesFrom) addList(files, *options.filesFrom);
  return files;
}

}  // namespace wavhost
