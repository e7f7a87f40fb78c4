// Frame arithmetic: the module's rule by bits, the frame stride, what block codecs
// decode to (a partial last block included), and a file's frames as every command
// counts them (the bytes present, the first fact chunk).
#include <gtest/gtest.h>

#include "host/records.h"
#include "tests/support/wav_fixture.h"
#include "tools/wav/frames.h"

namespace wavtools_test {
namespace {

wavread::SoundDescription sound(std::uint32_t channels, std::uint32_t bits, std::uint32_t blockAlign) {
  wavread::SoundDescription description{};
  description.channelCount = channels;
  description.bitsPerSample = bits;
  description.blockAlign = blockAlign;
  return description;
}

wavhost::FormatFields block(std::uint16_t tag, std::uint16_t channels, std::uint16_t blockAlign) {
  wavhost::FormatFields format;
  format.tag = tag;
  format.channels = channels;
  format.blockAlign = blockAlign;
  return format;
}

TEST(Frames, ByBitsStrideAndWholeFrames) {
  EXPECT_EQ(wavhost::framesByBits(44100, sound(1, 16, 2)), 22050u);
  EXPECT_EQ(wavhost::framesByBits(300, sound(1, 12, 2)), 200u);  // 1.5 bytes a frame
  EXPECT_EQ(wavhost::framesByBits(100, sound(2, 0, 0)), 0u);
  EXPECT_EQ(wavhost::framesByBits(100, sound(0, 16, 0)), 0u);
  EXPECT_EQ(wavhost::framesByBits(0x100000000ull, sound(1, 8, 1)), 0x100000000ull);  // no 32-bit wrap

  EXPECT_EQ(wavhost::frameStride(sound(2, 16, 4)), 4u);
  EXPECT_EQ(wavhost::frameStride(sound(2, 16, 0)), 4u);  // a block alignment too small
  EXPECT_EQ(wavhost::frameStride(sound(2, 16, 6)), 6u);  // padded frames
  EXPECT_EQ(wavhost::frameStride(sound(2, 24, 6)), 6u);
  EXPECT_EQ(wavhost::frameStride(sound(0, 16, 4)), 0u);
  EXPECT_EQ(wavhost::frameStride(sound(1, 4, 1)), 1u);  // less than a byte a sample takes a byte
  EXPECT_EQ(wavhost::frameStride(sound(4, 12, 8)), 8u);  // 12 bits take 2 bytes
  EXPECT_EQ(wavhost::frameStride(sound(2, 20, 0)), 6u);
  EXPECT_EQ(wavhost::frameStride(sound(1, 0, 2)), 0u);

  EXPECT_EQ(wavhost::wholeFrames(10, 4), 2u);
  EXPECT_EQ(wavhost::wholeFrames(10, 0), 0u);
}

TEST(Frames, BlockCodecsCountTheirHeaderSamples) {
  const struct {
    const char* name;
    wavhost::FormatFields format;
    std::uint64_t bytes;
    std::optional<std::uint64_t> frames;
  } cases[] = {
      // IMA ADPCM mono, 256-byte blocks: 1 header sample + 252 bytes x 2 = 505 a block;
      // a last block of 100 bytes: 1 + 96 / 4 x 8 = 193.
      {"IMA mono", block(0x11, 1, 256), 2 * 256 + 100, 2 * 505 + 193},
      {"IMA mono, a partial block of its header alone", block(0x11, 1, 256), 256 + 4, 505 + 1},
      {"IMA mono, less than a header", block(0x11, 1, 256), 256 + 3, 505},
      // Stereo, 512-byte blocks: 1 + (512 - 8) / 8 x 8 = 505.
      {"IMA stereo", block(0x11, 2, 512), 512 * 3, 3 * 505},
      // Microsoft ADPCM mono, 256-byte blocks: 2 header samples + 249 bytes x 2 = 500.
      {"MS ADPCM mono", block(0x02, 1, 256), 256 * 2 + 7, 2 * 500 + 2},
      {"GSM 6.10", block(0x31, 1, 65), 65 * 10 + 30, 3200},
      {"GSM with another block size", block(0x31, 1, 64), 640, std::nullopt},
      {"PCM is no block codec", block(0x01, 1, 2), 100, std::nullopt},
      {"no block alignment", block(0x11, 1, 0), 100, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wavhost::decodedFrames(c.format, c.bytes), c.frames) << c.name;

  // The extension's samples per block win over the layout.
  wavhost::FormatFields withExtension = block(0x11, 1, 1024);
  withExtension.extension = {0xF9, 0x07};  // 2041
  EXPECT_EQ(wavhost::decodedFrames(withExtension, 1024 * 2), 2 * 2041u);
}

TEST(Frames, TheExtensionNamesFewerFramesPerBlockNeverMore) {
  wavhost::FormatFields format = block(0x11, 1, 256);  // 505 by the layout
  format.extension = {0xF4, 0x01};                     // 500
  EXPECT_EQ(wavhost::framesPerBlock(format), 500u);
  EXPECT_EQ(wavhost::decodedFrames(format, 256 + 252), 500u + 497u);  // a last partial block by the layout
  format.extension = {0x00, 0x04};  // 1024: more than the block holds
  EXPECT_EQ(wavhost::framesPerBlock(format), 505u);
  format.extension = {0x00, 0x00};
  EXPECT_EQ(wavhost::framesPerBlock(format), 505u);
  EXPECT_EQ(wavhost::framesPerBlock(block(0x11, 2, 4)), std::nullopt);  // smaller than the headers
  EXPECT_EQ(wavhost::framesPerBlock(block(0x31, 1, 65)), 320u);
}

TEST(Frames, AFactChunkIsSoundWithinTheLastBlock) {
  // 22 blocks of 1017: 22374 frames; sox's 1 s at 22050 Hz is within the last block.
  EXPECT_TRUE(wavhost::factIsSound(22050, 22374, 1017));
  EXPECT_TRUE(wavhost::factIsSound(22374, 22374, 1017));
  EXPECT_FALSE(wavhost::factIsSound(22375, 22374, 1017));  // more than the blocks hold
  EXPECT_FALSE(wavhost::factIsSound(21357, 22374, 1017));  // a whole block short
  EXPECT_FALSE(wavhost::factIsSound(0, 22374, 1017));
}

wavhost::FormatFields coded(std::uint16_t tag, std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits) {
  wavhost::FormatFields format = block(tag, channels, blockAlign);
  format.bitsPerSample = bits;
  format.hasBits = true;
  return format;
}

TEST(Frames, AFilesFramesByItsCodingAndTheFactChunk) {
  using wavhost::FramesFrom;
  const wavhost::FormatFields ima = coded(0x11, 1, 256, 4);  // 505 frames a block
  const wavhost::FormatFields mp3 = coded(0x55, 2, 1, 0);
  const struct {
    const char* name;
    wavhost::FormatFields format;
    std::uint64_t bytes;
    std::optional<std::uint32_t> fact;
    std::uint64_t frames;
    FramesFrom from;
  } cases[] = {
      // Two blocks and 100 bytes of a third: its header sample and 24 groups of 8.
      {"IMA, a block cut short", ima, 2 * 256 + 100, std::nullopt, 2 * 505 + 1 + 24 * 8, FramesFrom::Blocks},
      // The fact chunk counts where it lies within the last block, and not beyond the data.
      {"IMA, a fact count in the last block", ima, 3 * 256, 1100, 1100, FramesFrom::Fact},
      {"IMA, all the blocks' frames", ima, 3 * 256, 3 * 505, 3 * 505, FramesFrom::Fact},
      {"IMA, a fact count short of the last block", ima, 3 * 256, 1000, 3 * 505, FramesFrom::Blocks},
      {"IMA, a fact count past the data", ima, 3 * 256, 5000, 3 * 505, FramesFrom::Blocks},
      {"Microsoft ADPCM, a block and a header", coded(0x02, 2, 512, 4), 512 + 14 + 4, std::nullopt, 500 + 2 + 4,
       FramesFrom::Blocks},
      // The codings stored by frames count whole frames and never the fact chunk.
      {"PCM", coded(0x01, 2, 4, 16), 4003, 10, 1000, FramesFrom::Bytes},
      {"PCM of 12 bits in 2 bytes", coded(0x01, 4, 6, 12), 800, std::nullopt, 100, FramesFrom::Bytes},
      {"float with a block align of 6", coded(0x03, 1, 6, 32), 600, 7, 100, FramesFrom::Bytes},
      {"MPEG by its fact chunk", mp3, 1000, 23155, 23155, FramesFrom::Fact},
      {"MPEG without one", mp3, 1000, std::nullopt, 0, FramesFrom::Unknown},
      {"an unknown coding by its bits", coded(0x1234, 1, 1, 4), 100, std::nullopt, 200, FramesFrom::Bits},
  };
  for (const auto& c : cases) {
    const wavhost::FileFrames counted = wavhost::fileFrames(c.format, c.bytes, c.fact);
    EXPECT_EQ(counted.frames, c.frames) << c.name;
    EXPECT_EQ(counted.from, c.from) << c.name;
  }
}

// The frames that the commands which receive the sample data count: the bytes the
// file holds of the data chunk, and the first fact chunk, wherever it stands.
TEST(Frames, DeliveredFramesCountTheBytesPresentAndTheFirstFactChunk) {
  using namespace wavread_test;
  wavread_test::WaveFormat ima = withTag(pcm(1, 8000, 4), 0x11);
  ima.blockAlign = 256;
  const Bytes format = formatWithExtension(ima, Bytes{0xF9, 0x01});  // 505 frames a block
  const auto fact = [](std::uint32_t frames) {
    Bytes body;
    putLe32(body, frames);
    return body;
  };
  const auto framesOf = [](const Bytes& file) {
    const wavhost::RiffWalk walk = wavhost::walkRiffBytes(file.data(), file.size(), file.size(), "frames.wav");
    return wavhost::deliveredFrames(walk, wavhost::judgeScan(walk));
  };
  const Bytes twoFacts =
      WavBuilder().riff().fmt(format).chunk("fact", fact(1500)).data(pattern(768)).chunk("fact", fact(1400)).bytes();
  EXPECT_EQ(framesOf(twoFacts).frames, 1500u);
  const Bytes factAfterData = WavBuilder().riff().fmt(format).data(pattern(768)).chunk("fact", fact(1400)).bytes();
  EXPECT_EQ(framesOf(factAfterData).frames, 1400u);
  // Cut short: 300 of 400 bytes of 4-byte frames.
  const Bytes cut = firstBytes(canonicalWav(pcm(2, 8000, 16), pattern(400)), 44 + 300);
  EXPECT_EQ(framesOf(cut).frames, 75u);
  EXPECT_EQ(framesOf(WavBuilder().riff().data(pattern(400)).bytes()).from, wavhost::FramesFrom::Unknown);
}

}  // namespace
}  // namespace wavtools_test
