// Which codings are read, and how: the format chunk's fields made into a layout.
#include "tools/picture/sample_layout.h"

#include <optional>
#include <string>

#include "tools/report/count_words.h"
#include "tools/wav/format_names.h"
#include "tools/wav/frames.h"

namespace wavhost {
namespace {

// Ends the refusal for drawing, so it has to agree with what codingFor accepts for
// SampleUse::Draw. The escaped bytes are the UTF-8 form of µ.
const char* const kDrawnCodings =
    "plot draws PCM of 1 to 32 bits, IEEE float of 32 or 64 bits, A-law and \xC2\xB5-law of 8 bits, "
    "and IMA and Microsoft ADPCM of 4 bits";

// Nothing when the tag is unknown or its bits per sample do not fit it; sampleLayoutFor turns that
// into the message.
std::optional<SampleCoding> codingFor(std::uint16_t tag, std::uint32_t bits, SampleUse use) {
  switch (tag) {
    case kPcmTag:
      // In its container of whole bytes: 12 bits are read as 16, with the valid bits on top.
      switch ((bits + 7) / 8) {
        case 1: return bits == 0 ? std::nullopt : std::optional(SampleCoding::UnsignedPcm8);
        case 2: return SampleCoding::SignedPcm16;
        case 3: return SampleCoding::SignedPcm24;
        case 4: return SampleCoding::SignedPcm32;
        // 0 bits round to 0 bytes and 33 bits to 5, so both end here.
        default: return std::nullopt;
      }
    case kFloatTag:
      // Floats need an exact width: unlike PCM, they are not rounded up to a container.
      if (bits == 32) return SampleCoding::Float32;
      if (bits == 64) return SampleCoding::Float64;
      return std::nullopt;
    case kALawTag: return bits == 8 ? std::optional(SampleCoding::ALaw) : std::nullopt;
    case kMuLawTag: return bits == 8 ? std::optional(SampleCoding::MuLaw) : std::nullopt;
    case kImaAdpcmTag: return bits == 4 ? std::optional(SampleCoding::ImaAdpcm) : std::nullopt;
    case kMsAdpcmTag: return bits == 4 ? std::optional(SampleCoding::MsAdpcm) : std::nullopt;
    // Its bits per sample are 0 as often as not: the block layout tells.
    case kGsmTag: return use == SampleUse::Decode ? std::optional(SampleCoding::Gsm610) : std::nullopt;
    default: return std::nullopt;
  }
}

// Unsigned, so that it serves for a count; coefficients are cast to signed by the caller. The
// caller also makes sure that at + 1 is inside the vector.
std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

// The limits are compared with stored values, before the offset is taken off: for 8 bits, 128 is
// level 0, and 0 and 255 are the clipping values.
LevelScale levelScaleOf(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return {128, 128, 0, 255};
    case SampleCoding::SignedPcm24: return {0, 8388608.0, -8388608, 8388607};
    case SampleCoding::SignedPcm32: return {0, 2147483648.0, -2147483648LL, 2147483647};
    case SampleCoding::ALaw: return {0, 32768, -kALawPeak, kALawPeak};
    case SampleCoding::MuLaw: return {0, 32768, -kMuLawPeak, kMuLawPeak};
    default: return {};  // 16-bit PCM and the ADPCM codings; floats have none
  }
}

// No default case, so a compiler can warn when a coding is added to the enum and forgotten here.
std::uint32_t sampleBytesOf(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return 1;
    case SampleCoding::SignedPcm16: return 2;
    case SampleCoding::SignedPcm24: return 3;
    case SampleCoding::SignedPcm32: return 4;
    case SampleCoding::Float32: return 4;
    case SampleCoding::Float64: return 8;
    case SampleCoding::ALaw: return 1;
    case SampleCoding::MuLaw: return 1;
    case SampleCoding::ImaAdpcm: return 0;
    case SampleCoding::MsAdpcm: return 0;
    case SampleCoding::Gsm610: return 0;
  }
  return 0;
}

// Valid bits stand at the top, so the highest value has zeros below them: 12 bits in 16 reach
// 32767 - 15 = 32752. The lowest value already has zeros there and stays.
LevelScale levelScaleOf(const SampleLayout& layout) {
  LevelScale scale = levelScaleOf(layout.coding);
  if (layout.paddingBits != 0 && layout.paddingBits < 32) scale.highest -= (1LL << layout.paddingBits) - 1;
  return scale;
}

bool isBlockCoding(SampleCoding coding) {
  return coding == SampleCoding::ImaAdpcm || coding == SampleCoding::MsAdpcm || coding == SampleCoding::Gsm610;
}

