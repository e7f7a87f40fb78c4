// The host allocator: counts live blocks and bytes, remembers every request's size,
// refuses a double or foreign Free, and answers null when its watcher says so.
// Every new block is filled with kNewBlockFill and followed by a guard of
// kGuardBytes, checked when the block is freed: a write past the end stops the
// process.
// A real host shares its allocator between the threads that read, so locks keep the
// bookkeeping (one per shard of the blocks); the accessors take them too, but for the
// count of Alloc calls, which is read without a lock (a benchmark reads it around
// every call it times).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/host_allocator.h"
#include "standin/call_watch.h"
#include "standin/host_object.h"

namespace standin {

inline constexpr std::uint8_t kNewBlockFill = 0xCD;
inline constexpr std::uint8_t kGuardFill = 0xFD;
inline constexpr std::size_t kGuardBytes = 16;

class CountingAllocator final : public HostObject<wavread::IHostAllocator> {
 public:
  CountingAllocator(CallWatch& watch) : watch_(watch) {}

  void* WAVR_CALL Alloc(std::uint32_t size) override;
  Status WAVR_CALL Free(void* block) override;

  std::size_t liveBlocks() const {
    std::size_t blocks = 0;
    for (const Shard& shard : shards_) {
      const std::lock_guard<std::mutex> lock(shard.mutex);
      blocks += shard.blocks.size();
    }
    return blocks;
  }
  std::uint64_t liveBytes() const {
    std::uint64_t bytes = 0;
    for (const Shard& shard : shards_) {
      const std::lock_guard<std::mutex> lock(shard.mutex);
      bytes += shard.liveBytes;
    }
    return bytes;
  }
  std::uint64_t allocCalls() const { return allocCalls_.load(std::memory_order_acquire); }
  // Read while no other thread allocates: the sizes of the first kRememberedRequests
  // requests, in order (a long run keeps no more).
  const std::vector<std::uint32_t>& requestSizes() const { return requests_; }
  static constexpr std::size_t kRememberedRequests = 1 << 16;

 private:
  ~CountingAllocator() override;
  // The live blocks in shards by address, each with its lock, so that threads that
  // allocate at once rarely wait for one another (one lock for all made readers of
  // small files on four threads wait on it).
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<void*, std::uint32_t> blocks;
    std::uint64_t liveBytes = 0;
  };
  static constexpr std::size_t kShards = 16;
  Shard& shardOf(const void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return shards_[(address >> 4 ^ address >> 12) % kShards];
  }
  CallWatch& watch_;
  std::array<Shard, kShards> shards_;
  std::mutex requestsMutex_;
  std::vector<std::uint32_t> requests_;
  std::atomic<std::uint64_t> allocCalls_{0};
};

}  // namespace standin
