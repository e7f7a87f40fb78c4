// Writing through a temporary file and putting it in place; writing devices and
// standard output in place.
//
// On POSIX every decision rests on descriptors: OUT is walked one name at a time
// (walkPath), each link judged by the rule the kernel applies in sticky,
// world-writable folders (so a link planted there by another user is refused even
// where that protection is switched off), and fstat on what the walk opened says what
// OUT is; a device or FIFO is then opened from that descriptor, never by its name
// again. The target's folder is held open and the temporary file is made, named and
// renamed relative to it, so that a name works however long its folder's path is.
#include "tools/files/output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"
#include "tools/files/path_walk.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "common/wide_names.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

constexpr const char* kIsTheInput = "is the input file itself; give another output";

bool isSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

#if defined(_WIN32)

// The folder part of `path` with its separator ("dir/"), or "" for the current folder.
std::string folderOf(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1]) || (i == 2 && path[1] == ':')) return path.substr(0, i);
  return std::string();
}

#else

std::string temporaryLeaf() { return ".wavhost-" + randomNamePart(); }

#endif

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  abandon();
#if !defined(_WIN32)
  closeFolder();
#endif
}

Failure OutputFile::fail(const std::string& what) {
  if (!failure_) failure_ = failure(path_, what);
  return *failure_;
}

Outcome OutputFile::check(const std::string& path) {
  if (path == "-") return {};
  const Expected<FileFacts> facts = fileFacts(path);
  if ((facts && facts->kind == FileKind::Directory) || (!path.empty() && isSeparator(path.back())))
    return failure(path, "is a folder, not a file");
  return {};
}

#if defined(_WIN32)

namespace {

// Sets or clears the mark that has the system delete the file when its last handle
// closes. Where it cannot be set, the file is removed the usual way on failure.
bool markForDeletion(int descriptor, bool deletion) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deletion ? TRUE : FALSE;
  return SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), FileDispositionInfo,
                                    &disposition, sizeof(disposition)) != 0;
}

// The index of the handle's file on its volume, where the system gives it without the
// rest of GetFileInformationByHandle's answer.
std::optional<std::uint64_t> fileIndex(HANDLE file) {
  FILE_ID_INFO id{};
  if (!GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof(id))) return std::nullopt;
  std::uint64_t low = 0, high = 0;
  for (int i = 7; i >= 0; --i) {
    low = (low << 8) | id.FileId.Identifier[i];
    high = (high << 8) | id.FileId.Identifier[i + 8];
  }
  if (high != 0 || low == 0) return std::nullopt;
  return low;
}

// Whether the system told which file these facts are of (its volume and index).
bool identified(const FileFacts& facts) { return facts.device != 0 || facts.inode != 0; }

// The path the system gives for what `name` opens, links and reparse points followed
// ("\\?\C:\dir\file"), or "" when it gives none.
std::wstring finalPath(const std::wstring& name) {
  HANDLE opened = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(opened, path.data(), static_cast<DWORD>(path.size()), 0);
  const DWORD type = GetFileType(opened);
  CloseHandle(opened);
  if (length == 0 || length >= path.size() || type != FILE_TYPE_DISK) return std::wstring();
  path.resize(length);
  return path;
}

