// IWavWriter (operations not yet built answer kErrNotSupported). Its construction
// fills the auxiliary object from the host's auxiliary service.
#include "framework/factories.h"
#include "host/aux_service.h"
#include "host/host_callback.h"
#include "host/ids.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

class WavWriter final : public InterfaceObject<IWavWriter, WavWriter> {
 public:
  explicit WavWriter(ReaderInstance* instance) : InterfaceObject(instance) {}
  ~WavWriter() {
    if (soundSource_ != nullptr) soundSource_->Release();
    if (auxObject_ != nullptr) auxObject_->Release();
  }

  // A writer is handed out only with its auxiliary object.
  Status Construct() { return GetDefaultAuxObject(&auxObject_); }

  Status WAVR_CALL GetReceptorKindCount(std::int32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL GetReceptorKind(std::uint32_t, Guid*) override { return kErrNotSupported; }
  Status WAVR_CALL SetSource(IWavReader*) override { return kErrNotSupported; }
  Status WAVR_CALL SetAuxObject(IComponent*) override { return kErrNotSupported; }
  Status WAVR_CALL GetAuxObject(IComponent**) override { return kErrNotSupported; }

  // Asks the host's auxiliary service for a fresh object, written straight into the
  // caller's variable.
  Status WAVR_CALL GetDefaultAuxObject(IComponent** object) override {
    IHostAuxService* service = nullptr;
    WAVR_RETURN_IF_FAILED(header().hostCallback->CreateInstance(
        &kHostServicesClassId, &kIHostAuxServiceId, reinterpret_cast<void**>(&service)));
    const Status status = service->Obtain(object);
    service->Release();
    return status;
  }

  Status WAVR_CALL QueryValue(std::uint32_t, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL QueryExtent(std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL WriteTarget(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL WriteStream(IHostStream*) override { return kErrNotSupported; }

 private:
  IWavReader* soundSource_ = nullptr;
  IComponent* auxObject_ = nullptr;
};

}  // namespace

Status WAVR_CALL CreateWavWriter(ReaderInstance* instance, void** object) {
  return WavWriter::Create(instance, object);
}

}  // namespace wavread
