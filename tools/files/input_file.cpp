// Checking a named input and taking in standard input.
#include "tools/files/input_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/files/interrupt_cleanup.h"
#include "tools/report/status_words.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "common/wide_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

// More is not kept of standard input: the module's positions reach 4 GiB - 1.
constexpr std::uint64_t kLongestInput = 4ull << 30;

// Commands may read their files on several threads.
std::atomic<bool> standardInputTaken{false};

}  // namespace

InputFile::InputFile(std::string name) : name_(std::move(name)) {}

InputFile::~InputFile() {
  if (spillPath_.empty()) return;
#if defined(_WIN32)
  DeleteFileW(common::wideName(spillPath_).c_str());
#else
  ::unlink(spillPath_.c_str());
#endif
  forgetOnInterrupt(spillPath_);
}

Outcome InputFile::open() {
  if (isStandardInput()) {
    if (standardInputTaken.exchange(true))
      refusal_ = "standard input can be read only once";
    else if (readStandardInput())
      return {};
    return failureFor(wavread::kErrFileAccess);
  }
  if (const Outcome opened = file_.open(name_); !opened) {
    refusal_ = opened.failure().words;
    return failureFor(wavread::kErrFileAccess);
  }
  facts_ = file_.openedFacts();
  return {};
}

bool InputFile::readStandardInput() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const int spill = createSpill();
  if (spill < 0) return false;
  return keepSpill(spill);
}

// Copies standard input into the spill `spill` (a descriptor on POSIX, a C runtime
// descriptor on Windows), stopping at the first failed write and at kLongestInput.
bool InputFile::keepSpill(int spill) {
  std::vector<std::uint8_t> block(1 << 16);
  std::uint64_t kept = 0;
  std::string writeError;
  bool tooLong = false;
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), stdin);
    if (got == 0) break;
    if (got > kLongestInput - kept) {
      tooLong = true;
      break;
    }
    std::size_t done = 0;
    while (done < got) {
#if defined(_WIN32)
      const int wrote = _write(spill, block.data() + done, static_cast<unsigned>(got - done));
#else
      const ssize_t wrote = ::write(spill, block.data() + done, got - done);
      if (wrote < 0 && errno == EINTR) continue;
#endif
      if (wrote <= 0) {
        writeError = wrote == 0 ? std::string(std::strerror(ENOSPC)) : std::strerror(errno);
        break;
      }
      done += static_cast<std::size_t>(wrote);
    }
    if (!writeError.empty()) break;
    kept += got;
  }
  const bool readFailed = std::ferror(stdin) != 0;
  const int readError = errno;
  const std::string where = spillPath_.empty() ? temporaryFolder() : spillPath_;
#if defined(_WIN32)
  // Read back through a handle of its own from here on, like any named file: a second
  // handle to the same open file, which the system removes when the last one closes
  // (it was made delete-on-close, so a name for it cannot be opened again).
  HANDLE file = nullptr;
  if (writeError.empty() && !tooLong && !readFailed &&
      !DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(spill)), GetCurrentProcess(), &file,
                       0, FALSE, DUPLICATE_SAME_ACCESS))
    writeError = common::systemErrorWords(GetLastError());
  if (_close(spill) != 0 && writeError.empty()) writeError = std::strerror(errno);
  if (file != nullptr) {
    if (writeError.empty())
      file_.adopt(reinterpret_cast<std::intptr_t>(file));
    else
      CloseHandle(file);
  }
#else
  if (writeError.empty() && !tooLong && !readFailed) {
    file_.adopt(spill);
  } else {
    ::close(spill);
  }
#endif
  if (tooLong) {
    refusal_ = "standard input is longer than 4 GiB, more than wavhost keeps of it";
    return false;
  }
  if (readFailed && writeError.empty()) {
    refusal_ = std::string("cannot read standard input: ") + std::strerror(readError);
    return false;
  }
  if (!writeError.empty()) {
    refusal_ = "cannot keep standard input in " + where + ": " + writeError;
    return false;
  }
  return true;
}

// A new file of our own in the temporary folder for standard input: unnamed where the
// system allows; else with a random name, registered for removal (at the end and on
// interruption) before it exists, and on POSIX removed at once, being read only
// through its descriptor.
int InputFile::createSpill() {
  const std::string folder = temporaryFolder();
#if !defined(_WIN32) && defined(O_TMPFILE)
  {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
#endif
  const Expected<PrivateFile> made = createPrivateFile(folder, "wavhost-input-", true);
  if (!made) {
    refusal_ = "cannot keep standard input in " + folder + ": " + made.failure().words;
    return -1;
  }
#if defined(_WIN32)
  spillPath_ = made->name;
#else
  ::unlink(made->name.c_str());
  forgetOnInterrupt(made->name);
#endif
  return made->descriptor;
}

std::optional<std::uint64_t> InputFile::size() const {
  const Expected<FileFacts> now = file_.facts();
  if (!now) return std::nullopt;
  return now->size;
}

bool InputFile::shrank() const {
  if (!facts_) return false;
  const std::optional<std::uint64_t> now = size();
  return !now || *now < facts_->size;
}

std::string InputFile::accessReason() const {
  if (!refusal_.empty()) return refusal_;
  if (!file_.isOpen()) return "the file could not be opened";
  const Expected<FileFacts> now = file_.facts();
  if (!now) return now.failure().words;
  if (facts_ && now->size < facts_->size)
    return "the file was cut short while it was read (" + std::to_string(facts_->size) + " bytes, now " +
           std::to_string(now->size) + ")";
  if (isStandardInput()) return "the copy of standard input could not be read";
  errno = 0;
  std::uint8_t first = 0;
  if (now->size != 0 && file_.readAt(0, &first, 1) == 0 && errno != 0) return lastErrorWords();
  return "the file changed while it was read";
}

Failure InputFile::failureFor(wavread::Status status) const {
  Failure failed = statusFailure(name_, status);
  if (status == wavread::kErrFileAccess) failed.words += ": " + accessReason();
  return failed;
}

}  // namespace wavhost