// Whether the existing `name` is a plain regular file that a rename may replace: what
// it opens is the entry of that name in its folder, not a file a link or reparse point
// leads to (a link under Wine looks like a regular file in every other way, and
// renaming over it puts a file where the link was: Z:\dev\stderr), nor a device.
bool plainRegularFile(const std::string& name) {
  const std::wstring file = finalPath(common::wideName(name));
  std::string folder = folderOf(name);
  std::wstring expected = finalPath(common::wideName(folder.empty() ? std::string(".") : folder));
  if (file.empty() || expected.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += common::wideName(name.substr(folder.size()));
  return CompareStringOrdinal(file.c_str(), static_cast<int>(file.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

Outcome OutputFile::open(const std::optional<FileFacts>& input) {
  if (path_ == "-") {
    // A pipe or a console is never the input. Anything else must be told apart from
    // it: an inherited handle whose file the system does not name (as under Wine) may
    // be the input itself (`1<>in.wav`, `>> in.wav`).
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = out == nullptr || out == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(out);
    if (input && type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR) {
      const Expected<FileFacts> facts = standardOutputFacts();
      if (facts && identified(*facts) && identified(*input)) {
        if (sameFile(*facts, *input)) return fail(kIsTheInput);
      } else {
        // The file's index alone (Wine gives it, with no volume): another index is
        // another file; the same one is taken as the input, on whatever volume.
        const std::optional<std::uint64_t> index = fileIndex(out);
        if (!index || !identified(*input))
          return fail("cannot tell whether standard output is the input file; give -o OUT, or a pipe");
        if (*index == input->inode) return fail(kIsTheInput);
      }
    }
    _setmode(_fileno(stdout), _O_BINARY);
    file_ = stdout;
    return {};
  }
  const Expected<FileFacts> existing = fileFacts(path_);
  if (existing && existing->kind == FileKind::Directory) return fail("is a folder, not a file");
  if (existing && input && sameFile(*existing, *input)) return fail(kIsTheInput);
  if (existing && existing->kind == FileKind::Regular) {
    // Only a plain regular file is renamed over: never a link or reparse point (whose
    // replacement would put a file where the link was), a device, or a node of the
    // host system seen through a drive (Z:\dev\stdout) that cannot be told apart.
    if (!plainRegularFile(path_)) return fail("is a link, device or other special file, not a plain file; not replaced");
    if (input && (!identified(*existing) || !identified(*input)))
      return fail("cannot tell whether it is the input file; not replaced");
  }
  if (existing && existing->kind == FileKind::Other) {
    // A device (NUL, CON): written where it is.
    file_ = openFile(path_, "wb");
    if (file_ == nullptr) return fail(std::string("cannot open the output: ") + std::strerror(errno));
    inPlace_ = true;
    return {};
  }
  target_ = path_;
  return openTemporary();
}

Outcome OutputFile::openTemporary() {
  const Expected<PrivateFile> made = createPrivateFile(folderOf(target_), ".wavhost-");
  if (!made) return fail("cannot create the output: " + made.failure().words);
  temporaryName_ = made->name;
  created_ = true;
  // Marked for deletion while it is written, so that a process ended by force leaves
  // nothing (the system removes it as its handle closes); commit() takes the mark
  // back before the rename.
  marked_ = markForDeletion(made->descriptor, true);
  file_ = _fdopen(made->descriptor, "wb");
  if (file_ == nullptr) {
    const Failure failed = fail(std::string("cannot create the output: ") + std::strerror(errno));
    _close(made->descriptor);
    abandon();
    return failed;
  }
  return {};
}

#else

Outcome OutputFile::open(const std::optional<FileFacts>& input) {
  if (path_ == "-") {
    const Expected<FileFacts> out = standardOutputFacts();
    if (input && out && sameFile(*out, *input)) return fail(kIsTheInput);
    file_ = stdout;
    return {};
  }
  WalkedPath walked;
  WalkStop stop;
  if (!walkPath(path_, true, walked, stop, LinkRule::Writing)) {
    // A folder that is not there: the new file cannot be made.
    if (!stop.refusal.empty()) return fail(stop.refusal);
    return fail((stop.error == ENOENT ? "cannot create the output: " : "cannot open the output: ") + stop.words());
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  finalMode_ = 0666 & ~mask;
  if (walked.object) {
    const struct stat& opened = walked.facts;
    if (S_ISDIR(opened.st_mode)) return fail("is a folder, not a file");
    if (input && sameFile(statFacts(opened), *input)) return fail(kIsTheInput);
    // Another user's entry in a folder others may write to is not ours to write or
    // replace: they may swap it, or have made it to catch what we write.
    const FolderWriters writers = lastFolderWriters(walked);
    const bool theirs = plantedByAnother(opened, walked.folderFacts, writers);
    if (!S_ISREG(opened.st_mode)) {
      if (theirs)
        return fail(std::string("is another user's FIFO or device in ") + sharedFolderWords(writers) + "; not written");
      return openInPlace(walked);
    }
    // A descriptor's own regular file (/dev/stdout, /dev/fd/N) has no name to be
    // replaced under: standard output is written as "-" is, any other is refused.
    if (walked.nameless) return openInPlace(walked);
    if (theirs) return fail(std::string("is another user's file in ") + sharedFolderWords(writers) + "; not replaced");
    // Only the permission bits carry over: never setuid, setgid or sticky.
    finalMode_ = opened.st_mode & 0777;
    keepOwner_ = ::geteuid() == 0;
    owner_ = opened.st_uid;
    group_ = opened.st_gid;
  }
  // A regular file to replace, or a new one: its folder, held open from here on.
  folder_ = walked.folder.release();
  leaf_ = walked.leaf;
  return openTemporary();
}

// A device, FIFO or socket, opened from what the walk found, never by its name again.
// Standard output itself (also a regular file reached as /dev/stdout) is written as
// standard output.
Outcome OutputFile::openInPlace(const WalkedPath& walked) {
  const Expected<FileFacts> ours = standardOutputFacts();
  if (ours && sameFile(statFacts(walked.facts), *ours)) {
    standardOutput_ = true;
    file_ = stdout;
    return {};
  }
  if (S_ISREG(walked.facts.st_mode))
    return fail("cannot open the output: it has no name in a folder to be replaced under");
  const int fd = reopen(walked, O_WRONLY | O_NOCTTY);
  if (fd < 0) {
    return fail(errno == ESTALE ? std::string("cannot open the output: it changed while it was opened")
                                : "cannot open the output: " + lastErrorWords());
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const Failure failed = fail("cannot open the output: " + lastErrorWords());
    ::close(fd);
    return failed;
  }
  inPlace_ = true;
  return {};
}

Outcome OutputFile::openTemporary() {
  int fd = -1;
  std::string reason;
#if defined(O_TMPFILE)
  // Unnamed until commit() links it in: an end by SIGKILL leaves nothing. Linking an
  // unnamed file takes /proc (or, for root, AT_EMPTY_PATH).
  if (::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0) {
    fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed_ = fd >= 0;
  }
#endif
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    const std::string name = temporaryLeaf();
    // Registered first: an interruption between the creation and the registration
    // would leave the file.
    removeOnInterrupt(folder_, name);
    fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temporaryName_ = name;
      created_ = true;
      break;
    }
    reason = lastErrorWords();
    forgetOnInterrupt(folder_, name);
    if (errno != EEXIST) break;
  }
  if (fd < 0) return fail("cannot create the output: " + reason);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const Failure failed = fail("cannot create the output: " + lastErrorWords());
    ::close(fd);
    abandon();
    return failed;
  }
  return {};
}

// Gives the unnamed temporary file a random name in the folder.
bool OutputFile::nameTemporary(std::string* reason) {
  const int fd = ::fileno(file_);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryLeaf();
    removeOnInterrupt(folder_, name);
    int linked = -1;
#if defined(AT_EMPTY_PATH)
    linked = ::linkat(fd, "", folder_, name.c_str(), AT_EMPTY_PATH);
#endif
    if (linked != 0 && errno != EEXIST) linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked == 0) {
      temporaryName_ = name;
      created_ = true;
      return true;
    }
    *reason = lastErrorWords();
    forgetOnInterrupt(folder_, name);
    if (errno != EEXIST) break;
  }
  return false;
}

