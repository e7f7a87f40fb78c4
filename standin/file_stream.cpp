// The file stream on POSIX (open, mmap, pread) and on Windows (CreateFile,
// CreateFileMapping with MapViewOfFile, ReadFile).
#include "standin/file_stream.h"

#include <cstring>

#include "standin/guarded_map_copy.h"
#include "standin/wide_names.h"
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace standin {
namespace {

#if defined(_WIN32)
// The whole file is mapped, so a copy of any size comes from the map.
constexpr std::uint32_t kLargestMapCopy = 0xFFFFFFFFu;
#else
// Larger copies use pread, which costs no page faults.
constexpr std::uint32_t kLargestMapCopy = (256u << 10) - 1;
#endif

}  // namespace

FileStream::FileStream(FaultPlan& faults, CallLog& log, std::string path)
    : ByteStream(faults, log), path_(std::move(path)) {}

FileStream::FileStream(FaultPlan& faults, CallLog& log, std::string name, std::intptr_t opened)
    : ByteStream(faults, log), path_(std::move(name)), opened_(opened) {}

FileStream::~FileStream() {
#if defined(_WIN32)
  if (file_ != nullptr) closeBytes();
#else
  if (fd_ >= 0) closeBytes();
#endif
}

#if defined(_WIN32)

Status FileStream::openBytesForReading() {
  HANDLE file = INVALID_HANDLE_VALUE;
  if (opened_ != -1) {
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(opened_), GetCurrentProcess(), &file, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return kErrFileAccess;
  } else {
    file = CreateFileW(wideName(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return kErrFileAccess;
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return kErrFileAccess;
  }
  file_ = file;
  const std::uint64_t bytes = static_cast<std::uint64_t>(size.QuadPart);
  shown_ = static_cast<std::uint32_t>(bytes < kLargestShownSize ? bytes : kLargestShownSize);
  // An empty file cannot be mapped; it has nothing to read either.
  if (shown_ == 0 || avoidMapping_) return wavread::kStatusOk;
  prepareGuardedMapCopies();
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return wavread::kStatusOk;  // positioned reads instead
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, shown_);
  if (view == nullptr) {
    CloseHandle(mapping);
    return wavread::kStatusOk;
  }
  mapping_ = mapping;
  map_ = static_cast<const std::uint8_t*>(view);
  setDirectBytes({map_, kLargestMapCopy, true});
  return wavread::kStatusOk;
}

Status FileStream::openBytesForWriting() {
  if (opened_ != -1) return kErrFileAccess;  // opened for reading only
  HANDLE file = CreateFileW(wideName(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kErrFileAccess;
  file_ = file;
  shown_ = 0;
  return wavread::kStatusOk;
}

void FileStream::closeBytes() {
  // A lost map was replaced by memory of our own (see guarded_map_copy.cpp).
  if (map_ != nullptr && mapLost_) VirtualFree(const_cast<std::uint8_t*>(map_), 0, MEM_RELEASE);
  if (map_ != nullptr && !mapLost_) UnmapViewOfFile(map_);
  if (mapping_ != nullptr) CloseHandle(mapping_);
  if (file_ != nullptr) CloseHandle(file_);
  map_ = nullptr;
  mapLost_ = false;
  mapping_ = nullptr;
  file_ = nullptr;
  shown_ = 0;
}

Status FileStream::flushBytes() {
  return FlushFileBuffers(file_) ? wavread::kStatusOk : kErrFileAccess;
}

// Copies from the map are made by the stream's read through its direct bytes; what
// comes here (everything once the file was cut short under the map) is read from the
// file itself.
std::uint32_t FileStream::copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) {
  std::uint32_t copied = 0;
  while (copied < count) {
    const std::uint64_t offset = static_cast<std::uint64_t>(position) + copied;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file_, static_cast<std::uint8_t*>(buffer) + copied, count - copied, &got, &at) ||
        got == 0)
      break;
    copied += got;
  }
  return copied;
}

#else

Status FileStream::openBytesForReading() {
  // Not blocking: opening a FIFO would wait for a writer before the type check below.
  const int fd = opened_ != -1 ? ::fcntl(static_cast<int>(opened_), F_DUPFD_CLOEXEC, 0)
                                : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kErrFileAccess;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kErrFileAccess;
  }
  fd_ = fd;
  const std::uint64_t bytes = static_cast<std::uint64_t>(info.st_size);
  shown_ = static_cast<std::uint32_t>(bytes < kLargestShownSize ? bytes : kLargestShownSize);
  // An empty file cannot be mapped; it has nothing to read either.
  if (shown_ == 0 || avoidMapping_) return wavread::kStatusOk;
  prepareGuardedMapCopies();
  void* view = ::mmap(nullptr, shown_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (view == MAP_FAILED) return wavread::kStatusOk;  // positioned reads instead
  ::madvise(view, shown_, MADV_SEQUENTIAL);
  map_ = static_cast<const std::uint8_t*>(view);
  setDirectBytes({map_, kLargestMapCopy, true});
  return wavread::kStatusOk;
}

Status FileStream::openBytesForWriting() {
  if (opened_ != -1) return kErrFileAccess;  // opened for reading only
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return kErrFileAccess;
  fd_ = fd;
  shown_ = 0;
  return wavread::kStatusOk;
}

void FileStream::closeBytes() {
  if (map_ != nullptr) ::munmap(const_cast<std::uint8_t*>(map_), shown_);
  if (fd_ >= 0) ::close(fd_);
  map_ = nullptr;
  mapLost_ = false;
  fd_ = -1;
  shown_ = 0;
}

Status FileStream::flushBytes() { return ::fsync(fd_) == 0 ? wavread::kStatusOk : kErrFileAccess; }

// Copies from the map are made by the stream's read through its direct bytes; what
// comes here (pieces of 256 KiB and more, and everything once the file was cut short
// under the map) is read with pread.
std::uint32_t FileStream::copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) {
  std::uint32_t copied = 0;
  while (copied < count) {
    const off_t offset = static_cast<off_t>(position) + copied;
    // At most 1 GiB per call, so the count always fits a signed result.
    const std::uint32_t part = count - copied < (1u << 30) ? count - copied : (1u << 30);
    const ssize_t got = ::pread(fd_, static_cast<std::uint8_t*>(buffer) + copied, part, offset);
    if (got <= 0) break;
    copied += static_cast<std::uint32_t>(got);
  }
  return copied;
}

#endif

}  // namespace standin
