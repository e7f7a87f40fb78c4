// The lean sound receptor's operations.
#include "bench/lending_receptor.h"

namespace bench {

// Takes the reader's pieces into one buffer allocated at construction and lent again for each
// piece, so receiving data allocates nothing here. Format negotiation and the description are
// accepted as they come, and CommitBuffer keeps the totals.
wavread::Status WAVR_CALL LendingReceptor::QueryInterface(const wavread::Guid*, void** object) {
  if (object != nullptr) *object = nullptr;
  return wavread::kErrNoSuchInterface;
}

wavread::Status WAVR_CALL LendingReceptor::NegotiateFormat(std::uint32_t, std::uint32_t*,
                                                           std::uint32_t, std::uint32_t,
                                                           std::uint32_t*, std::uint32_t,
                                                           wavread::Guid* transferFormatIds,
                                                           std::uint32_t, wavread::Guid*) {
  // Only the first entry is written, so the caller must supply room for at least one.
  transferFormatIds[0] = wavread::kNullGuid;
  return wavread::kStatusOk;
}

wavread::Status WAVR_CALL LendingReceptor::SetDescription(wavread::SoundDescription* description) {
  // Keeps the pointer and no copy, so it is usable only while the caller's description lives.
  description_ = description;
  return wavread::kStatusOk;
}

wavread::Status WAVR_CALL LendingReceptor::GetBuffer(std::uint32_t, void** buffer,
                                                     std::uint32_t* capacity) {
  *buffer = buffer_.data();
  *capacity = capacity_;
  return wavread::kStatusOk;
}

wavread::Status WAVR_CALL LendingReceptor::CommitBuffer(std::uint32_t, std::uint32_t count) {
  // Checked before the totals change, so a refused commit leaves no trace in them.
  if (count > capacity_) return wavread::kErrNotSupported;
  ++commitCalls_;
  bytesCommitted_ += count;
  return wavread::kStatusOk;
}

}  // namespace bench
