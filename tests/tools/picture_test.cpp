// wavhost's picture code where it is pure: the decoders of the compressed codings
// against values worked out by hand from the codings' rules, the envelope against
// its definition (frame i into column i x columns / frames) whatever the pieces, the
// frames a block coding draws, the time marks and the lanes' names, and the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/guid.h"
#include "tools/picture/plot_layout.h"
#include "tools/picture/raster_plot.h"
#include "tools/picture/sample_decoders.h"
#include "tools/picture/sample_levels.h"
#include "tools/picture/waveform.h"
#include "tools/wav/frames.h"

namespace wavhost {
namespace {

// --- A-law and µ-law.

TEST(ByteCodings, KnownCodes) {
  // A-law: even bits inverted; segment 0 steps by 16 from 8, segment 1 from 264.
  EXPECT_EQ(decodeALaw(0xD5), 8);
  EXPECT_EQ(decodeALaw(0x55), -8);
  EXPECT_EQ(decodeALaw(0xC5), 264);
  EXPECT_EQ(decodeALaw(0xAA), 32256);
  EXPECT_EQ(decodeALaw(0x2A), -32256);
  // µ-law: all bits inverted; 0xFF and 0x7F are the two zeros.
  EXPECT_EQ(decodeMuLaw(0xFF), 0);
  EXPECT_EQ(decodeMuLaw(0x7F), 0);
  EXPECT_EQ(decodeMuLaw(0xFE), 8);
  EXPECT_EQ(decodeMuLaw(0x80), 32124);
  EXPECT_EQ(decodeMuLaw(0x00), -32124);
}

TEST(ByteCodings, SignBitMirrorsAndPeaksAreTheLargest) {
  int aLawPeak = 0;
  int muLawPeak = 0;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const auto mirrored = static_cast<std::uint8_t>(code ^ 0x80);
    EXPECT_EQ(decodeALaw(c), -decodeALaw(mirrored)) << code;
    EXPECT_EQ(decodeMuLaw(c), -decodeMuLaw(mirrored)) << code;
    aLawPeak = std::max(aLawPeak, std::abs(static_cast<int>(decodeALaw(c))));
    muLawPeak = std::max(muLawPeak, std::abs(static_cast<int>(decodeMuLaw(c))));
  }
  EXPECT_EQ(aLawPeak, kALawPeak);
  EXPECT_EQ(muLawPeak, kMuLawPeak);
}

// --- IMA ADPCM.

TEST(ImaAdpcm, MonoBlockWorkedByHand) {
  // First sample 100, step index 0 (step 7); then 8 codes, low nibble first:
  //  7: +(0+1+3+7)=11 -> 111, index 8 (16)   8: -(16>>3)=2 -> 109, index 7 (14)
  //  0: +1 -> 110, index 6 (13)              0: +1 -> 111, index 5 (12)
  //  F: -(1+3+6+12)=22 -> 89, index 13 (25)  0: +3 -> 92, index 12 (23)
  //  4: +(2+23)=25 -> 117, index 14 (28)     0: +3 -> 120
  const std::uint8_t block[] = {100, 0, 0, 0, 0x87, 0x00, 0x0F, 0x04};
  ASSERT_EQ(imaFramesIn(sizeof(block), 1), 9u);
  std::int16_t out[9] = {};
  ASSERT_EQ(decodeImaBlock(block, sizeof(block), 1, 9, out), 9u);
  const std::int16_t expected[9] = {100, 111, 109, 110, 111, 89, 92, 117, 120};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  // At most maxFrames are written.
  std::int16_t few[9] = {};
  EXPECT_EQ(decodeImaBlock(block, sizeof(block), 1, 3, few), 3u);
  EXPECT_EQ(few[2], 109);
  EXPECT_EQ(few[3], 0);
}

TEST(ImaAdpcm, StereoGroupsTakeTurnsAndSamplesStopAtFullScale) {
  // Channel 0 starts at 0 and only ever gets code 0 at step 7 (+0); channel 1 starts at
  // 32760 with the largest step and code 7, so it stays at 32767. Two groups each, in
  // turn: channel 0's first, channel 1's first, channel 0's second, channel 1's second.
  const std::uint8_t block[] = {0,    0,    0,    0,    0xF8, 0x7F, 88,   0,    // headers
                                0x00, 0x00, 0x00, 0x00, 0x77, 0x77, 0x77, 0x77,   // first groups
                                0x00, 0x00, 0x00, 0x00, 0x77, 0x77, 0x77, 0x77};  // second groups
  ASSERT_EQ(imaFramesIn(sizeof(block), 2), 17u);
  std::int16_t out[34] = {};
  ASSERT_EQ(decodeImaBlock(block, sizeof(block), 2, 17, out), 17u);
  for (int frame = 0; frame < 17; ++frame) {
    EXPECT_EQ(out[2 * frame], 0) << frame;
    EXPECT_EQ(out[2 * frame + 1], frame == 0 ? 32760 : 32767) << frame;
  }
  // Too short for the headers: nothing.
  EXPECT_EQ(imaFramesIn(7, 2), 0u);
  EXPECT_EQ(decodeImaBlock(block, 7, 2, 9, out), 0u);
}

TEST(ImaAdpcm, AStepIndexPastTheTableCountsAsItsLast) {
  // A header's step index of 89 and beyond (a damaged or crafted block) decodes as 88,
  // the table's last, rather than reading past the table.
  std::uint8_t block[] = {0, 0, 0, 0, 0x77, 0x00, 0x00, 0x00};
  std::int16_t atLast[9] = {};
  block[2] = 88;
  ASSERT_EQ(decodeImaBlock(block, sizeof(block), 1, 9, atLast), 9u);
  EXPECT_EQ(atLast[1], 32767);  // code 7 at step 32767: up to full scale at once
  for (const std::uint8_t index : {89, 100, 255}) {
    block[2] = index;
    std::int16_t out[9] = {};
    ASSERT_EQ(decodeImaBlock(block, sizeof(block), 1, 9, out), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], atLast[i]) << "index " << int{index} << " sample " << i;
  }
}

