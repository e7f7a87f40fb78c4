// Decoders for the compressed codings: A-law and µ-law (one byte a sample), the two
// 4-bit ADPCM block codings of WAV files, IMA and Microsoft, and GSM 6.10 (through
// libgsm, where the build has it). Each gives 16-bit linear samples, interleaved by
// channel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/wav/frames.h"  // imaFramesIn, msFramesIn, kGsmBlockFrames: the frames a block holds

namespace wavhost {

// The largest magnitudes the byte codings reach, on the 16-bit scale.
inline constexpr int kALawPeak = 32256;
inline constexpr int kMuLawPeak = 32124;

std::int16_t decodeALaw(std::uint8_t code);
std::int16_t decodeMuLaw(std::uint8_t code);

// IMA ADPCM (format tag 0x11). A block begins, per channel, with 4 bytes: the first
// sample (16-bit) and the step index; then come groups of 4 bytes per channel in
// turn, each 8 samples of 4 bits, low nibble first.
inline constexpr std::uint32_t kImaHeaderBytes = 4;
// Decodes one block into `out` (frames x channels samples), at most `maxFrames`
// frames; returns the frames written.
std::size_t decodeImaBlock(const std::uint8_t* block, std::size_t bytes, std::uint32_t channels, std::size_t maxFrames,
                           std::int16_t* out);

// Microsoft ADPCM (format tag 2). A block begins with, field by field and each for
// every channel in turn, the predictor index (1 byte), the step (16-bit), the second
// and the first sample (16-bit); the first sample is the older one. Then come 4-bit
// codes, high nibble first, one per channel in turn.
inline constexpr std::uint32_t kMsHeaderBytes = 7;
using MsCoefficients = std::vector<std::array<std::int16_t, 2>>;
// The seven predictor pairs every encoder writes into the format chunk.
const MsCoefficients& standardMsCoefficients();
// As decodeImaBlock. A predictor index beyond `coefficients` predicts nothing (its
// pair counts as 0, 0): the codes still give the block's shape.
std::size_t decodeMsBlock(const std::uint8_t* block, std::size_t bytes, std::uint32_t channels,
                          const MsCoefficients& coefficients, std::size_t maxFrames, std::int16_t* out);

// GSM 6.10 as WAV stores it (format tag 0x31): mono, blocks of 65 bytes that hold two
// frames of 160 samples, the first in 33 bytes and the second in 32. Unlike the ADPCM
// blocks, a block's decoding depends on every block before it, so a decoder is fed
// the blocks in order from the first.
// Whether this build decodes GSM (it was built with libgsm).
bool gsmDecodes();
class GsmDecoder {
 public:
  GsmDecoder();
  ~GsmDecoder();
  GsmDecoder(GsmDecoder&&) noexcept;
  GsmDecoder& operator=(GsmDecoder&&) noexcept;
  // Decodes the next block of 65 bytes into 320 samples; returns the samples written
  // (0 where the build has no GSM decoder).
  std::size_t decodeBlock(const std::uint8_t* block, std::int16_t* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wavhost
