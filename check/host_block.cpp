// The allocators' own answers on a host block's size.
#include "check/host_block.h"

#include <cstdint>

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>

#include "check/code_memory.h"
#endif
#endif

namespace wavread_check {
namespace {

#if !defined(_WIN32)

// The AddressSanitizer runtime, when the host runs with one: it knows every block it
// made, and marks the bytes past any block's end.
BlockSize fromAddressSanitizer(const void* block, std::size_t wanted) {
  using Ownership = int (*)(const volatile void*);
  using AllocatedSize = std::size_t (*)(const volatile void*);
  using Poisoned = void* (*)(void*, std::size_t);
  static const auto owned = reinterpret_cast<Ownership>(dlsym(RTLD_DEFAULT, "__sanitizer_get_ownership"));
  static const auto allocated = reinterpret_cast<AllocatedSize>(dlsym(RTLD_DEFAULT, "__sanitizer_get_allocated_size"));
  static const auto poisoned = reinterpret_cast<Poisoned>(dlsym(RTLD_DEFAULT, "__asan_region_is_poisoned"));
  static const bool address = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
  BlockSize size;
  size.whoSays = address ? "AddressSanitizer" : "the sanitizer's allocator";
  // ThreadSanitizer's runtime answers the same two questions, but owns a pointer inside
  // a block too and gives it no size: only a size it gives counts there.
  if (owned != nullptr && allocated != nullptr && owned(block) != 0) {
    const std::size_t bytes = allocated(block);
    if (address || bytes != 0) {
      size.known = true;
      size.bytes = bytes;
      return size;
    }
  }
  if (poisoned != nullptr) {
    // A block inside a larger object (or on the stack) is marked only past its whole.
    if (void* const first = poisoned(const_cast<void*>(block), wanted)) {
      size.known = true;
      size.bytes = static_cast<std::size_t>(static_cast<const char*>(first) - static_cast<const char*>(block));
    }
  }
  return size;
}

#if defined(__GLIBC__)

// glibc's malloc, when it is the one the process calls (no other allocator took
// malloc's name), on a block that starts one of its chunks: the chunk's size word
// lies before the block, and the chunk after it says the block is in use. A block
// that is not a chunk's start (inside a host's larger object) fails the checks
// and stays unjudged; malloc_usable_size is asked only of one that passes.
bool glibcMallocInUse() {
  // valgrind replaces malloc by redirecting its calls, which dlsym does not show; it
  // names the libraries it preloads for that in LD_PRELOAD.
  if (const char* preload = std::getenv("LD_PRELOAD"); preload != nullptr && std::strstr(preload, "vgpreload"))
    return false;
  void* const libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (libc == nullptr) return false;
  const bool ours = dlsym(libc, "malloc") == dlsym(RTLD_DEFAULT, "malloc");
  dlclose(libc);
  return ours;
}

// A word on the page the block starts on can be read (the host gave the block's
// header there); any other is asked of the memory map.
bool readableWord(const void* block, const void* const* word) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(block) / page;
  const auto at = reinterpret_cast<std::uintptr_t>(word);
  if (at / page == first && (at + sizeof *word - 1) / page == first) return true;
  return lookAtWords(word, 1) == CodeLook::Code;
}

BlockSize fromGlibc(const void* block) {
  static const bool inUse = glibcMallocInUse();
  BlockSize size;
  size.whoSays = "malloc_usable_size";
  constexpr std::size_t kWord = sizeof(std::size_t);
  constexpr std::size_t kAlignment = 2 * kWord < alignof(long double) ? alignof(long double) : 2 * kWord;
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  if (!inUse || at % kAlignment != 0 || at < 2 * kWord) return size;
  const auto* const sizeWord = reinterpret_cast<const void* const*>(at - kWord);
  if (!readableWord(block, sizeWord)) return size;
  const auto word = reinterpret_cast<std::uintptr_t>(*sizeWord);
  constexpr std::uintptr_t kMapped = 2;
  const std::uintptr_t chunk = word & ~std::uintptr_t{7};
  // No chunk is larger than a TiB (a GiB in a 32-bit process): a word beyond is no size.
  constexpr std::uintptr_t kLargest = std::uintptr_t{1} << (sizeof(void*) == 8 ? 40 : 30);
  if (chunk < 4 * kWord || chunk % kAlignment != 0 || chunk > kLargest) return size;
  if ((word & kMapped) != 0) {
    // A chunk of its own mapping starts a page, its size a whole number of pages.
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || (at - 2 * kWord) % static_cast<std::uintptr_t>(page) != 0 ||
        chunk % static_cast<std::uintptr_t>(page) != 0)
      return size;
  } else {
    // The next chunk's size word: readable, with the bit that says this one is in use,
    // and itself a chunk's size. A host's own words before a block inside a larger
    // object (a count, a length) rarely pass both this and the word before the block.
    const auto* const next = reinterpret_cast<const void* const*>(at - kWord + chunk);
    if (!readableWord(block, next)) return size;
    const auto nextWord = reinterpret_cast<std::uintptr_t>(*next);
    const std::uintptr_t nextChunk = nextWord & ~std::uintptr_t{7};
    if ((nextWord & 1) == 0 || nextChunk < 2 * kWord || nextChunk % kAlignment != 0 || nextChunk > kLargest)
      return size;
  }
  size.known = true;
  size.bytes = malloc_usable_size(const_cast<void*>(block));
  return size;
}

#endif

#endif

}  // namespace

BlockSize blockSizeOf(const void* block, std::size_t wanted) {
#if defined(_WIN32)
  (void)wanted;
  BlockSize size;
  size.whoSays = "HeapSize";
  HANDLE heaps[2] = {GetProcessHeap(), reinterpret_cast<HANDLE>(_get_heap_handle())};
  for (HANDLE heap : heaps) {
    if (heap == nullptr || HeapValidate(heap, 0, block) == FALSE) continue;
    const SIZE_T bytes = HeapSize(heap, 0, block);
    if (bytes == static_cast<SIZE_T>(-1)) continue;
    size.known = true;
    size.bytes = bytes;
    return size;
  }
  return size;
#else
  BlockSize size = fromAddressSanitizer(block, wanted);
  if (size.known) return size;
#if defined(__GLIBC__)
  // Under AddressSanitizer its runtime answers for malloc: glibc's is not the one.
  if (dlsym(RTLD_DEFAULT, "__asan_init") == nullptr) return fromGlibc(block);
#endif
  return size;
#endif
}

}  // namespace wavread_check
