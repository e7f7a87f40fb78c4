// The file stream on POSIX (open, mmap, pread) and on Windows (CreateFile,
// CreateFileMapping with MapViewOfFile, ReadFile): the window and the positioned reads.
#include "standin/file_stream.h"

#include <cstring>
#include <utility>

#include "common/positioned_read.h"
#include "common/wide_names.h"
#include "standin/guarded_map_copy.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace standin {

FileStream::FileStream(CallWatch& watch, std::string path)
    : ByteStream(watch), path_(std::move(path)) {}

FileStream::FileStream(CallWatch& watch, std::string name, std::intptr_t opened)
    : ByteStream(watch), path_(std::move(name)), opened_(opened) {}

FileStream::~FileStream() {
#if defined(_WIN32)
  if (file_ != nullptr) closeBytes();
#else
  if (fd_ >= 0) closeBytes();
#endif
}

// Copies that the window does not hold come here: a small one moves the window (and
// copies from it), a large one, and every one once the file could not be mapped or was
// cut short under the window, is read from the file itself.
std::uint32_t FileStream::copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) {
  if (count < kSmallestPositionedRead && !avoidMapping_ && !mapLost_ && !mapRefused_ &&
      copyFromWindow(position, buffer, count))
    return count;
  return readAt(position, buffer, count);
}

bool FileStream::copyFromWindow(std::uint32_t position, void* buffer, std::uint32_t count) {
  const std::uint32_t start = position - position % kWindowAlignment;
  const std::uint32_t size = shown_ - start < kWindowSize ? shown_ - start : kWindowSize;
  setDirectBytes({});  // the old window goes now, whether or not a new one comes
  if (!moveWindow(start, size)) {
    mapRefused_ = true;
    return false;
  }
  const std::uint32_t largestCopy = kSmallestPositionedRead - 1 < size ? kSmallestPositionedRead - 1 : size;
  setDirectBytes({map_, windowStart_, windowSize_, largestCopy, true});
  if (guardedMapCopy(buffer, map_ + (position - start), count, map_, windowSize_)) return true;
  // Cut short under the window: the read goes to the file, which tells how much is left.
  setDirectBytes({});
  mapLost_ = true;
  return false;
}

#if defined(_WIN32)

Status FileStream::openBytesForReading() {
  HANDLE file = INVALID_HANDLE_VALUE;
  if (opened_ != -1) {
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(opened_), GetCurrentProcess(), &file, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return kErrFileAccess;
  } else {
    file = CreateFileW(common::wideName(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
  return wavread::kStatusOk;  // the window is mapped by the first small read
}

Status FileStream::openBytesForWriting() {
  if (opened_ != -1) return kErrFileAccess;  // opened for reading only
  HANDLE file = CreateFileW(common::wideName(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kErrFileAccess;
  file_ = file;
  shown_ = 0;
  return wavread::kStatusOk;
}

bool FileStream::moveWindow(std::uint32_t start, std::uint32_t size) {
  dropWindow();
  if (mapping_ == nullptr) {
    prepareGuardedMapCopies();
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping_ == nullptr) return false;
  }
  void* view = MapViewOfFile(mapping_, FILE_MAP_READ, 0, start, size);
  if (view == nullptr) return false;
  map_ = static_cast<const std::uint8_t*>(view);
  windowStart_ = start;
  windowSize_ = size;
  return true;
}

void FileStream::dropWindow() {
  if (map_ == nullptr) return;
  // A lost window was replaced by memory of our own (see guarded_map_copy.cpp).
  if (mapLost_)
    VirtualFree(const_cast<std::uint8_t*>(map_), 0, MEM_RELEASE);
  else
    UnmapViewOfFile(map_);
  map_ = nullptr;
  windowSize_ = 0;
}

void FileStream::closeBytes() {
  dropWindow();
  if (mapping_ != nullptr) CloseHandle(mapping_);
  if (file_ != nullptr) CloseHandle(file_);
  mapLost_ = false;
  mapRefused_ = false;
  mapping_ = nullptr;
  file_ = nullptr;
  shown_ = 0;
}

Status FileStream::flushBytes() {
  return FlushFileBuffers(file_) ? wavread::kStatusOk : kErrFileAccess;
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
  return wavread::kStatusOk;  // the window is mapped by the first small read
}

Status FileStream::openBytesForWriting() {
  if (opened_ != -1) return kErrFileAccess;  // opened for reading only
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return kErrFileAccess;
  fd_ = fd;
  shown_ = 0;
  return wavread::kStatusOk;
}

bool FileStream::moveWindow(std::uint32_t start, std::uint32_t size) {
  if (map_ == nullptr) prepareGuardedMapCopies();
  // A window of the same size is replaced where it is, in one call.
  const bool replacing = map_ != nullptr && size == windowSize_ && !mapLost_;
  const int flags = MAP_PRIVATE | (replacing ? MAP_FIXED : 0);
  if (!replacing) dropWindow();
  void* view = ::mmap(replacing ? const_cast<std::uint8_t*>(map_) : nullptr, size, PROT_READ, flags, fd_,
                      static_cast<off_t>(start));
  if (view == MAP_FAILED) {
    dropWindow();  // a failed replacement may have taken the old window with it
    return false;
  }
  ::madvise(view, size, MADV_SEQUENTIAL);
  map_ = static_cast<const std::uint8_t*>(view);
  windowStart_ = start;
  windowSize_ = size;
  return true;
}

void FileStream::dropWindow() {
  if (map_ != nullptr) ::munmap(const_cast<std::uint8_t*>(map_), windowSize_);
  map_ = nullptr;
  windowSize_ = 0;
}

void FileStream::closeBytes() {
  dropWindow();
  if (fd_ >= 0) ::close(fd_);
  mapLost_ = false;
  mapRefused_ = false;
  fd_ = -1;
  shown_ = 0;
}

Status FileStream::flushBytes() { return ::fsync(fd_) == 0 ? wavread::kStatusOk : kErrFileAccess; }

#endif

std::uint32_t FileStream::readAt(std::uint32_t position, void* buffer, std::uint32_t count) {
#if defined(_WIN32)
  const auto native = reinterpret_cast<std::intptr_t>(file_);
#else
  const std::intptr_t native = fd_;
#endif
  return static_cast<std::uint32_t>(common::readFileAt(native, position, buffer, count));
}

}  // namespace standin