// --- Microsoft ADPCM.

TEST(MsAdpcm, MonoBlockWorkedByHand) {
  // Predictor 0 (256, 0), step 16, newer sample 100, older 50; codes 1 then -1:
  //  (100 x 256) / 256 + 1 x 16 = 116, step 230 x 16 / 256 = 14 -> at least 16
  //  116 - 16 = 100
  const std::uint8_t block[] = {0, 16, 0, 100, 0, 50, 0, 0x1F};
  ASSERT_EQ(msFramesIn(sizeof(block), 1), 4u);
  std::int16_t out[4] = {};
  ASSERT_EQ(decodeMsBlock(block, sizeof(block), 1, standardMsCoefficients(), 4, out), 4u);
  const std::int16_t expected[4] = {50, 100, 116, 100};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(MsAdpcm, PredictionRoundsTowardZeroAndBadPredictorsPredictNothing) {
  // -3 x 384 / 256 = -4.5: -4, as the description's division gives (a shift would give -5).
  const MsCoefficients coefficients{{384, 0}};
  const std::uint8_t block[] = {0, 16, 0, 0xFD, 0xFF, 0, 0, 0x00};
  std::int16_t out[4] = {};
  ASSERT_EQ(decodeMsBlock(block, sizeof(block), 1, coefficients, 4, out), 4u);
  EXPECT_EQ(out[1], -3);
  EXPECT_EQ(out[2], -4);
  // Predictor 1 is beyond the one pair: every prediction is 0, so code 1 gives the step.
  const std::uint8_t bad[] = {1, 16, 0, 0xFD, 0xFF, 0, 0, 0x11};
  ASSERT_EQ(decodeMsBlock(bad, sizeof(bad), 1, coefficients, 4, out), 4u);
  EXPECT_EQ(out[2], 16);
  EXPECT_EQ(out[3], 16);
}

TEST(MsAdpcm, StereoHeaderFieldsAndCodesTakeTurns) {
  // Predictors 0 and 0, steps 16 and 32, newer samples 10 and 20, older 1 and 2; the
  // code byte's high nibble (1) is channel 0's, the low (2) channel 1's.
  const std::uint8_t block[] = {0, 0, 16, 0, 32, 0, 10, 0, 20, 0, 1, 0, 2, 0, 0x12};
  ASSERT_EQ(msFramesIn(sizeof(block), 2), 3u);
  std::int16_t out[6] = {};
  ASSERT_EQ(decodeMsBlock(block, sizeof(block), 2, standardMsCoefficients(), 3, out), 3u);
  const std::int16_t expected[6] = {1, 2, 10, 20, 10 + 16, 20 + 2 * 32};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

// --- What a format chunk gives.

FormatFields format(std::uint16_t tag, std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits,
                    std::vector<std::uint8_t> extension = {}) {
  FormatFields fields;
  fields.tag = tag;
  fields.channels = channels;
  fields.sampleRate = 8000;
  fields.blockAlign = blockAlign;
  fields.bitsPerSample = bits;
  fields.hasBits = true;
  fields.extension = std::move(extension);
  if (!fields.extension.empty()) fields.extensionSize = static_cast<std::uint16_t>(fields.extension.size());
  return fields;
}

TEST(SampleLayout, AnExtensibleFilesValidBitsPadOnlyWhenFewerThanTheContainer) {
  // The valid bits lower the highest value only where they are given (not 0) and fewer
  // than the bits per sample; a plain file's are never read.
  const struct {
    bool extensible;
    std::uint16_t valid;
    std::uint32_t padding;
  } cases[] = {{true, 20, 4}, {true, 24, 0}, {true, 0, 0}, {true, 32, 0}, {false, 20, 0}, {false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.extensible << " " << c.valid);
    FormatFields fields = format(c.extensible ? 0xFFFE : 1, 2, 6, 24);
    fields.extensible = c.extensible;
    fields.validBits = c.valid;
    fields.subFormat = wavread::guidFromRegistryForm("{00000001-0000-0010-8000-00AA00389B71}");
    const Expected<SampleLayout> layout = sampleLayoutFor(fields);
    ASSERT_TRUE(layout) << layout.failure().words;
    EXPECT_EQ(layout->paddingBits, c.padding);
    EXPECT_EQ(levelScaleOf(*layout).highest, 8388607 - ((1LL << c.padding) - 1));
  }
}

TEST(SampleLayout, CodingsUnitsAndRefusals) {
  Expected<SampleLayout> layout = sampleLayoutFor(format(1, 2, 4, 16));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->coding, SampleCoding::SignedPcm16);
  EXPECT_EQ(layout->unitBytes, 4u);
  // A frame larger than its samples keeps its size.
  EXPECT_EQ(sampleLayoutFor(format(1, 1, 4, 24))->unitBytes, 4u);
  EXPECT_EQ(sampleLayoutFor(format(6, 1, 1, 8))->coding, SampleCoding::ALaw);
  EXPECT_EQ(sampleLayoutFor(format(7, 2, 2, 8))->coding, SampleCoding::MuLaw);
  // PCM of other widths in its container of whole bytes, its valid bits on top: the
  // highest value leaves out the padding bits below them.
  const struct {
    std::uint16_t channels, blockAlign, bits;
    SampleCoding coding;
    std::uint32_t padding;
    long long highest;
  } widths[] = {{4, 8, 12, SampleCoding::SignedPcm16, 4, 32752},
                {1, 3, 20, SampleCoding::SignedPcm24, 4, 8388592},
                {2, 2, 5, SampleCoding::UnsignedPcm8, 3, 248},
                {1, 2, 16, SampleCoding::SignedPcm16, 0, 32767}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.bits);
    const Expected<SampleLayout> padded = sampleLayoutFor(format(1, w.channels, w.blockAlign, w.bits));
    ASSERT_TRUE(padded) << padded.failure().words;
    EXPECT_EQ(padded->coding, w.coding);
    EXPECT_EQ(padded->unitBytes, w.blockAlign);
    EXPECT_EQ(padded->paddingBits, w.padding);
    EXPECT_EQ(levelScaleOf(*padded).highest, w.highest);
  }

  // IMA: 256-byte mono blocks hold 505 frames; the extension may name fewer.
  layout = sampleLayoutFor(format(0x11, 1, 256, 4));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->framesPerUnit, 505u);
  EXPECT_EQ(sampleLayoutFor(format(0x11, 1, 256, 4, {0xF4, 0x01}))->framesPerUnit, 500u);
  EXPECT_EQ(sampleLayoutFor(format(0x11, 1, 256, 4, {0xFF, 0xFF}))->framesPerUnit, 505u);

  // Microsoft ADPCM: the extension's pairs, else the standard seven.
  layout = sampleLayoutFor(format(2, 1, 256, 4, {0xF4, 0x01, 1, 0, 0x00, 0x01, 0x80, 0xFF}));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->framesPerUnit, 500u);
  ASSERT_EQ(layout->coefficients.size(), 1u);
  EXPECT_EQ(layout->coefficients[0][0], 256);
  EXPECT_EQ(layout->coefficients[0][1], -128);
  EXPECT_EQ(sampleLayoutFor(format(2, 2, 512, 4))->coefficients.size(), 7u);

  struct Refused {
    FormatFields fields;
    const char* words;
  };
  const Refused refused[] = {
      {format(0x31, 1, 65, 0), "format tag 49 (GSM 6.10) with 0 bits per sample is not drawn: plot draws"},
      {format(0x11, 1, 256, 3), "format tag 17 (IMA ADPCM) with 3 bits per sample is not drawn"},
      {format(1, 1, 5, 40), "format tag 1 (PCM) with 40 bits per sample is not drawn"},
      {format(1, 1, 1, 0), "format tag 1 (PCM) with 0 bits per sample is not drawn"},
      {format(2, 2, 13, 4), "the block align of 13 bytes is too small for 2 channels of Microsoft ADPCM"},
      {format(1, 0, 2, 16), "the file declares no channels"},
  };
  for (const Refused& r : refused) {
    const Expected<SampleLayout> refusal = sampleLayoutFor(r.fields);
    ASSERT_FALSE(refusal);
    EXPECT_EQ(refusal.failure().words.rfind(r.words, 0), 0u) << refusal.failure().words;
  }
}

