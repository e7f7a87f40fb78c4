// AllocFromHost with the new-handler loop, and FreeToHost.
#include "module/framework/host_memory.h"

#include <new>

namespace wavread {

// On 32-bit Windows the module links its own C++ run time, so the handler found
// here is the module's own, which nothing in the host sets: there a null from the
// host's allocator is kErrOutOfMemory at once. The host's blocks are assumed aligned
// at least to the pointer size, since interface objects are built in them.
void* AllocFromHost(std::uint32_t size, IHostAllocator* allocator) {
  for (;;) {
    if (void* block = allocator->Alloc(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    // A handler that cannot free memory throws; that ends the request as a failed
    // allocation here, since no exception may reach the host. The Windows build has no
    // exceptions (see WavreadModule.cmake): there such a handler ends the process.
#if defined(__cpp_exceptions)
    try {
      handler();
    } catch (...) {
      return nullptr;
    }
#else
    handler();
#endif
  }
}

void FreeToHost(void* block, IHostAllocator* allocator) { allocator->Free(block); }

}  // namespace wavread
