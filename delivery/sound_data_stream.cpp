// ISoundDataStream (operations not yet built answer kErrNotSupported).
#include "framework/factories.h"
#include "host/module_interfaces.h"
#include "reader/sound_description.h"

namespace wavread {
namespace {

class SoundDataStream final : public InterfaceObject<ISoundDataStream, SoundDataStream> {
 public:
  explicit SoundDataStream(ReaderInstance* instance) : InterfaceObject(instance) {}
  ~SoundDataStream() {
    if (innerStream_ != nullptr) innerStream_->Release();
  }
  Status WAVR_CALL Open(std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL Close() override { return kErrNotSupported; }
  Status WAVR_CALL Read(void*, std::uint32_t, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL StreamOp4(std::uint32_t, std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL StreamOp5(std::uint32_t, std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL GetPosition(std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL SetPosition(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL GetEnd(std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL Flush() override { return kErrNotSupported; }
  Status WAVR_CALL StreamOp10(std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL SetInnerStream(IHostStream*) override { return kErrNotSupported; }
  Status WAVR_CALL SetOwner(void*) override { return kErrNotSupported; }
  Status WAVR_CALL StreamOp13(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL StreamOp14(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL StreamOp15(std::uint32_t*) override { return kErrNotSupported; }

 private:
  void* ownerReader_ = nullptr;
  IHostStream* innerStream_ = nullptr;
  bool opened_ = false;
};

}  // namespace

Status WAVR_CALL CreateSoundDataStream(ReaderInstance* instance, void** object) {
  return SoundDataStream::Create(instance, object);
}

}  // namespace wavread