// The units and frames of a block the layout reads by are the frame arithmetic's.
TEST(SampleLayout, UnitsAreTheFrameArithmetics) {
  for (const FormatFields& fields : {format(1, 2, 2, 16), format(1, 4, 6, 12), format(1, 2, 6, 20), format(3, 2, 12, 32),
                                     format(1, 1, 1, 5), format(6, 2, 3, 8)}) {
    SCOPED_TRACE(fields.bitsPerSample);
    EXPECT_EQ(sampleLayoutFor(fields)->unitBytes, frameBytes(fields));
  }
  for (const FormatFields& fields : {format(0x11, 1, 256, 4), format(0x11, 2, 2048, 4, {0xF9, 0x07}),
                                     format(2, 2, 512, 4), format(2, 1, 256, 4, {0xF4, 0x01, 0, 0})}) {
    SCOPED_TRACE(fields.blockAlign);
    const SampleLayout layout = *sampleLayoutFor(fields);
    EXPECT_EQ(layout.unitBytes, fields.blockAlign);
    EXPECT_EQ(layout.framesPerUnit, framesPerBlock(fields));
  }
}

// --- The envelope.

// The envelope by its definition: frame i into the columns from i x columns / frames
// up to the next frame's first, levels of each decoded sample.
struct Reference {
  std::vector<std::vector<double>> low;
  std::vector<std::vector<double>> high;
};

