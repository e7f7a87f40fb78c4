// The frame arithmetic of info's warnings and plot's decoding.
#include "tools/wav/frames.h"

#include "tools/wav/format_names.h"
#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

constexpr std::uint32_t kGsmBlockBytes = 65;
constexpr std::uint32_t kGsmBlockFrames = 320;

// Samples per channel in a block of `bytes`, by the codec's layout: IMA ADPCM has a
// 4-byte header per channel (one sample) and then 4-bit samples; Microsoft ADPCM a
// 7-byte header per channel (two samples) and then 4-bit samples.
std::uint64_t samplesInBlock(std::uint16_t tag, std::uint64_t bytes, std::uint16_t channels) {
  if (tag == kImaAdpcmTag) {
    if (bytes < 4u * channels) return 0;
    return 1 + (bytes - 4u * channels) / (4u * channels) * 8;
  }
  if (bytes < 7u * channels) return 0;
  return 2 + (bytes - 7u * channels) * 2 / channels;
}

}  // namespace

std::uint64_t framesByBits(std::uint64_t bytes, const wavread::SoundDescription& sound) {
  const std::uint64_t frameBits = static_cast<std::uint64_t>(sound.channelCount) * sound.bitsPerSample;
  return frameBits == 0 ? 0 : bytes * 8 / frameBits;
}

std::uint32_t frameStride(const wavread::SoundDescription& sound) {
  const std::uint32_t samples = sound.channelCount * (sound.bitsPerSample / 8);
  if (samples == 0) return 0;
  return sound.blockAlign >= samples ? sound.blockAlign : samples;
}

std::uint64_t wholeFrames(std::uint64_t bytes, std::uint32_t stride) { return stride == 0 ? 0 : bytes / stride; }

std::optional<std::uint64_t> decodedFrames(const FormatFields& format, std::uint64_t dataBytes) {
  const std::uint16_t tag = format.tag;
  if (tag != kMsAdpcmTag && tag != kImaAdpcmTag && tag != kGsmTag) return std::nullopt;
  if (format.channels == 0 || format.blockAlign == 0) return std::nullopt;
  const std::uint64_t blocks = dataBytes / format.blockAlign;
  const std::uint64_t rest = dataBytes % format.blockAlign;
  if (tag == kGsmTag) {
    // GSM 6.10 as WAV stores two 160-sample frames in each 65-byte block.
    if (format.blockAlign != kGsmBlockBytes) return std::nullopt;
    return blocks * kGsmBlockFrames;
  }
  // The extension's first field is the samples per block; without it, the layout tells.
  std::uint64_t perBlock = samplesInBlock(tag, format.blockAlign, format.channels);
  if (format.extension.size() >= 2) perBlock = le16(format.extension.data());
  return blocks * perBlock + samplesInBlock(tag, rest, format.channels);
}

}  // namespace wavhost
