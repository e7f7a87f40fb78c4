// Frame arithmetic: the module's rule by bits, plot's stride, and what block codecs
// decode to (a partial last block included).
#include <gtest/gtest.h>

#include "host/records.h"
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

}  // namespace
}  // namespace wavtools_test
