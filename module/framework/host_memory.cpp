// AllocFromHost with the new-handler loop, and FreeToHost.
#include "module/framework/host_memory.h"

#include <new>

#if !defined(_WIN32)
// The module links no C++ run time on Linux: the new-handler is the host's, found
// through a weak reference to the host's own std::get_new_handler (its C++ run time's,
// or one the host exports). A host without one (a C host) has no handler, as if none
// were installed.
namespace std {
__attribute__((weak, visibility("default"))) new_handler get_new_handler() noexcept;
}  // namespace std
#endif

namespace wavread {
namespace {

std::new_handler installedNewHandler() {
#if defined(_WIN32)
  return std::get_new_handler();
#else
  return &std::get_new_handler != nullptr ? std::get_new_handler() : nullptr;
#endif
}

}  // namespace

// On Windows the module links its own C++ run time, so the handler found here is the
// module's own, which nothing in the host sets: there a null from the host's allocator
// is kErrOutOfMemory at once. A handler that returns is called again after the next
// null. The module runs no exception handling on any target, and on Linux this file
// is built without unwind entries (see WavreadModule.cmake), so a handler that throws
// finds no frame to unwind through and the process ends (std::terminate): no exception
// comes back to the host, and the module is never left half way through a call. The
// host's blocks are assumed aligned at least to the pointer size, since interface
// objects are built in them.
void* AllocFromHost(std::uint32_t size, IHostAllocator* allocator) {
  for (;;) {
    if (void* block = allocator->Alloc(size)) return block;
    const std::new_handler handler = installedNewHandler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}

void FreeToHost(void* block, IHostAllocator* allocator) { allocator->Free(block); }

}  // namespace wavread
