// Writing through a temporary file and renaming it into place.
#include "tools/output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace wavhost {
namespace {

// Writes the output under a temporary name and moves it over the target only when writing,
// flushing and closing have all succeeded. The calls go open, write as often as needed, then
// commit; the first error is kept, makes later writes do nothing and turns commit into a failure.
// The destructor calls abandon, which removes the temporary file unless commit has succeeded. The
// process number in the temporary name keeps processes running side by side from sharing one.
unsigned processId() {
#if defined(_WIN32)
  return static_cast<unsigned>(_getpid());
#else
  return static_cast<unsigned>(getpid());
#endif
}

// Replaces `target` by `source`; on failure returns the system's reason.
bool replaceFile(const std::string& source, const std::string& target, std::string* reason) {
#if defined(_WIN32)
  // rename() on Windows refuses an existing target; MoveFileEx replaces it.
  if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD code = GetLastError();
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof(text), nullptr);
  // A length of 0 means that the system gave no text, and the number of the error is reported
  // instead. Otherwise the final full stop and line break are cut, so that the words can end a
  // longer message.
  std::string words(text, length);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
    words.pop_back();
  *reason = words.empty() ? "system error " + std::to_string(code) : words;
  return false;
#else
  if (std::rename(source.c_str(), target.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
#endif
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporaryPath_(path_ + ".part-" + std::to_string(processId())) {}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

bool OutputFile::open() {
  file_ = std::fopen(temporaryPath_.c_str(), "wb");
  if (file_ == nullptr) {
    fail(std::string("cannot create the output: ") + std::strerror(errno));
    return false;
  }
  created_ = true;
  return true;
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
  // Closing must happen even after a failed flush, to release the stream; fail() then still keeps
  // the flush's reason.
  if (std::fclose(file_) != 0) fail(std::string("cannot write the output: ") + std::strerror(errno));
  file_ = nullptr;
  std::string reason;
  if (!failed() && !replaceFile(temporaryPath_, path_, &reason)) fail("cannot replace the output: " + reason);
  if (failed()) {
    abandon();
    return false;
  }
  created_ = false;
  return true;
}

void OutputFile::abandon() {
  // The stream is closed first because Windows does not remove a file that is open this way. Both
  // members are reset, so a second call does nothing.
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (created_) {
    std::remove(temporaryPath_.c_str());
    created_ = false;
  }
}

}  // namespace wavhost
