// A sound receptor as lean as a host's own: it lends one buffer of a fixed capacity,
// asks for the sample data alone, and counts what is committed. The stand-in host's
// SoundReceptor also consults the fault plan and may keep a history on every call;
// this one lets the benchmarks measure the module with nothing of that around it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/receptors.h"

namespace bench {

class LendingReceptor final : public wavread::ISoundReceptor {
 public:
  explicit LendingReceptor(std::uint32_t capacity)
      : buffer_(capacity == 0 ? 1 : capacity), capacity_(capacity) {}

  // Answers only its own table's operations; the reader never asks for another.
  wavread::Status WAVR_CALL QueryInterface(const wavread::Guid*, void** object) override;
  // The benchmark owns the receptor; the counts only show that the reader keeps the
  // reference rule.
  std::uint32_t WAVR_CALL AddRef() override { return ++refs_; }
  std::uint32_t WAVR_CALL Release() override { return --refs_; }
  wavread::Status WAVR_CALL AttachStream(wavread::IHostStream*) override {
    return wavread::kStatusOk;
  }
  wavread::Status WAVR_CALL AcceptValue(std::uint32_t) override { return wavread::kStatusOk; }
  // Asks for the sample data alone: the null GUID as the transfer format.
  wavread::Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t,
                                            std::uint32_t, std::uint32_t*, std::uint32_t,
                                            wavread::Guid* transferFormatIds, std::uint32_t,
                                            wavread::Guid*) override;
  wavread::Status WAVR_CALL SetDescription(wavread::SoundDescription* description) override;
  wavread::Status WAVR_CALL GetBuffer(std::uint32_t size, void** buffer,
                                      std::uint32_t* capacity) override;
  // A count larger than the lent capacity is refused with kErrNotSupported.
  wavread::Status WAVR_CALL CommitBuffer(std::uint32_t word, std::uint32_t count) override;

  std::uint64_t bytesCommitted() const { return bytesCommitted_; }
  std::uint64_t commitCalls() const { return commitCalls_; }
  const wavread::SoundDescription* description() const { return description_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::uint32_t capacity_;
  std::uint32_t refs_ = 1;
  std::uint64_t bytesCommitted_ = 0;
  std::uint64_t commitCalls_ = 0;
  const wavread::SoundDescription* description_ = nullptr;
};

}  // namespace bench
