// The warnings info gives beside the module's description.
#include "tools/wav/file_warnings.h"

#include "tools/report/duration_text.h"
#include "tools/wav/format_names.h"

namespace wavhost {
namespace {

constexpr std::uint16_t kMsAdpcmTag = 0x0002;
constexpr std::uint16_t kImaAdpcmTag = 0x0011;
constexpr std::uint16_t kGsmTag = 0x0031;
constexpr std::uint32_t kGsmBlockBytes = 65;
constexpr std::uint32_t kGsmBlockFrames = 320;

std::string framesAndTime(std::uint64_t frames, std::uint32_t rate) {
  std::string text = std::to_string(frames) + " frames";
  if (rate != 0) text += " (" + secondsText(static_cast<double>(frames) / rate) + " s)";
  return text;
}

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

std::optional<std::uint64_t> blockCodecFrames(const FormatFields& format, std::uint64_t dataBytes) {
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
  if (format.extension.size() >= 2) perBlock = format.extension[0] | format.extension[1] << 8;
  return blocks * perBlock + samplesInBlock(tag, rest, format.channels);
}

std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict) {
  if (!verdict.data) return 0;
  const RiffChunk& data = walk.chunks[*verdict.data];
  return data.present < verdict.dataLength ? data.present : verdict.dataLength;
}

std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription& sound) {
  std::vector<std::string> warnings;
  if (walk.cut()) warnings.push_back(walkLimitWords(walk));
  if (!verdict.format || !verdict.data) return warnings;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  const std::uint64_t present = dataBytesPresent(walk, verdict);
  const std::uint32_t frameBits = static_cast<std::uint32_t>(sound.channelCount) * sound.bitsPerSample;
  const std::optional<std::uint64_t> decodedPresent = blockCodecFrames(format, present);
  // The block codec's count for the same length the module counted from.
  const std::optional<std::uint64_t> decoded = blockCodecFrames(format, sound.dataLength);

  if (present < sound.dataLength) {
    std::string text = "the data chunk declares " + std::to_string(sound.dataLength) + " bytes and the file holds " +
                       std::to_string(present) + " of them: frames and duration follow the declared size";
    if (decodedPresent)
      text += "; the bytes present decode to " + framesAndTime(*decodedPresent, sound.sampleRate);
    else if (frameBits != 0)
      text += "; the bytes present hold " + framesAndTime(present * 8 / frameBits, sound.sampleRate);
    warnings.push_back(text);
  }
  // What a fact chunk says the frames are, when it says otherwise.
  std::string factNote;
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("fact") && decoded) {
      const std::optional<std::uint32_t> fact = factFrames(chunk);
      if (fact && *fact != *decoded) factNote = " (the fact chunk says " + std::to_string(*fact) + ")";
      break;
    }
  if (sound.bitsPerSample == 0) {
    std::string text = "0 bits per sample: the frame count is unknown (frames 0, duration 0)";
    if (decoded)
      text += std::string("; the ") + formatTagName(format.tag) + " blocks decode to " +
              framesAndTime(*decoded, sound.sampleRate) + factNote;
    warnings.push_back(text);
  } else if (decoded && *decoded != sound.frameCount) {
    warnings.push_back("frames " + std::to_string(sound.frameCount) + " counts " +
                       std::to_string(sound.bitsPerSample) + " bits per sample; the " + formatTagName(format.tag) +
                       " blocks decode to " + framesAndTime(*decoded, sound.sampleRate) + factNote);
  }
  return warnings;
}

}  // namespace wavhost
