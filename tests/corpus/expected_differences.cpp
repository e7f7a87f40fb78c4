// The table of intended differences. Each rule names the files it covers precisely
// and checks that the module did exactly what the rule says, so that a rule cannot
// hide a different fault in the same aspect.
#include "corpus/expected_differences.h"

#include <sndfile.h>

namespace corpus {
namespace {

using namespace wavread;

// The highest position that a 32-bit field can hold.
constexpr std::uint32_t kLastPosition = 0xFFFFFFFF;
constexpr std::uint16_t kPcmTag = 1;
constexpr std::uint16_t kExtensibleTag = 0xFFFE;

const SoundDescription& described(const Observation& o) { return o.module.sampleData.description; }

// Asks for this one status, so a file refused for another reason, such as a failed read, is not
// excused by the acceptance rules.
bool refusedAsBadWaveFile(const Observation& o) {
  return o.module.sampleData.firstStatus == kErrBadWaveFile;
}

// Recomputes the count from the module's own length, channels and bits. A frame rule therefore
// excuses a difference from libsndfile only while frameCount still follows the module's formula.
bool frameCountFromBitsPerSample(const Observation& o) {
  const SoundDescription& sound = described(o);
  return sound.frameCount ==
         framesFromBitsPerSample(sound.dataLength, sound.channelCount, sound.bitsPerSample);
}

// The limit itself is allowed: a float file at 44100 is not covered, one at 48000 is. Files with
// tag 1 are not covered at any rate.
bool refusedAboveTheRateLimit(const Observation& o) {
  return o.layout.formatTag != kPcmTag && o.layout.sampleRate > 44100 && refusedAsBadWaveFile(o);
}

bool refusedAsRf64(const Observation& o) { return o.layout.container == "RF64" && refusedAsBadWaveFile(o); }

// Only these three codecs are covered. For 1000 bytes of 4-bit stereo the formula gives 8000 / 8 =
// 1000 frames, and for GSM with 0 bits it gives 0.
bool blockCodecFramesFromBits(const Observation& o) {
  const int encoding = o.reference.encoding;
  return (encoding == SF_FORMAT_IMA_ADPCM || encoding == SF_FORMAT_MS_ADPCM ||
          encoding == SF_FORMAT_GSM610) &&
         frameCountFromBitsPerSample(o);
}

bool declaredLengthBeyondTheFile(const Observation& o) {
  return o.layout.declaredDataSize > o.layout.availableDataSize && frameCountFromBitsPerSample(o);
}

// Covers a declared size that would carry the end past the last position. With data at byte 44 the
// length must be cut to 0xFFFFFFD3, so that the absolute end is exactly 0xFFFFFFFF.
bool placeholderEndsAtLastPosition(const Observation& o) {
  const auto offset = static_cast<std::uint32_t>(o.layout.dataOffset);
  // Subtracting the offset from the limit avoids the wrap that adding it to the declared size
  // could cause.
  if (o.layout.declaredDataSize <= kLastPosition - offset) return false;
  const std::uint32_t length = kLastPosition - offset;
  const SoundDescription& sound = described(o);
  const SoundDescription& absolute = o.module.wholeFile.description;
  // Both roads are checked together, because a rule sees the whole observation and not which of
  // the two placement comparisons failed.
  return sound.dataOffset == 0 && sound.soundStart == 0 && sound.dataLength == length &&
         sound.soundEnd == length && absolute.dataOffset == offset && absolute.soundStart == offset &&
         absolute.dataLength == length && absolute.soundEnd == kLastPosition;
}

// Needs libsndfile to call the file integer PCM and the module to offer exactly the
// compressed-wave id; another non-null id stays unexplained.
bool extensiblePcmOfferedAsCompressed(const Observation& o) {
  return o.layout.formatTag == kExtensibleTag && o.reference.integerPcm &&
         sameGuid(o.module.sampleData.offeredEncoding, kCompressedWaveId);
}

}  // namespace

// Works in 64 bits, as a length near 4 GiB times 8 overflows 32. Partial frames are dropped: 1001
// bytes of 16-bit stereo give 8008 / 32 = 250. Zero channels or bits give 0 instead of a division
// by zero.
std::uint64_t framesFromBitsPerSample(std::uint64_t length, std::uint32_t channels,
                                      std::uint32_t bitsPerSample) {
  const std::uint64_t bitsPerFrame = std::uint64_t{channels} * bitsPerSample;
  return bitsPerFrame == 0 ? 0 : length * 8 / bitsPerFrame;
}

const std::vector<ExpectedDifference>& expectedDifferences() {
  // Built on the first call and kept until the program ends, so the pointers that explain()
  // returns into it stay valid.
  static const std::vector<ExpectedDifference> table = {
      {"rate limit", Aspect::Acceptance, refusedAboveTheRateLimit,
       "A format tag other than 1 (float, A-law, u-law, ADPCM, GSM, and every "
       "WAVE_FORMAT_EXTENSIBLE file, PCM ones included) is refused with kErrBadWaveFile above "
       "44100 samples per second."},
      {"RF64", Aspect::Acceptance, refusedAsRf64,
       "An RF64 file has no RIFF chunk; the module reads RIFF files with 32-bit sizes only "
       "(kErrBadWaveFile)."},
      {"frames of block codecs", Aspect::Frames, blockCodecFramesFromBits,
       "frameCount is the data length over channels x bits per sample / 8 for every format. "
       "ADPCM blocks carry more samples than their 4 bits say, and GSM 6.10 declares 0 bits "
       "(frameCount 0); libsndfile counts decoded frames."},
      {"placeholder length", Aspect::Frames, declaredLengthBeyondTheFile,
       "A streaming writer's placeholder data size is kept as the data length, and frameCount "
       "follows it; libsndfile counts the frames present. The bytes delivered still end at the "
       "end of the file."},
      {"size past 4 GiB", Aspect::DataPlacement, placeholderEndsAtLastPosition,
       "A data size of 0xFFFFFFFF (ffmpeg writing to a pipe) would carry the end past the last "
       "32-bit position; the data is taken to end at position 0xFFFFFFFF instead."},
      {"extensible PCM", Aspect::Encoding, extensiblePcmOfferedAsCompressed,
       "The offered encoding follows the format tag alone: a WAVE_FORMAT_EXTENSIBLE file is "
       "offered as compressed wave even when its sub-format is PCM."},
  };
  return table;
}

// The first rule that matches wins, so order matters within an aspect: an ADPCM file with a
// placeholder length is credited to the block codec rule, which stands before the placeholder one.
// Null means that no rule covers the disagreement, and the corpus test then fails.
const ExpectedDifference* explain(const Observation& observation, const Disagreement& disagreement) {
  for (const ExpectedDifference& rule : expectedDifferences())
    if (rule.aspect == disagreement.aspect && rule.covers(observation)) return &rule;
  return nullptr;
}

}  // namespace corpus
