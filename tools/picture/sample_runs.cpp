// The decoders picked once per layout, and the runs' scratch sized for them.
#include "tools/picture/sample_runs.h"

#include <utility>

namespace wavhost {
namespace {

// Filled on the first call, when the static is initialised, and then shared by every decoder; the
// references handed out stay valid because the static is never rebuilt. Index 0 holds A-law, index
// 1 µ-law.
const std::array<std::array<std::int16_t, 256>, 2>& byteTables() {
  static const auto tables = [] {
    std::array<std::array<std::int16_t, 256>, 2> t{};
    for (int code = 0; code < 256; ++code) {
      t[0][code] = decodeALaw(static_cast<std::uint8_t>(code));
      t[1][code] = decodeMuLaw(static_cast<std::uint8_t>(code));
    }
    return t;
  }();
  return tables;
}

}  // namespace

bool isDecodedCoding(SampleCoding coding) {
  return coding == SampleCoding::ALaw || coding == SampleCoding::MuLaw || isBlockCoding(coding);
}

// For other codings table_ stays null, so decodeFrames, which dereferences it unchecked, may be
// called for A-law and µ-law alone.
UnitDecoder::UnitDecoder(const SampleLayout& layout)
    : coding_(layout.coding), channels_(layout.channels), coefficients_(layout.coefficients) {
  if (coding_ == SampleCoding::ALaw) table_ = &byteTables()[0];
  if (coding_ == SampleCoding::MuLaw) table_ = &byteTables()[1];
}

void UnitDecoder::decodeFrames(const std::uint8_t* bytes, std::size_t units, std::size_t stride,
                               std::int16_t* out) const {
  const std::array<std::int16_t, 256>& table = *table_;
  // Without padding between frames the samples lie back to back and one flat loop serves;
  // otherwise each step of stride passes over the bytes after the last channel.
  if (stride == channels_) {
    for (std::size_t i = 0; i < units * channels_; ++i) out[i] = table[bytes[i]];
    return;
  }
  for (std::size_t f = 0; f < units; ++f, bytes += stride)
    for (std::uint32_t c = 0; c < channels_; ++c) *out++ = table[bytes[c]];
}

std::size_t UnitDecoder::decodeBlock(const std::uint8_t* block, std::size_t bytes, std::size_t maxFrames,
                                     std::int16_t* out) {
  switch (coding_) {
    case SampleCoding::ImaAdpcm: return decodeImaBlock(block, bytes, channels_, maxFrames, out);
    case SampleCoding::MsAdpcm: return decodeMsBlock(block, bytes, channels_, coefficients_, maxFrames, out);
    case SampleCoding::Gsm610: {
      // A GSM block cut short gives no frames. A whole one is decoded without regard to maxFrames,
      // which lowers just the returned count, so out needs room for the full block.
      if (bytes < kGsmBlockBytes) return 0;
      const std::size_t frames = gsm_.decodeBlock(block, out);
      return frames < maxFrames ? frames : maxFrames;
    }
    default: return 0;
  }
}

SampleRuns::SampleRuns(SampleLayout layout, std::uint64_t end, std::uint64_t first)
    : layout_(std::move(layout)), end_(end), first_(first), decoder_(layout_) {
  if (isBlockCoding(layout_.coding))
    decoded_.resize(std::size_t{layout_.framesPerUnit} * layout_.channels);
  else if (isDecodedCoding(layout_.coding))
    decoded_.resize(kDecodedRun > layout_.channels ? kDecodedRun : layout_.channels);
}

}  // namespace wavhost
