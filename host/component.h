// The root of every interface of the host framework: a table whose first three
// operations are QueryInterface, AddRef and Release. Interfaces are abstract classes
// with pure virtual operations and no virtual destructor, so that an object's table
// holds the interface's operations and nothing else.
#pragma once

#include <cstdint>

#include "host/call.h"
#include "host/guid.h"
#include "host/status.h"

namespace wavread {

class IComponent {
 public:
  // Asks for another interface of the same object; on success `object` receives it
  // with a reference for the caller.
  virtual Status WAVR_CALL QueryInterface(const Guid* interfaceId, void** object) = 0;
  // Adds a reference; returns the new count.
  virtual std::uint32_t WAVR_CALL AddRef() = 0;
  // Gives a reference back; returns the new count (0 when the object ended).
  virtual std::uint32_t WAVR_CALL Release() = 0;

 protected:
  IComponent() = default;
  ~IComponent() = default;
};

}  // namespace wavread
