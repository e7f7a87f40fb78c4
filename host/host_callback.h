// IHostCallback: the host's factory for its own services, reached through the
// instance header's hostCallback.
#pragma once

#include "host/component.h"

namespace wavread {

class IHostCallback : public IComponent {
 public:
  // Makes an object of the host class `classId` and returns its `interfaceId`
  // interface in `object`, with a reference for the caller.
  virtual Status WAVR_CALL CreateInstance(const Guid* classId, const Guid* interfaceId,
                                          void** object) = 0;

 protected:
  ~IHostCallback() = default;
};

}  // namespace wavread
