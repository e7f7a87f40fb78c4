// ISoundReceptor: the class's own receptor, into which the writer lets a source
// deliver. It accepts every call, keeps nothing and writes nowhere; only GetBuffer
// refuses, since it has no buffer to lend.
#include "module/framework/factories.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

class SoundReceptor final : public InterfaceObject<ISoundReceptor, SoundReceptor> {
 public:
  explicit SoundReceptor(ReaderInstance* instance) : InterfaceObject(instance) {}

  // The stream is neither referenced nor called: nothing is ever written to it.
  Status WAVR_CALL AttachStream(IHostStream*) override { return kStatusOk; }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kStatusOk; }
  // Writes nothing back, so every proposal of the caller stands.
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t,
                                   std::uint32_t*, std::uint32_t, Guid*, std::uint32_t,
                                   Guid*) override {
    return kStatusOk;
  }
  // The record is neither read nor kept.
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kStatusOk; }

  // There is no buffer to lend. Answering success would leave the caller with an
  // undefined address and capacity to read into, so the receptor says plainly that it
  // takes no data: a null buffer, a capacity of 0 and kErrNotSupported, which ends a
  // delivery into it at once with that status.
  Status WAVR_CALL GetBuffer(std::uint32_t, void** buffer, std::uint32_t* capacity) override {
    if (buffer != nullptr) *buffer = nullptr;
    if (capacity != nullptr) *capacity = 0;
    return kErrNotSupported;
  }

  // The bytes are discarded.
  Status WAVR_CALL CommitBuffer(std::uint32_t, std::uint32_t) override { return kStatusOk; }
};

}  // namespace

Status WAVR_CALL CreateSoundReceptor(ReaderInstance* instance, void** object) {
  return SoundReceptor::Create(instance, object);
}

}  // namespace wavread
