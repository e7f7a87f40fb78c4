// The duplicate is made once here and again by each stream, so that a stream closes
// only its own.
#include "standin/opened_file_source.h"

#include <utility>

#include "standin/file_stream.h"
#include "standin/standin_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace standin {

// Holds its own duplicate of an already opened file and makes streams from it, so the caller may
// close the original. When duplication fails, opened_ stays -1: valid() then answers false,
// openStream refuses and the destructor closes nothing.
OpenedFileSource::OpenedFileSource(std::intptr_t opened, std::string name) : name_(std::move(name)) {
#if defined(_WIN32)
  HANDLE copy = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(opened), GetCurrentProcess(), &copy, 0, FALSE,
                      DUPLICATE_SAME_ACCESS))
    opened_ = reinterpret_cast<std::intptr_t>(copy);
#else
  // Takes the lowest free descriptor, which is closed on exec; it shares the file offset with the
  // original.
  const int copy = ::fcntl(static_cast<int>(opened), F_DUPFD_CLOEXEC, 0);
  if (copy >= 0) opened_ = copy;
#endif
}

OpenedFileSource::~OpenedFileSource() {
  if (opened_ == -1) return;
#if defined(_WIN32)
  CloseHandle(reinterpret_cast<HANDLE>(opened_));
#else
  ::close(static_cast<int>(opened_));
#endif
}

Status OpenedFileSource::openStream(StandinHost& host, wavread::IHostStream** stream) {
  if (opened_ == -1) return kErrFileAccess;
  auto* fileStream = new FileStream(host.watch(), name_, opened_);
  // Passed on per stream, so a later change of the setting reaches only streams made afterwards.
  fileStream->avoidMapping(avoidMapping_);
  *stream = fileStream;
  return wavread::kStatusOk;
}

}  // namespace standin
