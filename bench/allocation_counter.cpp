// The counting replacements of the global operator new and delete.
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts every request made through the replaced global operator new, so that a benchmark can tell
// how many allocations a stretch of code made. The throwing forms call allocate and the nothrow
// forms reach it through allocateNoThrow, so a request is counted once whichever form is used.
// Blocks come from malloc or aligned_alloc, and free accepts both, which is why the delete forms
// can all ignore size and alignment.
std::atomic<std::uint64_t> gNewCalls{0};

void* allocate(std::size_t size, std::size_t alignment) {
  // Counted before the attempt and outside the loop, so a failing request counts and a retry adds
  // nothing. Relaxed order is enough because the number guards no other memory.
  gNewCalls.fetch_add(1, std::memory_order_relaxed);
  // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
  // null, which would look like a failure below.
  if (size == 0) size = 1;
  for (;;) {
    void* block = nullptr;
    // Larger alignments round the size up: 100 bytes at alignment 64 give 163 / 64 * 64 = 128.
    if (alignment <= alignof(std::max_align_t)) {
      block = std::malloc(size);
    } else {
      // aligned_alloc wants a size that is a multiple of the alignment.
      block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (block != nullptr) return block;
    // Fetched anew on each round, since a handler may free memory, install another handler or
    // remove itself; with none installed the loop ends in bad_alloc.
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  // The new handler may throw as well as allocate, and an exception leaving this noexcept function
  // would end the program.
  try {
    return allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace bench {

std::uint64_t globalNewCalls() { return gNewCalls.load(std::memory_order_relaxed); }

}  // namespace bench

void* operator new(std::size_t size) { return allocate(size, kPlain); }
void* operator new[](std::size_t size) { return allocate(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateNoThrow(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateNoThrow(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateNoThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateNoThrow(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
