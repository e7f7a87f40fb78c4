// IWavReader (operations not yet built answer kErrNotSupported).
#include "framework/factories.h"
#include "host/module_interfaces.h"
#include "reader/sound_description.h"

namespace wavread {
namespace {

// Hands out, through CreateWavReader, a reader whose own operations all answer kErrNotSupported at
// once: none reads its arguments, writes through an output pointer or changes a member. The class
// sits in an unnamed namespace, so other code reaches it only by its interface, and creation goes
// through the Create inherited from InterfaceObject. Two members hold counted references, which
// the destructor gives back.
class WavReader final : public InterfaceObject<IWavReader, WavReader> {
 public:
  explicit WavReader(ReaderInstance* instance) : InterfaceObject(instance) {}
  ~WavReader() {
    // Null means that no reference is held, so a reader without a source or a data view is
    // destroyed without a release.
    if (source_ != nullptr) source_->Release();
    if (dataView_ != nullptr) dataView_->Release();
  }
  // The count stays unwritten, so a caller must check the status first. WavWriter's
  // listsSoundReceptorKind does, and takes this answer as a source that lists no sound receptor
  // kind.
  Status WAVR_CALL GetReceptorKindCount(std::int32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL GetReceptorKind(std::uint32_t, Guid*) override { return kErrNotSupported; }
  Status WAVR_CALL SetSource(IComponent*) override { return kErrNotSupported; }
  Status WAVR_CALL SetAuxObject(IComponent*) override { return kErrNotSupported; }
  Status WAVR_CALL GetAuxObject(IComponent**) override { return kErrNotSupported; }
  Status WAVR_CALL GetDefaultAuxObject(IComponent**) override { return kErrNotSupported; }
  Status WAVR_CALL QueryValue(std::uint32_t, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL PutValue(std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL QueryState(std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL QueryText(std::uint32_t, char*, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL Perform(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL ReadSound(IReceptor*, const Guid*) override { return kErrNotSupported; }
  Status WAVR_CALL ScanWaveChunks(IHostStream*, SoundDescription*) override { return kErrNotSupported; }
  Status WAVR_CALL CreateDataView(IComponent*, ISoundDataStream**, IHostStream**) override {
    return kErrNotSupported;
  }
  Status WAVR_CALL TransferPiece(ISoundDataStream*, ISoundReceptor*, std::uint32_t,
                                 std::uint32_t*) override {
    return kErrNotSupported;
  }

 private:
  IComponent* source_ = nullptr;
  ISoundDataStream* dataView_ = nullptr;
  bool prepared_ = false;
  std::uint32_t transferPosition_;
};

}  // namespace

Status WAVR_CALL CreateWavReader(ReaderInstance* instance, void** object) {
  return WavReader::Create(instance, object);
}

}  // namespace wavread