Reference referenceEnvelope(const std::vector<std::vector<double>>& levels, std::uint64_t frames, std::uint32_t columns) {
  Reference r;
  const std::size_t channels = levels.size();
  r.low.assign(channels, std::vector<double>(columns, 2));
  r.high.assign(channels, std::vector<double>(columns, -2));
  for (std::uint64_t f = 0; f < frames; ++f) {
    const std::uint64_t first = f * columns / frames;
    std::uint64_t end = (f + 1) * columns / frames;
    if (end <= first) end = first + 1;
    for (std::uint64_t col = first; col < end; ++col)
      for (std::size_t c = 0; c < channels; ++c) {
        r.low[c][col] = std::min(r.low[c][col], levels[c][f]);
        r.high[c][col] = std::max(r.high[c][col], levels[c][f]);
      }
  }
  return r;
}

// Random samples of a coding, as bytes and as the levels they stand for.
struct Samples {
  std::vector<std::uint8_t> bytes;
  std::vector<std::vector<double>> levels;
};

Samples randomSamples(SampleCoding coding, std::uint32_t channels, std::uint64_t frames, std::uint32_t seed) {
  std::mt19937 random(seed);
  Samples s;
  s.levels.assign(channels, {});
  for (std::uint64_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c) {
      const std::uint32_t bits = static_cast<std::uint32_t>(random());
      double level = 0;
      switch (coding) {
        case SampleCoding::UnsignedPcm8:
          s.bytes.push_back(static_cast<std::uint8_t>(bits));
          level = (static_cast<int>(bits & 0xFF) - 128) / 128.0;
          break;
        case SampleCoding::SignedPcm16:
          s.bytes.push_back(static_cast<std::uint8_t>(bits));
          s.bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
          level = static_cast<std::int16_t>(bits & 0xFFFF) / 32768.0;
          break;
        case SampleCoding::SignedPcm24: {
          for (int k = 0; k < 3; ++k) s.bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
          std::int32_t value = static_cast<std::int32_t>(bits & 0xFFFFFF);
          if (value >= 0x800000) value -= 0x1000000;
          level = value / 8388608.0;
          break;
        }
        case SampleCoding::SignedPcm32:
          for (int k = 0; k < 4; ++k) s.bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
          level = static_cast<std::int32_t>(bits) / 2147483648.0;
          break;
        case SampleCoding::Float32: {
          const float value = static_cast<float>(bits % 2001) / 1000.0f - 1.0f;
          std::uint8_t b[4];
          std::memcpy(b, &value, 4);
          s.bytes.insert(s.bytes.end(), b, b + 4);
          level = value;
          break;
        }
        case SampleCoding::MuLaw:
          s.bytes.push_back(static_cast<std::uint8_t>(bits));
          level = decodeMuLaw(static_cast<std::uint8_t>(bits)) / 32768.0;
          break;
        default: break;
      }
      s.levels[c].push_back(level);
    }
  return s;
}

std::uint32_t sampleBytes(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::SignedPcm16: return 2;
    case SampleCoding::SignedPcm24: return 3;
    case SampleCoding::SignedPcm32:
    case SampleCoding::Float32: return 4;
    default: return 1;
  }
}

TEST(Envelope, MatchesTheDefinitionForEveryCodingChannelCountAndPieceSize) {
  const SampleCoding codings[] = {SampleCoding::UnsignedPcm8, SampleCoding::SignedPcm16, SampleCoding::SignedPcm24,
                                  SampleCoding::SignedPcm32,  SampleCoding::Float32,     SampleCoding::MuLaw};
  // 1, 2 and 6 channels take the vectorised loop, 3 and 9 the plain one; 37 frames
  // in 100 columns spread each frame over several.
  for (const SampleCoding coding : codings)
    for (const std::uint32_t channels : {1u, 2u, 3u, 6u, 9u})
      for (const auto& [frames, columns] : {std::pair<std::uint64_t, std::uint32_t>{5003, 97}, {37, 100}, {4096, 1}}) {
        const Samples samples = randomSamples(coding, channels, frames, channels * 7919 + columns);
        const Reference reference = referenceEnvelope(samples.levels, frames, columns);
        SampleLayout layout;
        layout.coding = coding;
        layout.channels = channels;
        layout.unitBytes = channels * sampleBytes(coding);
        for (const std::size_t piece : {samples.bytes.size(), std::size_t{1}, std::size_t{4093}}) {
          EnvelopeBuilder builder(layout, frames, columns);
          for (std::size_t at = 0; at < samples.bytes.size(); at += piece)
            builder.add(samples.bytes.data() + at, std::min(piece, samples.bytes.size() - at));
          const Envelope envelope = builder.finish();
          EXPECT_EQ(builder.framesSeen(), frames);
          ASSERT_EQ(envelope.filled, columns);
          for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t col = 0; col < columns; ++col) {
              ASSERT_FLOAT_EQ(envelope.channels[c].low[col], static_cast<float>(reference.low[c][col]))
                  << "coding " << static_cast<int>(coding) << " channels " << channels << " piece " << piece
                  << " channel " << c << " column " << col;
              ASSERT_FLOAT_EQ(envelope.channels[c].high[col], static_cast<float>(reference.high[c][col]));
            }
        }
      }
}

