// The house's one positioned read, for the stand-in's file streams and the tool's files:
// a read at an offset that leaves the file's own position alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// Reads up to `count` bytes at `offset` of the file open as `native` (a descriptor, a
// HANDLE on Windows) into `buffer`, as many calls as it takes: a call interrupted by a
// signal is made again, a short one goes on from where it stopped, and the read ends at
// `count`, at the end of the file or at an error (errno, or GetLastError() on Windows,
// then tells which). Returns how many bytes were read.
std::size_t readFileAt(std::intptr_t native, std::uint64_t offset, void* buffer, std::size_t count);

}  // namespace common
