// The host's auxiliary service and the one auxiliary object it hands out, with a
// reference for the caller on every Obtain.
#pragma once

#include "host/aux_service.h"
#include "standin/fault_plan.h"
#include "standin/host_object.h"

namespace standin {

class AuxObject final : public HostObject<wavread::IComponent> {};

class AuxService final : public HostObject<wavread::IHostAuxService> {
 public:
  AuxService(FaultPlan& faults, AuxObject& object) : faults_(faults), object_(object) {}
  Status WAVR_CALL Obtain(wavread::IComponent** object) override;

 private:
  FaultPlan& faults_;
  AuxObject& object_;
};

}  // namespace standin
