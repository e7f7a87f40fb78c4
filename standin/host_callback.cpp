// The host services class and the services it makes.
#include "standin/host_callback.h"

#include "host/ids.h"
#include "standin/aux_service.h"
#include "standin/format_id_service.h"
#include "standin/standin_host.h"
#include "standin/stream_service.h"

namespace standin {

// Serves the module's requests for host services. The watcher is asked first and can force a
// failure; then the class id is checked, and the interface id picks the service to make. The new
// service belongs to the caller, and a failing answer leaves *object unwritten.
Status WAVR_CALL HostCallback::CreateInstance(const Guid* classId, const Guid* interfaceId,
                                              void** object) {
  if (const auto decision = host_.watch().onCall(HostCall::CreateInstance); decision.failure)
    return *decision.failure;
  if (!wavread::sameGuid(*classId, wavread::kHostServicesClassId)) return wavread::kErrNoSuchClass;
  // The cast to the exact interface comes before the pointer turns into void*, because the caller
  // reads it back as that interface.
  if (wavread::sameGuid(*interfaceId, wavread::kIHostAuxServiceId)) {
    *object = static_cast<wavread::IHostAuxService*>(new AuxService(host_.watch(), host_.auxObject()));
    return wavread::kStatusOk;
  }
  if (wavread::sameGuid(*interfaceId, wavread::kIHostStreamServiceId)) {
    *object = static_cast<wavread::IHostStreamService*>(new StreamService(host_));
    return wavread::kStatusOk;
  }
  if (wavread::sameGuid(*interfaceId, wavread::kIFormatIdServiceId)) {
    *object = static_cast<wavread::IFormatIdService*>(new FormatIdService(host_.watch(), host_.specsAtLookup()));
    return wavread::kStatusOk;
  }
  return wavread::kErrNoSuchInterface;
}

}  // namespace standin
