// Obtaining the host's auxiliary object through its auxiliary service.
#include "module/framework/host_aux_object.h"

#include "host/aux_service.h"
#include "host/ids.h"

namespace wavread {

Status obtainHostAuxObject(IHostCallback& callback, IComponent** object) {
  IHostAuxService* service = nullptr;
  WAVR_RETURN_IF_FAILED(callback.CreateInstance(&kHostServicesClassId, &kIHostAuxServiceId,
                                                reinterpret_cast<void**>(&service)));
  const Status status = service->Obtain(object);
  service->Release();
  return status;
}

}  // namespace wavread