TEST(Levels, MatchTheDefinitionForEveryCodingChannelCountAndPieceSize) {
  const SampleCoding codings[] = {SampleCoding::UnsignedPcm8, SampleCoding::SignedPcm16, SampleCoding::SignedPcm24,
                                  SampleCoding::SignedPcm32,  SampleCoding::Float32,     SampleCoding::MuLaw};
  for (const SampleCoding coding : codings)
    for (const std::uint32_t channels : {1u, 3u}) {
      const std::uint64_t frames = 3001;
      const Samples samples = randomSamples(coding, channels, frames, channels * 31 + static_cast<int>(coding));
      SampleLayout layout;
      layout.coding = coding;
      layout.channels = channels;
      layout.unitBytes = channels * sampleBytes(coding);
      for (const std::size_t piece : {samples.bytes.size(), std::size_t{1}, std::size_t{1009}}) {
        // One frame fewer than the data holds: the last is left out.
        LevelMeter meter(layout, frames - 1);
        for (std::size_t at = 0; at < samples.bytes.size(); at += piece)
          meter.add(samples.bytes.data() + at, std::min(piece, samples.bytes.size() - at));
        const std::vector<ChannelLevels> levels = meter.finish();
        EXPECT_EQ(meter.framesSeen(), frames - 1);
        ASSERT_EQ(levels.size(), channels);
        for (std::uint32_t c = 0; c < channels; ++c) {
          double peak = 0, sum = 0, squares = 0;
          for (std::uint64_t f = 0; f + 1 < frames; ++f) {
            const double level = samples.levels[c][f];
            peak = std::max(peak, std::fabs(level));
            sum += level;
            squares += level * level;
          }
          SCOPED_TRACE("coding " + std::to_string(static_cast<int>(coding)) + " channel " + std::to_string(c) +
                       " piece " + std::to_string(piece));
          EXPECT_EQ(levels[c].samples, frames - 1);
          EXPECT_DOUBLE_EQ(levels[c].peak(), peak);
          EXPECT_NEAR(levels[c].dcOffset(), sum / (frames - 1), 1e-12);
          EXPECT_NEAR(levels[c].rms(), std::sqrt(squares / (frames - 1)), 1e-12);
        }
      }
    }
}

TEST(Levels, FullScaleSamplesAreCountedAsClippedAndSilenceHasNoDecibels) {
  {
    // 12 bits in 16: 0x7FF0 is the highest value, full scale.
    const std::int16_t twelve[] = {0x7FF0, 0x7FE0, -32768};
    const Expected<SampleLayout> padded = sampleLayoutFor(format(1, 1, 2, 12));
    ASSERT_TRUE(padded);
    LevelMeter meter(*padded, 3);
    meter.add(reinterpret_cast<const std::uint8_t*>(twelve), sizeof twelve);
    EXPECT_EQ(meter.finish().front().clipped, 2u);
    EnvelopeBuilder builder(*padded, 3, 3);
    builder.add(reinterpret_cast<const std::uint8_t*>(twelve), sizeof twelve);
    const Envelope envelope = builder.finish();
    EXPECT_EQ(envelope.channels[0].clipped, (std::vector<std::uint8_t>{1, 0, 1}));
  }
  // 16-bit: -32768 and 32767 are full scale, 32766 is not.
  const std::int16_t pcm16[] = {-32768, 0, 32767, 32766, 32767, -32767};
  SampleLayout layout;
  layout.coding = SampleCoding::SignedPcm16;
  layout.channels = 2;
  layout.unitBytes = 4;
  LevelMeter meter(layout, 3);
  meter.add(reinterpret_cast<const std::uint8_t*>(pcm16), sizeof pcm16);
  const std::vector<ChannelLevels> levels = meter.finish();
  EXPECT_EQ(levels[0].clipped, 3u);  // -32768, 32767, 32767
  EXPECT_EQ(levels[1].clipped, 0u);
  EXPECT_DOUBLE_EQ(levels[0].peak(), 1.0);
  EXPECT_DOUBLE_EQ(levels[1].peak(), 32767 / 32768.0);
  EXPECT_NEAR(decibels(0.5), -6.0206, 1e-4);
  EXPECT_TRUE(std::isinf(decibels(0)));
  // Floats: 1 and beyond clip, and count as they are.
  const float floats[] = {1.0f, -1.5f, 0.5f, -1.0f, -0.25f};
  layout.coding = SampleCoding::Float32;
  layout.channels = 1;
  layout.unitBytes = 4;
  LevelMeter floatMeter(layout, 5);
  floatMeter.add(reinterpret_cast<const std::uint8_t*>(floats), sizeof floats);
  const ChannelLevels f = floatMeter.finish().front();
  EXPECT_EQ(f.clipped, 3u);  // 1, -1.5 and -1
  EXPECT_DOUBLE_EQ(f.peak(), 1.5);
  EXPECT_DOUBLE_EQ(f.dcOffset(), -0.25);
}

