// Frames, counted the ways the tool needs them. A frame is one sample of every
// channel at one instant; the counts below are named apart because they differ:
//
//   frame count     SoundDescription::frameCount: the module's count, the data length
//                   x 8 / (channels x bits per sample). info shows it as it is.
//   framesByBits    the module's rule applied to another byte count (the bytes a file
//                   cut short holds), for the warnings beside the frame count.
//   frame stride    the bytes from one frame to the next where plot decodes samples:
//                   the block alignment, or channels x bytes per sample when that is
//                   more (a block alignment of 0 or too small for the samples).
//   decoded frames  what a block codec's data decodes to (IMA and Microsoft ADPCM,
//                   GSM 6.10), from its block layout.
//
// extract counts no frames: it delivers bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "host/records.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// `bytes` x 8 / (channels x bits per sample); 0 when either is 0.
std::uint64_t framesByBits(std::uint64_t bytes, const wavread::SoundDescription& sound);

// max(blockAlign, channels x bitsPerSample / 8); 0 for no channels or no bytes per sample.
std::uint32_t frameStride(const wavread::SoundDescription& sound);

// The whole frames of `stride` bytes in `bytes`; 0 for a stride of 0.
std::uint64_t wholeFrames(std::uint64_t bytes, std::uint32_t stride);

// The frames a block codec's data of `dataBytes` decodes to: whole blocks by the
// samples per block (the extension's first field, or the codec's layout without it),
// and a last partial block as far as it goes. Nothing for other formats.
std::optional<std::uint64_t> decodedFrames(const FormatFields& format, std::uint64_t dataBytes);

}  // namespace wavhost
