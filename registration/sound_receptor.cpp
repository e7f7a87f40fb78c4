// ISoundReceptor (operations not yet built answer kErrNotSupported).
#include "framework/factories.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

// Hands out, through CreateSoundReceptor, a receptor that answers every delivery step with
// kErrNotSupported; it declares no data members and keeps nothing between calls.
class SoundReceptor final : public InterfaceObject<ISoundReceptor, SoundReceptor> {
 public:
  explicit SoundReceptor(ReaderInstance* instance) : InterfaceObject(instance) {}
  // No reference to the stream is taken here, so the caller's own reference remains the one that
  // counts.
  Status WAVR_CALL AttachStream(IHostStream*) override { return kErrNotSupported; }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t,
                                   std::uint32_t*, std::uint32_t, Guid*, std::uint32_t,
                                   Guid*) override {
    return kErrNotSupported;
  }
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kErrNotSupported; }
  // Neither output is written, so a source that went on after this status would use whatever its
  // variables held before.
  Status WAVR_CALL GetBuffer(std::uint32_t, void**, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL CommitBuffer(std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
};

}  // namespace

Status WAVR_CALL CreateSoundReceptor(ReaderInstance* instance, void** object) {
  return SoundReceptor::Create(instance, object);
}

}  // namespace wavread