TEST(Envelope, PaddedFramesAreReadAtTheirStride) {
  // Two 16-bit channels in 6-byte frames: the last two bytes of each frame are not samples.
  const std::uint8_t bytes[] = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F,   // 0.5, -0.5, padding
                                0x00, 0x20, 0x00, 0xE0, 0xFF, 0x7F};  // 0.25, -0.25
  SampleLayout layout;
  layout.coding = SampleCoding::SignedPcm16;
  layout.channels = 2;
  layout.unitBytes = 6;
  EnvelopeBuilder builder(layout, 2, 1);
  builder.add(bytes, sizeof(bytes));
  const Envelope envelope = builder.finish();
  EXPECT_FLOAT_EQ(envelope.channels[0].high[0], 0.5f);
  EXPECT_FLOAT_EQ(envelope.channels[0].low[0], 0.25f);
  EXPECT_FLOAT_EQ(envelope.channels[1].high[0], -0.25f);
  EXPECT_FLOAT_EQ(envelope.channels[1].low[0], -0.5f);
  EXPECT_EQ(envelope.channels[0].clipped[0], 0);
}

// One channel in four columns of one frame each; `clippedColumns` are those
// whose sample must be marked.
struct ClipCase {
  SampleCoding coding;
  std::vector<std::uint8_t> frames;  // four frames of one sample each
  std::uint32_t frameBytes;
  std::vector<int> clippedColumns;
};

TEST(Envelope, ColumnsWithASampleAtFullScaleAreMarked) {
  auto f32 = [](float value) {
    std::uint8_t b[4];
    std::memcpy(b, &value, 4);
    return std::vector<std::uint8_t>(b, b + 4);
  };
  auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const ClipCase cases[] = {
      {SampleCoding::SignedPcm16, {0xFF, 0x7F, 0xFE, 0x7F, 0x00, 0x80, 0x01, 0x80}, 2, {0, 2}},
      {SampleCoding::UnsignedPcm8, {255, 254, 0, 1}, 1, {0, 2}},
      {SampleCoding::SignedPcm24, {0xFF, 0xFF, 0x7F, 0xFE, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x01, 0x00, 0x80}, 3, {0, 2}},
      {SampleCoding::SignedPcm32,
       {0xFF, 0xFF, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x80},
       4,
       {0, 2}},
      {SampleCoding::Float32, cat({f32(1.0f), f32(0.999f), f32(-1.5f), f32(std::nanf(""))}), 4, {0, 2}},
      {SampleCoding::ALaw, {0xAA, 0xAB, 0x2A, 0xD5}, 1, {0, 2}},
      {SampleCoding::MuLaw, {0x80, 0x81, 0x00, 0xFF}, 1, {0, 2}},
  };
  for (const ClipCase& clip : cases) {
    SampleLayout layout;
    layout.coding = clip.coding;
    layout.channels = 1;
    layout.unitBytes = clip.frameBytes;
    EnvelopeBuilder builder(layout, 4, 4);
    builder.add(clip.frames.data(), clip.frames.size());
    const Envelope envelope = builder.finish();
    for (int col = 0; col < 4; ++col) {
      const bool expected = std::find(clip.clippedColumns.begin(), clip.clippedColumns.end(), col) !=
                            clip.clippedColumns.end();
      EXPECT_EQ(envelope.channels[0].clipped[col] != 0, expected)
          << "coding " << static_cast<int>(clip.coding) << " column " << col;
    }
    if (clip.coding == SampleCoding::Float32) {
      EXPECT_FLOAT_EQ(envelope.channels[0].low[2], -1.0f);  // beyond full scale is drawn at it
      EXPECT_FLOAT_EQ(envelope.channels[0].high[3], 0.0f);  // NaN is drawn as silence
    }
  }
}

