// What sample data is made of: its coding, channels and units (a frame, or a block of
// a block codec), and the scale on which its samples become levels.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/picture/sample_decoders.h"
#include "tools/report/failure.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// How the samples are stored.
enum class SampleCoding : std::uint8_t {
  UnsignedPcm8,
  SignedPcm16,
  SignedPcm24,
  SignedPcm32,
  Float32,
  Float64,
  ALaw,
  MuLaw,
  ImaAdpcm,
  MsAdpcm,
  Gsm610,
};

struct SampleLayout;

// How an integer coding's samples become levels, (value - offset) / scale, and the
// values at and beyond which a sample stands at full scale. Integers are divided by
// their negative full scale, so that the lowest value is exactly -1; the compressed
// codings by their 16-bit decoding, whose peaks are their own. Floats have none.
struct LevelScale {
  double offset = 0;
  double scale = 32768;
  long long lowest = -32768;
  long long highest = 32767;
};
LevelScale levelScaleOf(SampleCoding coding);
// The same for samples of a layout: PCM's highest value without its padding bits.
LevelScale levelScaleOf(const SampleLayout& layout);

// The bytes of one stored sample; 0 for the block codings.
std::uint32_t sampleBytesOf(SampleCoding coding);
bool isBlockCoding(SampleCoding coding);

// What the sample data is made of, as far as drawing it needs.
struct SampleLayout {
  SampleCoding coding = SampleCoding::SignedPcm16;
  std::uint32_t channels = 0;
  std::uint32_t unitBytes = 0;      // a frame's bytes (frameBytes), or an ADPCM block's
  std::uint32_t framesPerUnit = 1;  // 1, or the frames of a full block
  MsCoefficients coefficients;      // Microsoft ADPCM's predictor pairs
  // PCM: the low bits of each sample below its valid bits (4 for 12 bits in 16, or an
  // extensible file's 24 valid bits in 32), which lower its highest value.
  std::uint32_t paddingBits = 0;
};

// Who reads the samples: plot and levels draw and measure every coding but GSM 6.10,
// which extract --decode decodes too.
enum class SampleUse : std::uint8_t { Draw, Decode };

// The layout of the samples a format chunk describes, or a failure (about "plot")
// that says why plot does not draw it. The coding is the sub-format's in an
// extensible file; PCM of 1 to 32 bits is read in its container of whole bytes (12
// bits as 16, 20 as 24, 5 as 8), where its valid bits stand at the top.
Expected<SampleLayout> sampleLayoutFor(const FormatFields& format, SampleUse use = SampleUse::Draw);

// What plot and levels read of a file the module takes: its format, the layout of
// its samples, and the frames to read of them, which are those info counts
// (deliveredFrames: a block codec's blocks, or the first fact chunk's count where it
// is sound). A failure (about "plot") for a file without a format chunk or whose
// coding is not drawn.
struct FileSamples {
  FormatFields format;
  SampleLayout layout;
  std::uint64_t frames = 0;
};
Expected<FileSamples> fileSamples(const RiffWalk& walk, const ScanVerdict& verdict, SampleUse use = SampleUse::Draw);

}  // namespace wavhost
