// The positioned read on POSIX (pread) and on Windows (ReadFile at an offset).
#include "common/positioned_read.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace common {

// At most 1 GiB a call, so that every count fits the call's own types and results.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

std::size_t readFileAt(std::intptr_t native, std::uint64_t offset, void* buffer, std::size_t count) {
  auto* const bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t copied = 0;
  while (copied < count) {
    const std::size_t part = count - copied < kLargestCall ? count - copied : kLargestCall;
    const std::uint64_t from = offset + copied;
#if defined(_WIN32)
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    // Past the end a synchronous handle answers either way: false with ERROR_HANDLE_EOF,
    // or true with nothing read.
    if (!ReadFile(reinterpret_cast<HANDLE>(native), bytes + copied, static_cast<DWORD>(part), &got, &at) || got == 0)
      break;
#else
    const ssize_t got = ::pread(static_cast<int>(native), bytes + copied, part, static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
#endif
    copied += static_cast<std::size_t>(got);
  }
  return copied;
}

}  // namespace common
