// The counting allocator.
#include "standin/host_allocator.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace standin {
namespace {

// Whether the guard after a block of `size` bytes still holds its pattern.
bool guardIntact(const void* block, std::uint32_t size) {
  const auto* guard = static_cast<const std::uint8_t*>(block) + size;
  for (std::size_t i = 0; i < kGuardBytes; ++i)
    if (guard[i] != kGuardFill) return false;
  return true;
}

// The bookkeeping holds the lock for a few hundred nanoseconds; a thread that finds it
// taken tries again a while before it sleeps, since a sleep and the wake-up cost far
// more than the wait (readers of many small files on several threads met that on
// every other file).
std::unique_lock<std::mutex> lockBriefly(std::mutex& mutex) {
  for (int attempt = 0; attempt < 200; ++attempt)
    if (mutex.try_lock()) return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
  return std::unique_lock<std::mutex>(mutex);
}

}  // namespace

void* WAVR_CALL CountingAllocator::Alloc(std::uint32_t size) {
  // The lock covers the bookkeeping only; the watcher and malloc keep their own.
  if (watch_.logging()) watch_.record("allocator.Alloc(" + std::to_string(size) + ")");
  void* block = watch_.onCall(HostCall::Alloc).failure ? nullptr : std::malloc(std::size_t{size} + kGuardBytes);
  if (block != nullptr) {
    // Not zero, so that a field the module forgets to write shows; the guard after it
    // shows a write past the end when the block comes back.
    std::memset(block, kNewBlockFill, size);
    std::memset(static_cast<std::uint8_t*>(block) + size, kGuardFill, kGuardBytes);
  }
  if (allocCalls_.fetch_add(1, std::memory_order_acq_rel) < kRememberedRequests) {
    const std::lock_guard<std::mutex> lock(requestsMutex_);
    requests_.push_back(size);
  }
  if (block == nullptr) return nullptr;
  Shard& shard = shardOf(block);
  const std::unique_lock<std::mutex> lock = lockBriefly(shard.mutex);
  shard.blocks.emplace(block, size);
  shard.liveBytes += size;
  return block;
}

Status WAVR_CALL CountingAllocator::Free(void* block) {
  watch_.record("allocator.Free");
  {
    Shard& shard = shardOf(block);
    const std::unique_lock<std::mutex> lock = lockBriefly(shard.mutex);
    const auto found = shard.blocks.find(block);
    if (found == shard.blocks.end()) hostFault("Free of a block the allocator did not hand out");
    if (!guardIntact(block, found->second)) hostFault("a block was written past its end");
    shard.liveBytes -= found->second;
    shard.blocks.erase(found);
  }
  std::free(block);
  return wavread::kStatusOk;
}

CountingAllocator::~CountingAllocator() {
  for (Shard& shard : shards_)
    for (auto& [block, size] : shard.blocks) std::free(block);
}

}  // namespace standin
