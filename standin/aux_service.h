// The host's auxiliary service and the one auxiliary object it hands out, with a
// reference for the caller on every Obtain.
#pragma once

#include "host/aux_service.h"
#include "standin/call_watch.h"
#include "standin/host_object.h"

namespace standin {

class AuxObject final : public HostObject<wavread::IComponent> {};

class AuxService final : public HostObject<wavread::IHostAuxService> {
 public:
  AuxService(CallWatch& watch, AuxObject& object) : watch_(watch), object_(object) {}
  Status WAVR_CALL Obtain(wavread::IComponent** object) override;

 private:
  CallWatch& watch_;
  AuxObject& object_;
};

}  // namespace standin