void OutputFile::closeFolder() {
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

#endif

Outcome OutputFile::write(const void* bytes, std::size_t count) {
  if (failure_) return *failure_;
  if (file_ == nullptr || count == 0) return {};
  if (std::fwrite(bytes, 1, count, file_) != count)
    return fail(std::string("cannot write the output: ") + std::strerror(errno));
  written_ += count;
  return {};
}

Outcome OutputFile::commit() {
  if (file_ == nullptr) return fail("the output was not opened");
  if (std::fflush(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  if (file_ == stdout) {
    file_ = nullptr;
    return outcome();
  }
  if (inPlace_) {
    if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
    file_ = nullptr;
    return outcome();
  }
  if (failure_) {
    abandon();
    return *failure_;
  }
  std::string reason;
#if defined(_WIN32)
  if (marked_ && !markForDeletion(_fileno(file_), false))
    fail("cannot keep the output: " + common::systemErrorWords(GetLastError()));
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  // rename() on Windows refuses an existing target; MoveFileEx replaces it.
  if (!failure_ && !MoveFileExW(common::wideName(temporaryName_).c_str(), common::wideName(target_).c_str(),
                                MOVEFILE_REPLACE_EXISTING))
    fail("cannot replace the output: " + common::systemErrorWords(GetLastError()));
  if (failure_) {
    abandon();
    return *failure_;
  }
  forgetOnInterrupt(temporaryName_);
  created_ = false;
#else
  const int fd = ::fileno(file_);
  // For root the replaced file's owner carries over where it can; a file that cannot
  // be given away stays root's.
  if (keepOwner_ && ::fchown(fd, owner_, group_) != 0) keepOwner_ = false;
  if (unnamed_ && !nameTemporary(&reason)) fail("cannot create the output: " + reason);
  if (!failure_ && ::renameat(folder_, temporaryName_.c_str(), folder_, leaf_.c_str()) != 0)
    fail("cannot replace the output: " + lastErrorWords());
  if (failure_) {
    abandon();
    return *failure_;
  }
  forgetOnInterrupt(folder_, temporaryName_);
  created_ = false;
  // The final mode only now that the file has its final name: under its temporary
  // name it was its owner's alone.
  if (::fchmod(fd, finalMode_) != 0) fail("cannot set the output's permission bits: " + lastErrorWords());
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  closeFolder();
#endif
  return outcome();
}

Outcome OutputFile::outcome() const {
  if (failure_) return *failure_;
  return {};
}

void OutputFile::abandon() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  file_ = nullptr;
  if (created_) {
#if defined(_WIN32)
    DeleteFileW(common::wideName(temporaryName_).c_str());
    forgetOnInterrupt(temporaryName_);
#else
    ::unlinkat(folder_, temporaryName_.c_str(), 0);
    forgetOnInterrupt(folder_, temporaryName_);
#endif
    created_ = false;
  }
}

}  // namespace wavhost
