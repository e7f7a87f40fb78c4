// Writing through a temporary file and renaming it into place; writing devices and
// standard output in place.
#include "tools/files/output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "standin/wide_names.h"
#else
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

unsigned processId() {
#if defined(_WIN32)
  return static_cast<unsigned>(_getpid());
#else
  return static_cast<unsigned>(getpid());
#endif
}

bool isSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The folder part of `path` with its separator ("dir/"), or "" for the current folder.
std::string folderOf(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1]) || (i == 2 && path[1] == ':')) return path.substr(0, i);
  return std::string();
}

// The file that `path` leads to when it is a symbolic link (also one that leads
// nowhere yet), else `path`.
std::string followLinks(const std::string& path) {
#if defined(_WIN32)
  return path;
#else
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    char link[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), link, sizeof(link));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(link)) return target;
    const std::string leadsTo(link, static_cast<std::size_t>(length));
    target = leadsTo[0] == '/' ? leadsTo : folderOf(target) + leadsTo;
  }
  return target;
#endif
}

// Replaces `target` by `source`; on failure returns the system's reason.
bool replaceFile(const std::string& source, const std::string& target, std::string* reason) {
#if defined(_WIN32)
  // rename() on Windows refuses an existing target; MoveFileEx replaces it.
  if (MoveFileExW(standin::wideName(source).c_str(), standin::wideName(target).c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  *reason = standin::systemErrorWords(GetLastError());
  return false;
#else
  if (std::rename(source.c_str(), target.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
#endif
}

void removeFile(const std::string& name) {
#if defined(_WIN32)
  DeleteFileW(standin::wideName(name).c_str());
#else
  ::unlink(name.c_str());
#endif
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

std::optional<std::string> OutputFile::refusal(const std::string& path) {
  if (path == "-") return std::nullopt;
  const std::optional<FileFacts> facts = fileFacts(path);
  if ((facts && facts->kind == FileKind::Directory) || (!path.empty() && isSeparator(path.back())))
    return std::string("is a folder, not a file");
  return std::nullopt;
}

bool OutputFile::open() {
  if (toStandardOutput()) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    file_ = stdout;
    return true;
  }
  // The system follows the links itself here, also those that name no path, as
  // /dev/stdout does when it leads to a pipe.
  const std::optional<FileFacts> existing = fileFacts(path_);
  if (existing && existing->kind == FileKind::Other) {
    // A device, FIFO or socket: written where it is.
#if defined(_WIN32)
    file_ = openFile(path_, "wb");
#else
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file_ == nullptr && fd >= 0) ::close(fd);
#endif
    if (file_ == nullptr) {
      fail(std::string("cannot open the output: ") + std::strerror(errno));
      return false;
    }
    return true;
  }
  target_ = followLinks(path_);
  if (!openTemporary()) return false;
#if !defined(_WIN32)
  // The replaced file's permission bits (and, for root, its owner) carry over.
  if (existing) {
    const int fd = ::fileno(file_);
    if (::geteuid() == 0) (void)::fchown(fd, existing->owner, existing->group);
    (void)::fchmod(fd, existing->mode);
  }
#endif
  return true;
}

bool OutputFile::openTemporary() {
  const std::string folder = folderOf(target_);
  std::string reason;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + ".wavhost-" + std::to_string(processId()) + "-" + std::to_string(counter++);
    bool exists = false;
    // Registered first: an interruption between the creation and the registration
    // would leave the file.
    removeOnInterrupt(name);
    file_ = createNewFile(name, &reason, &exists);
    if (file_ != nullptr) {
      temporaryPath_ = name;
      created_ = true;
      return true;
    }
    forgetOnInterrupt(name);
    if (!exists) break;
  }
  fail("cannot create the output: " + reason);
  return false;
}

void OutputFile::write(const void* bytes, std::size_t count) {
  if (file_ == nullptr || failed() || count == 0) return;
  if (std::fwrite(bytes, 1, count, file_) != count) {
    fail(std::string("cannot write the output: ") + std::strerror(errno));
    return;
  }
  written_ += count;
}

bool OutputFile::commit() {
  if (file_ == nullptr) {
    fail("the output was not opened");
    return false;
  }
  if (std::fflush(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  if (toStandardOutput()) {
    file_ = nullptr;
    return !failed();
  }
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  if (temporaryPath_.empty()) return !failed();
  std::string reason;
  if (!failed() && !replaceFile(temporaryPath_, target_, &reason)) fail("cannot replace the output: " + reason);
  if (failed()) {
    abandon();
    return false;
  }
  forgetOnInterrupt(temporaryPath_);
  created_ = false;
  return true;
}

void OutputFile::abandon() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  file_ = nullptr;
  if (created_) {
    removeFile(temporaryPath_);
    forgetOnInterrupt(temporaryPath_);
    created_ = false;
  }
}

}  // namespace wavhost
