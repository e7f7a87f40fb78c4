// SoundDataStream, the ISoundDataStream interface object: a view over the host
// stream of the whole file that shows only the part the receptor agreed to take, in
// the coordinates of the instance's transfer mode. Its first ten operations stand
// where a host stream has them.
#pragma once

#include <cstdint>

#include "module/framework/interface_object.h"
#include "host/module_interfaces.h"
#include "host/sound_description.h"

namespace wavread {

// Not final: Read reaches the view's own GetPosition and GetEnd through its table.
// The destructor is virtual only because the class is open; its entries follow the
// interface's in the table.
class SoundDataStream : public InterfaceObject<ISoundDataStream, SoundDataStream> {
 public:
  explicit SoundDataStream(ReaderInstance* instance) : InterfaceObject(instance) {}
  // Gives back the inner stream without closing it.
  virtual ~SoundDataStream();

  Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) override;
  Status WAVR_CALL Close() override;
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override;
  Status WAVR_CALL StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
  Status WAVR_CALL StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
  Status WAVR_CALL GetPosition(std::uint32_t* position) override;
  Status WAVR_CALL SetPosition(std::uint32_t position) override;
  Status WAVR_CALL GetEnd(std::uint32_t* end) override;
  Status WAVR_CALL Flush() override;
  Status WAVR_CALL StreamOp10(std::uint32_t a, std::uint32_t b) override;
  Status WAVR_CALL SetInnerStream(IHostStream* stream) override;
  Status WAVR_CALL SetOwner(void* owner) override;
  Status WAVR_CALL StreamOp13(std::uint32_t value) override;
  Status WAVR_CALL StreamOp14(std::uint32_t value) override;
  Status WAVR_CALL StreamOp15(std::uint32_t* value) override;

 private:
  ISoundDataStream& self() { return *this; }
  // The mode and the data placement are read from the instance at every call.
  const ReaderInstance& state() const { return *instance(); }

  void* ownerReader_ = nullptr;  // no reference held; nothing reads it
  IHostStream* innerStream_ = nullptr;
  bool opened_ = false;
};

}  // namespace wavread
