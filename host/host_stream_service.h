// IHostStreamService: makes host streams over sources (reading) and targets
// (writing). Operations 1 to 6 belong to the host and are never called by the module.
#pragma once

#include "host/host_stream.h"
#include "host/records.h"

namespace wavread {

class IHostStreamService : public IComponent {
 public:
  virtual Status WAVR_CALL ServiceOp1() = 0;
  virtual Status WAVR_CALL ServiceOp2() = 0;
  virtual Status WAVR_CALL ServiceOp3() = 0;
  virtual Status WAVR_CALL ServiceOp4() = 0;
  virtual Status WAVR_CALL ServiceOp5() = 0;
  virtual Status WAVR_CALL ServiceOp6() = 0;
  // Returns in `stream` a referenced, not yet opened stream over the bytes of
  // `source`, read in the format that `spec` names.
  virtual Status WAVR_CALL OpenSourceStream(IComponent* source, StreamFormatSpec* spec,
                                            IHostStream** stream) = 0;
  // Returns in `stream` a referenced, not yet opened stream that writes to `target`.
  virtual Status WAVR_CALL OpenTargetStream(std::uint32_t target, IHostStream** stream) = 0;

 protected:
  ~IHostStreamService() = default;
};

}  // namespace wavread
