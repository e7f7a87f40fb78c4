// IWavWriter: checks and keeps a source that delivers into sound receptors, holds the
// host's auxiliary object, and lets the source deliver into the class's own receptor
// with a target stream attached.
#include "module/framework/factories.h"
#include "module/framework/host_aux_object.h"
#include "host/host_callback.h"
#include "host/host_stream_service.h"
#include "host/ids.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

// The extent a writer with a source reports: unknown, all bits set.
constexpr std::uint32_t kUnknownExtent = 0xFFFFFFFF;

// The target stream is opened for writing with these two values, which the host's
// stream interprets.
constexpr std::uint32_t kTargetOpenFirst = 2;
constexpr std::uint32_t kTargetOpenSecond = 0;

// Whether `source` lists the sound receptor kind. The first call that fails ends the
// search as a miss, and a count of 0 or below lists nothing.
bool listsSoundReceptorKind(IWavReader* source) {
  std::int32_t count = 0;
  if (source->GetReceptorKindCount(&count) != kStatusOk) return false;
  for (std::int32_t index = 0; index < count; ++index) {
    Guid kind = kNullGuid;
    if (source->GetReceptorKind(static_cast<std::uint32_t>(index), &kind) != kStatusOk) return false;
    if (sameGuid(kind, kSoundReceptorKind)) return true;
  }
  return false;
}

// WriteTarget reaches WriteStream through the object's table, as the host does (see
// WriteTarget).
class WavWriter : public InterfaceObject<IWavWriter, WavWriter> {
 public:
  explicit WavWriter(ReaderInstance* instance) : InterfaceObject(instance) {}
  ~WavWriter() {
    if (soundSource_ != nullptr) soundSource_->Release();
    if (auxObject_ != nullptr) auxObject_->Release();
  }

  // A writer is handed out only with its auxiliary object.
  Status Construct() { return GetDefaultAuxObject(&auxObject_); }

  Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) override {
    *count = 1;
    return kStatusOk;
  }

  Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) override {
    if (index != 0) return kErrNotSupported;
    *kindId = kSoundReceptorKind;
    return kStatusOk;
  }

  // A refused source leaves the kept one in place. The new source is referenced before
  // the old one is released, so passing the kept source again cannot end it.
  Status WAVR_CALL SetSource(IWavReader* source) override {
    if (source == nullptr) return kErrNotSupported;
    if (!listsSoundReceptorKind(source)) return kErrNoSoundReceptor;
    source->AddRef();
    if (soundSource_ != nullptr) soundSource_->Release();
    soundSource_ = source;
    return kStatusOk;
  }

  // A null object is refused like a null source, and the kept object stays. The new
  // object is referenced before the old one is released, for the same reason as in
  // SetSource.
  Status WAVR_CALL SetAuxObject(IComponent* object) override {
    if (object == nullptr) return kErrNotSupported;
    object->AddRef();
    if (auxObject_ != nullptr) auxObject_->Release();
    auxObject_ = object;
    return kStatusOk;
  }

  Status WAVR_CALL GetAuxObject(IComponent** object) override {
    if (auxObject_ != nullptr) auxObject_->AddRef();
    *object = auxObject_;
    return kStatusOk;
  }

  // Asks the host's auxiliary service for a fresh object, written straight into the
  // caller's variable.
  Status WAVR_CALL GetDefaultAuxObject(IComponent** object) override {
    return obtainHostAuxObject(*header().hostCallback, object);
  }

  Status WAVR_CALL QueryValue(std::uint32_t, std::uint32_t* value) override {
    *value = 0;
    return kErrNotSupported;
  }

  Status WAVR_CALL QueryExtent(std::uint32_t* extent) override {
    if (soundSource_ == nullptr) return kErrNotSupported;
    *extent = kUnknownExtent;
    return kStatusOk;
  }

  // One delivery step into a fresh target stream: the stream is flushed only when the
  // source reports that it has delivered everything, and closed in every case once it
  // was opened. While the source has more to deliver this answers kStatusContinue.
  Status WAVR_CALL WriteTarget(std::uint32_t target) override {
    IHostStreamService* service = nullptr;
    WAVR_RETURN_IF_FAILED(header().hostCallback->CreateInstance(
        &kHostServicesClassId, &kIHostStreamServiceId, reinterpret_cast<void**>(&service)));
    IHostStream* stream = nullptr;
    Status status = service->OpenTargetStream(target, &stream);
    if (status != kStatusOk) {
      service->Release();
      return status;
    }
    status = stream->Open(kTargetOpenFirst, kTargetOpenSecond);
    if (status != kStatusOk) {
      stream->Release();
      service->Release();
      return status;
    }
    // Through the object's table, as a host calls it. The class is known to the
    // compiler whole, so a plain virtual call would be bound to this class's WriteStream;
    // a pointer read anew (volatile) leaves it a call through the table.
    IWavWriter* volatile self = this;
    status = self->WriteStream(stream);
    if (status == kStatusOk) stream->Flush();
    stream->Close();
    stream->Release();
    service->Release();
    return status;
  }

  // Lets the kept source deliver once into a new receptor of the class with `stream`
  // attached. Without a source there is nothing to deliver: kErrNotSupported, as for
  // the other operations that need one, before anything is made.
  Status WAVR_CALL WriteStream(IHostStream* stream) override {
    if (soundSource_ == nullptr) return kErrNotSupported;
    ISoundReceptor* receptor = nullptr;
    WAVR_RETURN_IF_FAILED(QueryInterface(&kISoundReceptorId, reinterpret_cast<void**>(&receptor)));
    // Only a hand-over: its status is not consulted.
    receptor->AttachStream(stream);
    const Status status = soundSource_->ReadSound(receptor, &kSoundReceptorKind);
    receptor->Release();
    return status;
  }

 private:
  IWavReader* soundSource_ = nullptr;
  IComponent* auxObject_ = nullptr;
};

}  // namespace

Status WAVR_CALL CreateWavWriter(ReaderInstance* instance, void** object) {
  return WavWriter::Create(instance, object);
}

}  // namespace wavread
