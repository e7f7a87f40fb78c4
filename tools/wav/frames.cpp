// The frame arithmetic of info, plot, levels and extract.
#include "tools/wav/frames.h"

#include "tools/wav/format_names.h"
#include "tools/wav/little_endian.h"

namespace wavhost {
std::uint64_t framesByBits(std::uint64_t bytes, std::uint32_t channels, std::uint32_t bits) {
  // This counts packed bits, unlike frameStride: 1000 bytes of 12-bit stereo are 8000 / 24 = 333
  // frames here, but 250 frames at a stride of 4 bytes.
  const std::uint64_t frameBits = static_cast<std::uint64_t>(channels) * bits;
  return frameBits == 0 ? 0 : bytes * 8 / frameBits;
}

std::uint64_t framesByBits(std::uint64_t bytes, const wavread::SoundDescription& sound) {
  return framesByBits(bytes, sound.channelCount, sound.bitsPerSample);
}

std::uint32_t frameStride(std::uint32_t channels, std::uint32_t bits, std::uint32_t blockAlign) {
  const std::uint64_t samples = std::uint64_t{channels} * ((bits + 7u) / 8u);
  if (samples == 0) return 0;
  // For 12-bit stereo the samples need 4 bytes: a block align of 3 gives 4, and one of 6 stays 6,
  // its extra bytes being padding in each frame.
  return blockAlign >= samples ? blockAlign : static_cast<std::uint32_t>(samples);
}

std::uint32_t frameStride(const wavread::SoundDescription& sound) {
  return frameStride(sound.channelCount, sound.bitsPerSample, sound.blockAlign);
}

bool storedByFrames(const FormatFields& format) {
  const std::uint16_t tag = effectiveTag(format);
  return tag == kPcmTag || tag == kFloatTag || tag == kALawTag || tag == kMuLawTag;
}

std::uint32_t frameBytes(const FormatFields& format) {
  if (!storedByFrames(format) || format.channels == 0) return 0;
  // The block align may itself be 0 here, so callers must still test the result before dividing by
  // it.
  if (!format.hasBits) return format.blockAlign;
  return frameStride(format.channels, format.bitsPerSample, format.blockAlign);
}

FileFrames fileFrames(const FormatFields& format, std::uint64_t dataBytes, std::optional<std::uint32_t> fact) {
  FileFrames counted;
  // Codings stored by frames are settled by their bytes alone, and the fact count is not consulted
  // for them.
  if (const std::uint32_t stride = frameBytes(format); stride != 0) {
    counted.frames = dataBytes / stride;
    counted.from = FramesFrom::Bytes;
    return counted;
  }
  if (storedByFrames(format)) return counted;  // no channels, or nothing of a frame's size
  if (const std::optional<std::uint64_t> perBlock = framesPerBlock(format)) {
    counted.decoded = decodedFrames(format, dataBytes);
    // decodedFrames starts from the same framesPerBlock, which has just given a value, so this
    // optional is filled.
    counted.frames = *counted.decoded;
    counted.from = FramesFrom::Blocks;
    // A sound fact count replaces the frames only. The decoded count stays beside it, so both can
    // be reported.
    if (fact && factIsSound(*fact, *counted.decoded, *perBlock)) {
      counted.frames = *fact;
      counted.from = FramesFrom::Fact;
    }
    return counted;
  }
  if (fact) {
    counted.frames = *fact;
    counted.from = FramesFrom::Fact;
  } else if (format.hasBits && format.channels != 0 && format.bitsPerSample != 0) {
    counted.frames = framesByBits(dataBytes, format.channels, format.bitsPerSample);
    counted.from = FramesFrom::Bits;
  }
  return counted;
}

std::uint64_t wholeFrames(std::uint64_t bytes, std::uint32_t stride) { return stride == 0 ? 0 : bytes / stride; }

std::uint64_t imaFramesIn(std::uint64_t bytes, std::uint32_t channels) {
  const std::uint64_t header = std::uint64_t{4} * channels;
  if (channels == 0 || bytes < header) return 0;
  // A group is as large as the headers, 4 bytes per channel, so the header size also divides.
  // Dividing first drops an incomplete group: a mono block of 256 bytes holds 1 + 63 x 8 = 505
  // frames.
  return 1 + (bytes - header) / header * 8;
}

std::uint64_t msFramesIn(std::uint64_t bytes, std::uint32_t channels) {
  const std::uint64_t header = std::uint64_t{7} * channels;
  if (channels == 0 || bytes < header) return 0;
  // Each byte holds two 4-bit samples, shared among the channels: 256 mono bytes give 2 + 249 x 2
  // = 500 frames.
  return 2 + (bytes - header) * 2 / channels;
}

std::optional<std::uint64_t> framesPerBlock(const FormatFields& format) {
  const std::uint16_t tag = format.tag;
  // decodedFrames divides by the block align and relies on this test to exclude 0.
  if (format.channels == 0 || format.blockAlign == 0) return std::nullopt;
  if (tag == kGsmTag) {
    // GSM 6.10 as WAV stores two 160-sample frames in each 65-byte block.
    if (format.blockAlign != kGsmBlockBytes) return std::nullopt;
    return kGsmBlockFrames;
  }
  if (tag != kMsAdpcmTag && tag != kImaAdpcmTag) return std::nullopt;
  std::uint64_t perBlock = tag == kImaAdpcmTag ? imaFramesIn(format.blockAlign, format.channels)
                                               : msFramesIn(format.blockAlign, format.channels);
  if (perBlock == 0) return std::nullopt;
  // The extension's first field is the samples per block, where it names a count the
  // block holds.
  if (format.extension.size() >= 2) {
    const std::uint16_t named = le16(format.extension.data());
    // The named count can only lower the layout's. Where a block holds 505 frames, 400 is taken,
    // while 0 or 600 is ignored.
    if (named != 0 && named < perBlock) perBlock = named;
  }
  return perBlock;
}

std::optional<std::uint64_t> decodedFrames(const FormatFields& format, std::uint64_t dataBytes) {
  const std::optional<std::uint64_t> perBlock = framesPerBlock(format);
  if (!perBlock) return std::nullopt;
  const std::uint64_t blocks = dataBytes / format.blockAlign;
  // An incomplete GSM block adds no frames, unlike the ADPCM remainder below.
  if (format.tag == kGsmTag) return blocks * *perBlock;
  const std::uint64_t rest = dataBytes % format.blockAlign;
  std::uint64_t restFrames = format.tag == kImaAdpcmTag ? imaFramesIn(rest, format.channels)
                                                        : msFramesIn(rest, format.channels);
  // The remainder is measured by layout alone, so a lower named count must cap it: 252 mono IMA
  // bytes hold 497 frames, but count as 400 where a whole block is named as 400.
  if (restFrames > *perBlock) restFrames = *perBlock;
  return blocks * *perBlock + restFrames;
}

std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict) {
  if (!verdict.data) return 0;
  // The verdict holds an index into this walk's chunks, so the two must belong together.
  const RiffChunk& data = walk.chunks[*verdict.data];
  return data.present < verdict.dataLength ? data.present : verdict.dataLength;
}

std::optional<std::uint32_t> firstFactFrames(const RiffWalk& walk) {
  // The search ends at the first fact chunk even if it gives no count; a later one is not tried.
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("fact")) return factFrames(chunk);
  return std::nullopt;
}

FileFrames deliveredFrames(const RiffWalk& walk, const ScanVerdict& verdict) {
  if (!verdict.format) return {};
  return fileFrames(decodeFormat(walk.chunks[*verdict.format]), dataBytesPresent(walk, verdict), firstFactFrames(walk));
}

bool factIsSound(std::uint64_t fact, std::uint64_t decoded, std::uint64_t perBlock) {
  // With 505 frames a block and 1010 decoded, counts from 506 to 1010 pass, and 505 would leave
  // the last block unused. Adding perBlock, rather than subtracting it from decoded, avoids
  // unsigned wraparound when decoded is the smaller.
  return fact <= decoded && fact + perBlock > decoded;
}

}  // namespace wavhost
