// Frames, counted the ways the tool needs them. A frame is one sample of every
// channel at one instant; the counts below are named apart because they differ:
//
//   frame count     SoundDescription::frameCount: the module's count, the data length
//                   x 8 / (channels x bits per sample). info shows it beside its own.
//   framesByBits    the module's rule applied to another byte count (the bytes a file
//                   cut short holds), for the warnings beside the frame count.
//   frame bytes     the bytes from one frame to the next for the codings stored a
//                   frame at a time (PCM, float, A-law, mu-law): the block alignment,
//                   or channels x whole bytes per sample when that is more (a block
//                   alignment of 0 or too small for the samples). 12-bit samples take
//                   2 bytes, 5-bit ones 1.
//   decoded frames  what a block codec's data decodes to (IMA and Microsoft ADPCM,
//                   GSM 6.10), from its block layout. The fact chunk's count stands
//                   in its place where it is sound (factIsSound): the last block is
//                   padded, and the fact chunk tells how much of it counts.
//   fact frames     for the other codings (MPEG and the like, whose frames have no
//                   fixed size in bytes), the fact chunk's count where there is one.
//
// fileFrames puts these together: the frames a file's own data holds. info, plot,
// levels and extract all take a file's frames from here (fileFrames of the bytes
// present with the first fact chunk's count, and frameBytes as the unit a range is
// cut in), so that they tell one count for one file.
#pragma once

#include <cstdint>
#include <optional>

#include "host/records.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// `bytes` x 8 / (channels x bits per sample); 0 when either is 0.
std::uint64_t framesByBits(std::uint64_t bytes, const wavread::SoundDescription& sound);

// `bytes` x 8 / (channels x bits per sample) for figures of the format chunk.
std::uint64_t framesByBits(std::uint64_t bytes, std::uint32_t channels, std::uint32_t bits);

// max(blockAlign, channels x whole bytes per sample); 0 for no channels or no bits.
std::uint32_t frameStride(const wavread::SoundDescription& sound);
std::uint32_t frameStride(std::uint32_t channels, std::uint32_t bits, std::uint32_t blockAlign);

// Whether the format's coding stores its samples a frame at a time (PCM, float, A-law,
// mu-law; directly or as an extensible file's sub-format).
bool storedByFrames(const FormatFields& format);

// The frame bytes of such a coding: frameStride of its figures (its block align alone
// where the format chunk ends before the bits); 0 for the other codings.
std::uint32_t frameBytes(const FormatFields& format);

// The whole frames of `stride` bytes in `bytes`; 0 for a stride of 0.
std::uint64_t wholeFrames(std::uint64_t bytes, std::uint32_t stride);

// The frames that a block of IMA ADPCM (a 4-byte header per channel, one sample,
// then groups of 4 bytes per channel, 8 samples each) or of Microsoft ADPCM (a
// 7-byte header per channel, two samples, then 4-bit samples) holds in its first
// `bytes` bytes; 0 for no channels or less than the headers.
std::uint64_t imaFramesIn(std::uint64_t bytes, std::uint32_t channels);
std::uint64_t msFramesIn(std::uint64_t bytes, std::uint32_t channels);

// GSM 6.10 as WAV stores it: two frames of 160 samples in each block of 65 bytes.
inline constexpr std::uint32_t kGsmBlockBytes = 65;
inline constexpr std::uint32_t kGsmBlockFrames = 320;

// A block codec's frames in a whole block: what the block align holds by the codec's
// layout, or the extension's samples per block where it names fewer (and not 0).
// Nothing for other formats, a GSM block other than 65 bytes, or a block too small
// for its headers.
std::optional<std::uint64_t> framesPerBlock(const FormatFields& format);

// The frames a block codec's data of `dataBytes` decodes to: whole blocks by the
// frames per block, and a last partial block as far as it goes (no more than a whole
// block's). Nothing where framesPerBlock gives nothing.
std::optional<std::uint64_t> decodedFrames(const FormatFields& format, std::uint64_t dataBytes);

// How a file's own frames were counted.
enum class FramesFrom : std::uint8_t {
  Bytes,    // whole frames of frameBytes
  Blocks,   // a block codec's blocks, decoded
  Fact,     // the fact chunk
  Bits,     // channels x bits per sample, for a coding known no other way
  Unknown,  // nothing tells (0 bits and no fact chunk)
};

struct FileFrames {
  std::uint64_t frames = 0;
  FramesFrom from = FramesFrom::Unknown;
  std::optional<std::uint64_t> decoded;  // a block codec's count, before the fact chunk's
};

// The frames that `dataBytes` of sample data hold by the format, with the fact chunk's
// count where there is one: frameBytes for the codings stored by frames, the blocks
// (or the fact count where it is sound) for block codecs, else the fact count, else
// the bits per sample.
FileFrames fileFrames(const FormatFields& format, std::uint64_t dataBytes, std::optional<std::uint32_t> fact);

// The sample data bytes the file holds for the data chunk the module takes: the
// verdict's length, as far as the file reaches.
std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict);

// The first fact chunk's count, where the file has one that holds a count (found as
// the format and data chunks are: the first of its name in the walk).
std::optional<std::uint32_t> firstFactFrames(const RiffWalk& walk);

// The frames of the sample data of a file the module takes, as the commands that
// receive it count them: fileFrames of the verdict's format over dataBytesPresent,
// with firstFactFrames. Nothing known without a format chunk.
FileFrames deliveredFrames(const RiffWalk& walk, const ScanVerdict& verdict);

// Whether a fact chunk's `fact` frames are sound for block data that decodes to
// `decoded` frames of `perBlock` a block: no more than the blocks hold, and within
// the last of them.
bool factIsSound(std::uint64_t fact, std::uint64_t decoded, std::uint64_t perBlock);

}  // namespace wavhost
