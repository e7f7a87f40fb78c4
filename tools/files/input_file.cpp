// Checking a named input and taking in standard input.
#include "tools/files/input_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "standin/byte_stream.h"
#include "tools/files/interrupt_cleanup.h"
#include "tools/report/status_words.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "standin/wide_names.h"
#else
#include <unistd.h>
#endif

namespace wavhost {
namespace {

// Commands may read their files on several threads.
std::atomic<bool> standardInputTaken{false};

std::string temporaryFolder() {
#if defined(_WIN32)
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return length == 0 ? std::string() : standin::utf8Name(buffer, length);
#else
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (name.back() != '/') name += '/';
  return name;
#endif
}

unsigned processId() {
#if defined(_WIN32)
  return static_cast<unsigned>(_getpid());
#else
  return static_cast<unsigned>(getpid());
#endif
}

const char* kindWords(FileKind kind) {
  return kind == FileKind::Directory ? "is a folder, not a regular file"
                                     : "is not a regular file (a FIFO, device or socket)";
}

}  // namespace

InputFile::InputFile(std::string name) : name_(std::move(name)) {}

InputFile::~InputFile() {
  if (spillPath_.empty()) return;
#if defined(_WIN32)
  DeleteFileW(standin::wideName(spillPath_).c_str());
#else
  ::unlink(spillPath_.c_str());
#endif
  forgetOnInterrupt(spillPath_);
}

wavread::Status InputFile::open() {
  if (isStandardInput()) {
    if (standardInputTaken.exchange(true)) {
      refusal_ = "standard input can be read only once";
      return standin::kErrFileAccess;
    }
    return readStandardInput() ? wavread::kStatusOk : standin::kErrFileAccess;
  }
  std::string reason;
  facts_ = fileFacts(name_, &reason);
  if (!facts_) {
    refusal_ = reason;
    return standin::kErrFileAccess;
  }
  if (facts_->kind != FileKind::Regular) {
    refusal_ = kindWords(facts_->kind);
    return standin::kErrFileAccess;
  }
  return wavread::kStatusOk;
}

bool InputFile::readStandardInput() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::FILE* copy = createSpill();
  if (copy == nullptr) return false;
  std::vector<std::uint8_t> block(1 << 16);
  bool written = true;
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), stdin);
    if (got == 0) break;
    written = written && std::fwrite(block.data(), 1, got, copy) == got;
  }
  const bool readFailed = std::ferror(stdin) != 0;
  const int readError = errno;
  if (std::fclose(copy) != 0) written = false;
  if (readFailed) {
    refusal_ = std::string("cannot read standard input: ") + std::strerror(readError);
    return false;
  }
  if (!written) {
    refusal_ = "cannot keep standard input in " + spillPath_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A new file of our own in the temporary folder for standard input, registered for
// removal (at the end and on interruption) before it exists.
std::FILE* InputFile::createSpill() {
  const std::string folder = temporaryFolder();
  std::string reason;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        folder + "wavhost-input-" + std::to_string(processId()) + "-" + std::to_string(attempt);
    bool exists = false;
    removeOnInterrupt(name);
    std::FILE* file = createNewFile(name, &reason, &exists, true);
    if (file != nullptr) {
      spillPath_ = name;
      return file;
    }
    forgetOnInterrupt(name);
    if (!exists) break;
  }
  refusal_ = "cannot keep standard input in " + folder + ": " + reason;
  return nullptr;
}

standin::Ref<standin::HostSource> InputFile::source(bool map) const {
  auto source = standin::Ref<standin::FileSource>::adopt(new standin::FileSource(path()));
  source->avoidMapping(!map);
  return standin::Ref<standin::HostSource>(source.get());
}

bool InputFile::shrank() const {
  if (!facts_) return false;
  const std::optional<FileFacts> now = fileFacts(name_);
  return !now || now->size < facts_->size;
}

std::string InputFile::accessReason() const {
  if (!refusal_.empty()) return refusal_;
  if (isStandardInput()) return "the copy of standard input could not be read";
  std::string reason;
  const std::optional<FileFacts> now = fileFacts(name_, &reason);
  if (!now) return reason;
  if (facts_ && now->size < facts_->size)
    return "the file was cut short while it was read (" + std::to_string(facts_->size) + " bytes, now " +
           std::to_string(now->size) + ")";
  // Never opened unless regular: opening a FIFO to ask would wait for a writer.
  if (now->kind != FileKind::Regular) return kindWords(now->kind);
  return readFailureWords(name_).value_or("the file changed while it was read");
}

std::string InputFile::failureWords(wavread::Status status) const {
  std::string words = statusWords(status);
  if (status == standin::kErrFileAccess) words += ": " + accessReason();
  return words;
}

std::string InputFile::failureText(wavread::Status status) const {
  return failureWords(status) + " (" + statusHex(status) + ")";
}

}  // namespace wavhost
