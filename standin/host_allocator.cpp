// The counting allocator.
#include "standin/host_allocator.h"

#include <cstdlib>
#include <string>

namespace standin {

void* WAVR_CALL CountingAllocator::Alloc(std::uint32_t size) {
  // The lock covers the bookkeeping only; the log, the plan and malloc keep their own.
  if (log_.enabled()) log_.record("allocator.Alloc(" + std::to_string(size) + ")");
  void* block = faults_.onCall(HostCall::Alloc).failure ? nullptr : std::malloc(size == 0 ? 1 : size);
  const std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(size);
  if (block == nullptr) return nullptr;
  blocks_.emplace(block, size);
  liveBytes_ += size;
  return block;
}

Status WAVR_CALL CountingAllocator::Free(void* block) {
  log_.record("allocator.Free");
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) hostFault("Free of a block the allocator did not hand out");
    liveBytes_ -= found->second;
    blocks_.erase(found);
  }
  std::free(block);
  return wavread::kStatusOk;
}

CountingAllocator::~CountingAllocator() {
  for (auto& [block, size] : blocks_) std::free(block);
}

}  // namespace standin
