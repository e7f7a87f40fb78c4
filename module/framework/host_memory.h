// Allocation of the module's objects through the host's allocator.
#pragma once

#include <cstdint>

#include "host/host_allocator.h"

namespace wavread {

// Returns a block of at least `size` bytes from `allocator`, or null. While the
// allocator yields nothing and a new-handler is installed, the handler runs and the
// request is repeated.
void* AllocFromHost(std::uint32_t size, IHostAllocator* allocator);

// Gives `block` back to `allocator`.
void FreeToHost(void* block, IHostAllocator* allocator);

}  // namespace wavread
