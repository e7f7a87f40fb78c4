// AllocFromHost with the new-handler loop, and FreeToHost.
#include "framework/host_memory.h"

#include <new>

namespace wavread {

void* AllocFromHost(std::uint32_t size, IHostAllocator* allocator) {
  for (;;) {
    if (void* block = allocator->Alloc(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    // A handler that cannot free memory throws; that ends the request as a failed
    // allocation here, since no exception may reach the host.
    try {
      handler();
    } catch (...) {
      return nullptr;
    }
  }
}

void FreeToHost(void* block, IHostAllocator* allocator) { allocator->Free(block); }

}  // namespace wavread
