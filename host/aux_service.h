// IHostAuxService: hands out the host's auxiliary object that readers and writers
// give on request.
#pragma once

#include "host/component.h"

namespace wavread {

class IHostAuxService : public IComponent {
 public:
  // Stores a referenced object in `object`, which passes to the caller. On failure
  // the variable is left as it was.
  virtual Status WAVR_CALL Obtain(IComponent** object) = 0;

 protected:
  ~IHostAuxService() = default;
};

}  // namespace wavread
