// The stream service: host streams over sources (reading) and over the targets the
// host has registered (writing).
#pragma once

#include "host/host_stream_service.h"
#include "standin/host_object.h"

namespace standin {

class StandinHost;

class StreamService final : public HostObject<wavread::IHostStreamService> {
 public:
  explicit StreamService(StandinHost& host) : host_(host) {}

  // Not served: kErrNotSupported.
  Status WAVR_CALL ServiceOp1() override;
  Status WAVR_CALL ServiceOp2() override;
  Status WAVR_CALL ServiceOp3() override;
  Status WAVR_CALL ServiceOp4() override;
  Status WAVR_CALL ServiceOp5() override;
  Status WAVR_CALL ServiceOp6() override;
  // A new, not yet opened stream over a HostSource. kErrNotSupported for a spec that
  // does not name the WAV format id, and for a source that is not one of this
  // host's (a null one included). On failure `stream` is left alone.
  Status WAVR_CALL OpenSourceStream(wavread::IComponent* source, wavread::StreamFormatSpec* spec,
                                    wavread::IHostStream** stream) override;
  // A new, not yet opened FileStream over the path registered for `target` with
  // StandinHost::addTarget; kErrNotSupported for a target the host does not know.
  Status WAVR_CALL OpenTargetStream(std::uint32_t target, wavread::IHostStream** stream) override;

 private:
  // The log shows when the last reference went.
  ~StreamService() override;
  StandinHost& host_;
};

}  // namespace standin
