// The auxiliary service.
#include "standin/aux_service.h"

namespace standin {

// Lends out one shared object; a planned failure returns before the reference is added or *object
// written.
Status WAVR_CALL AuxService::Obtain(wavread::IComponent** object) {
  if (const auto decision = watch_.onCall(HostCall::AuxObtain); decision.failure)
    return *decision.failure;
  object_.AddRef();
  *object = &object_;
  return wavread::kStatusOk;
}

}  // namespace standin
