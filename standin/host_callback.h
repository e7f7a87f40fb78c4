// IHostCallback: serves the host services class with its services. Unknown class ids
// answer kErrNoSuchClass, unknown interface ids kErrNoSuchInterface. One callback
// serves every instance of a host, from any thread: each call makes new services,
// which belong to the caller.
#pragma once

#include "host/host_callback.h"
#include "standin/host_object.h"

namespace standin {

class StandinHost;

class HostCallback final : public HostObject<wavread::IHostCallback> {
 public:
  explicit HostCallback(StandinHost& host) : host_(host) {}
  Status WAVR_CALL CreateInstance(const Guid* classId, const Guid* interfaceId,
                                  void** object) override;

 private:
  StandinHost& host_;
};

}  // namespace standin
