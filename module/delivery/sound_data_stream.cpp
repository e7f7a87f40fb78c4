// The view's operations: pass-throughs to the inner stream, positions translated
// between the view's coordinates and the file's, and reads cut at the end of the
// sample data.
#include "module/delivery/sound_data_stream.h"

#include <utility>

#include "module/framework/factories.h"

namespace wavread {
namespace {

// What StreamOp15 reports.
constexpr std::uint32_t kStreamOp15Value = 0x10000;

}  // namespace

SoundDataStream::~SoundDataStream() {
  if (innerStream_ != nullptr) innerStream_->Release();
}

// Passed to the inner stream once: a second Open before a Close reaches nothing.
// The view counts as opened whatever the inner stream answered.
Status WAVR_CALL SoundDataStream::Open(std::uint32_t first, std::uint32_t second) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  if (opened_) return kStatusOk;
  const Status status = innerStream_->Open(first, second);
  opened_ = true;
  return status;
}

Status WAVR_CALL SoundDataStream::Close() {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  if (!opened_) return kStatusOk;
  const Status status = innerStream_->Close();
  opened_ = false;
  return status;
}

// Reads at most up to the end of the view. The cut is worked from what remains
// before the end, so neither a large count nor a position past the end can wrap
// it; past the end the inner stream is asked for 0 bytes. Without a position there
// is nothing to cut against, so a failed GetPosition ends the read.
Status WAVR_CALL SoundDataStream::Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) {
  // Written by the calls on success, read only then.
  std::uint32_t position;
  WAVR_RETURN_IF_FAILED(self().GetPosition(&position));
  std::uint32_t end;
  WAVR_RETURN_IF_FAILED(self().GetEnd(&end));
  const std::uint32_t remaining = position < end ? end - position : 0;
  if (count > remaining) count = remaining;
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  const Status status = innerStream_->Read(buffer, count, delivered);
  // A count above the one asked is cut to it: no more than that was lent, and no
  // byte past the end of the view is shown.
  if (*delivered > count) *delivered = count;
  return status;
}

Status WAVR_CALL SoundDataStream::StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  return innerStream_->StreamOp4(a, b, c);
}

Status WAVR_CALL SoundDataStream::StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  return innerStream_->StreamOp5(a, b, c);
}

// In sample-data mode the view counts from the first sample byte; the caller's
// variable is written only when the inner stream answered.
Status WAVR_CALL SoundDataStream::GetPosition(std::uint32_t* position) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  if (wholeFileMode(state())) return innerStream_->GetPosition(position);
  std::uint32_t inner;  // read only when the inner stream answered
  WAVR_RETURN_IF_FAILED(innerStream_->GetPosition(&inner));
  *position = inner - state().fileDataOffset;
  return kStatusOk;
}

// No bound is applied: a position past the end is passed on, and Read then
// delivers nothing there.
Status WAVR_CALL SoundDataStream::SetPosition(std::uint32_t position) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  const std::uint32_t inner = wholeFileMode(state()) ? position : position + state().fileDataOffset;
  return innerStream_->SetPosition(inner);
}

// The end of the sample data, in the view's coordinates; the inner stream is not asked.
Status WAVR_CALL SoundDataStream::GetEnd(std::uint32_t* end) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  const ReaderInstance& instance = state();
  *end = wholeFileMode(instance) ? instance.fileDataOffset + instance.fileDataLength
                                 : instance.fileDataLength;
  return kStatusOk;
}

Status WAVR_CALL SoundDataStream::Flush() {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  return innerStream_->Flush();
}

Status WAVR_CALL SoundDataStream::StreamOp10(std::uint32_t a, std::uint32_t b) {
  if (innerStream_ == nullptr) return kErrStreamNotSet;
  return innerStream_->StreamOp10(a, b);
}

// The new stream is referenced before the old one is given back, so giving the view
// the stream it already wraps is safe even when the view holds its last reference.
// The old stream is not closed; the view is then not opened.
Status WAVR_CALL SoundDataStream::SetInnerStream(IHostStream* stream) {
  if (stream != nullptr) stream->AddRef();
  IHostStream* const previous = std::exchange(innerStream_, stream);
  opened_ = false;
  if (previous != nullptr) previous->Release();
  return kStatusOk;
}

Status WAVR_CALL SoundDataStream::SetOwner(void* owner) {
  ownerReader_ = owner;
  return kStatusOk;
}

Status WAVR_CALL SoundDataStream::StreamOp13(std::uint32_t) { return kStatusOk; }

Status WAVR_CALL SoundDataStream::StreamOp14(std::uint32_t) { return kStatusOk; }

Status WAVR_CALL SoundDataStream::StreamOp15(std::uint32_t* value) {
  if (value == nullptr) return kErrNotSupported;
  *value = kStreamOp15Value;
  return kStatusOk;
}

Status WAVR_CALL CreateSoundDataStream(ReaderInstance* instance, void** object) {
  return SoundDataStream::Create(instance, object);
}

}  // namespace wavread