TEST(Envelope, FewerFramesThanColumnsAndDataCutShort) {
  SampleLayout layout;
  layout.coding = SampleCoding::SignedPcm16;
  layout.channels = 1;
  layout.unitBytes = 2;
  // Two frames across ten columns: five columns each.
  const std::uint8_t two[] = {0x00, 0x40, 0x00, 0xC0};
  EnvelopeBuilder spread(layout, 2, 10);
  spread.add(two, sizeof(two));
  const Envelope wide = spread.finish();
  ASSERT_EQ(wide.filled, 10u);
  for (int col = 0; col < 10; ++col) EXPECT_FLOAT_EQ(wide.channels[0].high[col], col < 5 ? 0.5f : -0.5f) << col;
  // 100 frames promised, 50 came, and half of a frame: the envelope fills half the columns.
  std::vector<std::uint8_t> half(101, 0x10);
  EnvelopeBuilder cut(layout, 100, 20);
  cut.add(half.data(), half.size());
  EXPECT_EQ(cut.framesSeen(), 50u);
  EXPECT_EQ(cut.finish().filled, 10u);
  // More frames than promised are left out.
  EnvelopeBuilder more(layout, 1, 4);
  more.add(two, sizeof(two));
  EXPECT_EQ(more.framesSeen(), 1u);
  EXPECT_FLOAT_EQ(more.finish().channels[0].low[3], 0.5f);
}

TEST(Envelope, BlockCodingsStopAtTheFramesToDrawAndDecodeABlockCutShort) {
  // Mono IMA blocks of 8 bytes (9 frames), all codes 0 from a first sample of 16384.
  const SampleLayout ima = *sampleLayoutFor(format(0x11, 1, 8, 4));
  ASSERT_EQ(ima.framesPerUnit, 9u);
  const std::uint8_t block[] = {0x00, 0x40, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> data;
  for (int b = 0; b < 3; ++b) data.insert(data.end(), block, block + 8);
  // 20 frames drawn of the 27: the fact chunk's count.
  EnvelopeBuilder limited(ima, fileFrames(format(0x11, 1, 8, 4), data.size(), 20u).frames, 20);
  limited.add(data.data(), data.size());
  EXPECT_EQ(limited.framesSeen(), 20u);
  EXPECT_EQ(limited.finish().filled, 20u);
  // Two blocks and the header of a third: 19 frames, the last from the cut block.
  data.resize(2 * 8 + 4);
  data[16] = 0x00;
  data[17] = 0xC0;  // -16384
  EnvelopeBuilder cut(ima, fileFrames(format(0x11, 1, 8, 4), data.size(), std::nullopt).frames, 19);
  cut.add(data.data(), data.size());
  const Envelope envelope = cut.finish();
  EXPECT_EQ(cut.framesSeen(), 19u);
  EXPECT_FLOAT_EQ(envelope.channels[0].low[18], -0.5f);
}

// --- Layout.

std::vector<std::string> labels(double seconds, int columns) {
  std::vector<std::string> out;
  for (const PlotTick& tick : timeMarks(seconds, columns)) out.push_back(tick.label);
  return out;
}

TEST(Layout, TimeMarksInUnitsThatSuitTheLength) {
  struct Case {
    double seconds;
    std::vector<std::string> first;  // the first marks
    std::string last;
  };
  const Case cases[] = {
      {10 / 44100.0, {"0ms", "0.02ms", "0.04ms"}, "0.22ms"},
      {0.5, {"0ms", "50ms", "100ms"}, "500ms"},
      {1.0, {"0s", "0.1s", "0.2s"}, "1s"},
      {45.0, {"0s", "5s", "10s"}, "45s"},
      {90.0, {"0:00", "0:10", "0:20"}, "1:30"},
      {3599.0, {"0:00", "5:00", "10:00"}, "55:00"},
      {3600.0, {"0:00:00", "0:05:00", "0:10:00"}, "1:00:00"},
      {30 * 3600.0, {"0:00:00", "3:00:00", "6:00:00"}, "30:00:00"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> got = labels(c.seconds, 946);
    ASSERT_GE(got.size(), c.first.size()) << c.seconds;
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(got[i], c.first[i]) << c.seconds;
    EXPECT_EQ(got.back(), c.last) << c.seconds;
    const std::vector<PlotTick> ticks = timeMarks(c.seconds, 946);
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i].position - ticks[i - 1].position, 69) << c.seconds;
    EXPECT_LE(ticks.back().position, 946);
  }
}

TEST(Layout, LaneNamesFromTheChannelMask) {
  EXPECT_EQ(laneNames(6, 0x3F), (std::vector<std::string>{"FL", "FR", "FC", "LFE", "BL", "BR"}));
  EXPECT_EQ(laneNames(2, 0x600), (std::vector<std::string>{"SL", "SR"}));
  // The mask names fewer channels than there are, or bits without a speaker.
  EXPECT_EQ(laneNames(3, 0x3), (std::vector<std::string>{"FL", "FR", "ch3"}));
  EXPECT_EQ(laneNames(2, 0x80000001u), (std::vector<std::string>{"FL", "ch2"}));
  EXPECT_EQ(laneNames(2, 0), (std::vector<std::string>{"ch1", "ch2"}));
  EXPECT_EQ(laneNames(1, 0), (std::vector<std::string>{""}));
  EXPECT_EQ(laneNames(1, 0x4), (std::vector<std::string>{"FC"}));
}

