// The host allocator: counts live blocks and bytes, remembers every request's size,
// refuses a double or foreign Free, and answers null when its watcher says so.
// Every new block is filled with kNewBlockFill and followed by a guard of
// kGuardBytes, checked when the block is freed: a write past the end stops the
// process.
// A real host shares its allocator between the threads that read, so one lock keeps
// the bookkeeping; the accessors take it too, but for the count of Alloc calls, which
// is read without a lock (a benchmark reads it around every call it times).
#pragma once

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
    const std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
  }
  std::uint64_t liveBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return liveBytes_;
  }
  std::uint64_t allocCalls() const { return allocCalls_.load(std::memory_order_acquire); }
  // Read while no other thread allocates.
  const std::vector<std::uint32_t>& requestSizes() const { return requests_; }

 private:
  ~CountingAllocator() override;
  CallWatch& watch_;
  mutable std::mutex mutex_;
  std::unordered_map<void*, std::uint32_t> blocks_;
  std::uint64_t liveBytes_ = 0;
  std::vector<std::uint32_t> requests_;
  std::atomic<std::uint64_t> allocCalls_{0};  // requests_.size(), moved on under the lock
};

}  // namespace standin
