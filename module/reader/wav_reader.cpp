// IWavReader's own operations: the receptor kinds it serves, the source, the
// auxiliary object, the refused queries and the chunk scan. The transfer
// operations are in delivery/sound_transfer.cpp.
#include "module/reader/wav_reader.h"

#include "module/framework/factories.h"
#include "module/framework/host_aux_object.h"
#include "host/host_callback.h"
#include "host/ids.h"
#include "module/reader/wav_scan.h"

namespace wavread {
namespace {

// The kinds served, in the order GetReceptorKind lists them.
constexpr const Guid* kServedKinds[] = {&kSoundReceptorKind, &kStreamReceptorKind};
constexpr std::uint32_t kServedKindCount = sizeof(kServedKinds) / sizeof(kServedKinds[0]);

}  // namespace

WavReader::~WavReader() {
  if (source_ != nullptr) source_->Release();
  if (dataView_ != nullptr) dataView_->Release();
  releaseRetired();
}

Status WAVR_CALL WavReader::GetReceptorKindCount(std::int32_t* count) {
  *count = static_cast<std::int32_t>(kServedKindCount);
  return kStatusOk;
}

Status WAVR_CALL WavReader::GetReceptorKind(std::uint32_t index, Guid* kindId) {
  if (index >= kServedKindCount) return kErrNotSupported;
  *kindId = *kServedKinds[index];
  return kStatusOk;
}

// Any transfer under way is dropped with the old source: the view goes without
// being closed, and the next ReadSound prepares afresh. The new source is referenced
// before the old one is given back, so passing the source already held is safe
// even when the reader holds its last reference.
Status WAVR_CALL WavReader::SetSource(IComponent* source) {
  if (source != nullptr) source->AddRef();
  if (source_ != nullptr) source_->Release();
  source_ = source;
  dropView();
  prepared_ = false;
  return kStatusOk;
}

// The reader keeps no auxiliary object: the host's default is handed out fresh.
Status WAVR_CALL WavReader::SetAuxObject(IComponent*) { return kStatusOk; }

Status WAVR_CALL WavReader::GetAuxObject(IComponent** object) {
  return self().GetDefaultAuxObject(object);
}

// Asks the host's auxiliary service for a fresh object, written straight into the
// caller's variable.
Status WAVR_CALL WavReader::GetDefaultAuxObject(IComponent** object) {
  return obtainHostAuxObject(*state().header.hostCallback, object);
}

// The refused queries clear their results first, so a caller that ignores the
// status reads 0 or an empty text.
Status WAVR_CALL WavReader::QueryValue(std::uint32_t, std::uint32_t* value) {
  *value = 0;
  return kErrNotSupported;
}

Status WAVR_CALL WavReader::PutValue(std::uint32_t, std::uint32_t) { return kStatusOk; }

Status WAVR_CALL WavReader::QueryState(std::uint32_t* value) {
  *value = 0;
  return kErrNotSupported;
}

Status WAVR_CALL WavReader::QueryText(std::uint32_t, char* text, std::uint32_t* value) {
  text[0] = '\0';
  *value = 0;
  return kErrNotSupported;
}

Status WAVR_CALL WavReader::Perform(std::uint32_t) { return kErrNotSupported; }

Status WAVR_CALL WavReader::ScanWaveChunks(IHostStream* stream, SoundDescription* description) {
  if (stream == nullptr || description == nullptr) return kStatusOk;
  return scanWaveChunks(*stream, *description, state().compressionId);
}

// A view that cannot be kept for lack of memory keeps the reader's reference for
// ever: a view that stays is better than one freed under a running call.
void WavReader::dropView() {
  ISoundDataStream* const view = dataView_;
  if (view == nullptr) return;
  dataView_ = nullptr;
  if (callsRunning_ == 0) {
    view->Release();
    return;
  }
  void* block = AllocFromHost(sizeof(RetiredView), header().hostAllocator);
  if (block != nullptr) retired_ = new (block) RetiredView{view, retired_};
}

void WavReader::releaseRetired() {
  while (RetiredView* const retired = retired_) {
    retired_ = retired->next;
    ISoundDataStream* const view = retired->view;
    FreeToHost(retired, header().hostAllocator);
    view->Release();
  }
}

Status WAVR_CALL CreateWavReader(ReaderInstance* instance, void** object) {
  return WavReader::Create(instance, object);
}

}  // namespace wavread
