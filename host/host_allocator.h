// IHostAllocator: the host's memory. Every interface object of the module and the
// class catalogue array come from it.
#pragma once

#include "host/component.h"

namespace wavread {

class IHostAllocator : public IComponent {
 public:
  // Returns a block of at least `size` bytes, or null. The block is the caller's.
  virtual void* WAVR_CALL Alloc(std::uint32_t size) = 0;
  // Gives back a block that Alloc returned.
  virtual Status WAVR_CALL Free(void* block) = 0;

 protected:
  ~IHostAllocator() = default;
};

}  // namespace wavread