// The coding is settled first, since the later checks depend on it; each failure returns before
// any layout is built.
Expected<SampleLayout> sampleLayoutFor(const FormatFields& format, SampleUse use) {
  const std::uint16_t tag = effectiveTag(format);
  const std::optional<SampleCoding> coding = codingFor(tag, format.bitsPerSample, use);
  if (!coding) {
    const std::string name = format.extensible ? formatText(format) : "format tag " + formatText(format);
    if (use == SampleUse::Decode)
      return failure("plot", name + " with " + std::to_string(format.bitsPerSample) +
                                 " bits per sample is not decoded: extract --decode decodes the codings plot draws "
                                 "and GSM 6.10");
    return failure("plot", name + " with " + std::to_string(format.bitsPerSample) +
                               " bits per sample is not drawn: " + kDrawnCodings);
  }
  if (format.channels == 0) return failure("plot", "the file declares no channels");
  if (*coding == SampleCoding::Gsm610 && format.channels != 1)
    return failure("plot", "GSM 6.10 is mono, and the file declares " + plural(format.channels, "channel"));
  // Refused here, since a decoder in such a build would give 0 samples for each block.
  if (*coding == SampleCoding::Gsm610 && !gsmDecodes())
    return failure("plot", "GSM 6.10 decoding needs a build of wavhost with libgsm, which this one is not; "
                           "every other coding decodes");
  SampleLayout layout;
  layout.coding = *coding;
  layout.channels = format.channels;
  if (!isBlockCoding(*coding)) {
    if (tag == kPcmTag) {
      const std::uint32_t container = sampleBytesOf(*coding) * 8;
      // The valid bits count only in an extensible format, and only when they are nonzero and
      // narrower than the declared width; otherwise the declared width is used. 24 valid bits in
      // 32 leave 8 bits of padding, and a plain 20-bit sample in 3 bytes leaves 4.
      const std::uint32_t valid = format.extensible && format.validBits != 0 && format.validBits < format.bitsPerSample
                                      ? format.validBits
                                      : format.bitsPerSample;
      layout.paddingBits = valid < container ? container - valid : 0;
    }
    // The frames of info's count: its unit is the one frame arithmetic's.
    layout.unitBytes = frameBytes(format);
    // framesPerUnit keeps its default of 1: the unit is a single frame.
    return layout;
  }
  // For a block coding the unit is the whole block, so its frame count has to be worked out from
  // the block's size.
  layout.unitBytes = format.blockAlign;
  const std::optional<std::uint64_t> perBlock = framesPerBlock(format);
  if (!perBlock) {
    // No frame count means that the block cannot be decoded, so the layout is refused here rather
    // than left with a useless unit.
    return failure("plot", "the block align of " + plural(format.blockAlign, "byte") + " is too small for " +
                               plural(format.channels, "channel") + " of " + formatTagName(tag));
  }
  layout.framesPerUnit = static_cast<std::uint32_t>(*perBlock);
  if (*coding == SampleCoding::MsAdpcm) {
    // The predictor pairs follow the samples per block and their count.
    if (format.extension.size() >= 4) {
      // The extension holds the samples per block at 0, the number of pairs at 2, and from 4 on
      // the pairs, 4 bytes each.
      const std::size_t count = read16(format.extension, 2);
      // The declared count may exceed what the extension holds, so the loop also stops at its end:
      // with 10 bytes and a count of 7, one pair is read.
      for (std::size_t i = 0; i < count && 4 + 4 * i + 4 <= format.extension.size(); ++i)
        layout.coefficients.push_back({static_cast<std::int16_t>(read16(format.extension, 4 + 4 * i)),
                                       static_cast<std::int16_t>(read16(format.extension, 6 + 4 * i))});
    }
    // An extension that is too short, or that declares no pairs, falls back to the standard seven;
    // with an empty table decodeMsBlock would predict 0 for every block.
    if (layout.coefficients.empty()) layout.coefficients = standardMsCoefficients();
  }
  return layout;
}

// The verdict's index picks the format chunk, its fields give the layout, and only then are the
// frames counted. `use` is passed on to sampleLayoutFor, which is what lets GSM 6.10 through for
// decoding.
Expected<FileSamples> fileSamples(const RiffWalk& walk, const ScanVerdict& verdict, SampleUse use) {
  if (!verdict.format)
    return failure("plot", "wavhost's own reading of the file finds no format chunk, so the encoding is unknown");
  FileSamples samples;
  samples.format = decodeFormat(walk.chunks[*verdict.format]);
  Expected<SampleLayout> layout = sampleLayoutFor(samples.format, use);
  // The layout's failure is handed on unchanged, so the caller sees the reason that
  // sampleLayoutFor gave.
  if (!layout) return layout.failure();
  samples.layout = std::move(*layout);
  samples.frames = deliveredFrames(walk, verdict).frames;
  return samples;
}

}  // namespace wavhost