TEST(Layout, TheSmallestSizesAreTheOnesItLaysOut) {
  EXPECT_EQ(smallestWidth(), 70);
  const Expected<PlotLayout> narrow = layoutPlot(smallestWidth() - 1, 200, {""}, 1);
  ASSERT_FALSE(narrow);
  EXPECT_NE(narrow.failure().words.find("at least 70"), std::string::npos) << narrow.failure().words;
  EXPECT_TRUE(layoutPlot(smallestWidth(), smallestHeight(1), {""}, 1));
  for (const std::uint32_t channels : {1u, 2u, 8u}) {
    const std::vector<std::string> names(channels);
    EXPECT_TRUE(layoutPlot(200, smallestHeight(channels), names, 1)) << channels;
    EXPECT_FALSE(layoutPlot(200, smallestHeight(channels) - 1, names, 1)) << channels;
  }
  EXPECT_EQ(smallestHeight(2), 74);
  EXPECT_GT(smallestHeight(65535), kLargestSide);
}

TEST(Layout, TheLargestSideHoldsForWidthAndHeightAlike) {
  // Every pair of sides around the limit: laid out exactly when neither passes it.
  for (const int width : {kLargestSide - 1, kLargestSide, kLargestSide + 1})
    for (const int height : {kLargestSide - 1, kLargestSide, kLargestSide + 1}) {
      const Expected<PlotLayout> layout = layoutPlot(width, height, {"", ""}, 1);
      EXPECT_EQ(static_cast<bool>(layout), width <= kLargestSide && height <= kLargestSide) << width << " x " << height;
    }
}

// --- Pixels.

std::uint32_t pixel(const RgbImage& image, int x, int y) {
  const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

Envelope envelopeOf(const std::vector<float>& low, const std::vector<float>& high, std::vector<std::uint8_t> clipped) {
  Envelope envelope;
  envelope.columns = static_cast<std::uint32_t>(low.size());
  envelope.filled = envelope.columns;
  envelope.channels.push_back({low, high, std::move(clipped)});
  return envelope;
}

TEST(Raster, NeighbouringColumnsMeetAndClippedOnesAreMarked) {
  const PlotLayout layout = *layoutPlot(70, 200, {""}, 1);
  const PlotLane& lane = layout.lanes[0];
  ASSERT_EQ(lane.innerWidth, 16);
  // Flat steps far apart, as a few frames across many columns give.
  std::vector<float> levels;
  for (int c = 0; c < 16; ++c) levels.push_back(c % 4 < 2 ? 0.8f : -0.8f);
  std::vector<std::uint8_t> clipped(16, 0);
  clipped[5] = 1;
  const RgbImage image = drawRaster(layout, envelopeOf(levels, levels, clipped));
  int previousTop = -1;
  int previousBottom = -1;
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t colour = c == 5 ? kClippedColour : kEnvelopeColour;
    int top = -1;
    int bottom = -1;
    for (int y = lane.innerY; y < lane.innerY + lane.innerHeight; ++y)
      if (pixel(image, lane.innerX + c, y) == colour) {
        if (top < 0) top = y;
        bottom = y;
      }
    ASSERT_GE(top, 0) << "column " << c;
    if (c > 0) {
      EXPECT_LE(top, previousBottom + 1) << "column " << c << " does not meet the one before";
      EXPECT_GE(bottom, previousTop - 1) << "column " << c << " does not meet the one before";
    }
    previousTop = top;
    previousBottom = bottom;
  }
}

TEST(Raster, TheLaneNameStandsOnABoxOverTheEnvelope) {
  const PlotLayout layout = *layoutPlot(200, 200, {"LFE"}, 1);
  const PlotLane& lane = layout.lanes[0];
  // Full scale everywhere: the envelope covers the whole lane.
  const std::vector<float> low(static_cast<std::size_t>(lane.innerWidth), -0.99f);
  const std::vector<float> high(static_cast<std::size_t>(lane.innerWidth), 0.99f);
  const RgbImage image =
      drawRaster(layout, envelopeOf(low, high, std::vector<std::uint8_t>(static_cast<std::size_t>(lane.innerWidth), 0)));
  int text = 0;
  int background = 0;
  for (int y = lane.innerY + 1; y < lane.innerY + 12; ++y)
    for (int x = lane.innerX + 1; x < lane.innerX + 3 + 17 + 2; ++x) {
      const std::uint32_t colour = pixel(image, x, y);
      EXPECT_NE(colour, kEnvelopeColour) << x << "," << y;
      text += colour == kTextColour;
      background += colour == kBackgroundColour;
    }
  EXPECT_GT(text, 20);  // the three letters
  EXPECT_GT(background, text);
  // Beside the box the envelope is drawn.
  EXPECT_EQ(pixel(image, lane.innerX + 40, lane.innerY + 5), kEnvelopeColour);
}

}  // namespace
}  // namespace wavhost
