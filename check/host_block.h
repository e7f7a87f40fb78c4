// What the process itself can tell of a block the host gave as an instance: its
// size, from whichever allocator made it and will say so.
#pragma once

#include <cstddef>
#include <string>

namespace wavread_check {

struct BlockSize {
  bool known = false;
  std::size_t bytes = 0;  // at least this many bytes from the block's start are the host's
  std::string whoSays;    // "AddressSanitizer", "HeapSize", "malloc_usable_size"
};

// The size of the block at `block`, when the process can tell it, asked about
// `wanted` bytes: an AddressSanitizer runtime in the process (looked up as it runs,
// so that a host built with it is served by a layer built without), the Windows heaps
// (the process heap, which the Universal C Runtime's malloc uses, and the C runtime's
// own), or glibc's malloc when it is the process's malloc and the block is the start
// of one of its chunks. Reads no byte of the block itself.
BlockSize blockSizeOf(const void* block, std::size_t wanted);

}  // namespace wavread_check
