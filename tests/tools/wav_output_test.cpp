// The header that makes a range a WAV file: byte for byte for PCM, the pad bytes of
// an odd format chunk and odd data counted, the fact chunk, and the 32-bit limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/commands/wav_output.h"

namespace wavtools_test {
namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string id(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4);
}

TEST(WavOutput, APcmHeaderIsTheCanonical44Bytes) {
  wavhost::WavOutputFormat format;
  format.formatBody = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
  format.tag = 1;
  const wavhost::Expected<std::vector<std::uint8_t>> header = wavhost::wavHeader(format, 4000);
  ASSERT_TRUE(header);
  ASSERT_EQ(header->size(), 44u);
  EXPECT_EQ(id(*header, 0), "RIFF");
  EXPECT_EQ(le32(*header, 4), 36u + 4000);
  EXPECT_EQ(id(*header, 8), "WAVE");
  EXPECT_EQ(id(*header, 12), "fmt ");
  EXPECT_EQ(le32(*header, 16), 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(header->begin() + 20, header->begin() + 36), format.formatBody);
  EXPECT_EQ(id(*header, 36), "data");
  EXPECT_EQ(le32(*header, 40), 4000u);
  EXPECT_TRUE(wavhost::wavTrailer(4000).empty());
}

TEST(WavOutput, OddSizesArePaddedAndCountedAndAFactChunkFollowsTheFormat) {
  wavhost::WavOutputFormat format;
  format.formatBody.assign(19, 7);  // a format chunk of odd size, as some writers leave one
  format.tag = 3;
  format.factFrames = 301;
  const wavhost::Expected<std::vector<std::uint8_t>> header = wavhost::wavHeader(format, 301);
  ASSERT_TRUE(header);
  EXPECT_EQ(le32(*header, 16), 19u);  // the size as it is
  EXPECT_EQ((*header)[20 + 19], 0);   // then the pad byte
  EXPECT_EQ(id(*header, 40), "fact");
  EXPECT_EQ(le32(*header, 44), 4u);
  EXPECT_EQ(le32(*header, 48), 301u);
  EXPECT_EQ(id(*header, 52), "data");
  EXPECT_EQ(le32(*header, 56), 301u);
  ASSERT_EQ(header->size(), 60u);
  // The RIFF size counts everything after it, the data's pad byte too.
  EXPECT_EQ(wavhost::wavTrailer(301), std::vector<std::uint8_t>{0});
  EXPECT_EQ(le32(*header, 4), header->size() - 8 + 301 + 1);
}

TEST(WavOutput, MoreThan32BitSizesHoldIsRefused) {
  wavhost::WavOutputFormat format;
  format.formatBody.assign(16, 0);
  format.tag = 1;
  EXPECT_TRUE(wavhost::wavHeader(format, 0xFFFFFFFFull - 37));  // a RIFF size of 0xFFFFFFFE
  const wavhost::Expected<std::vector<std::uint8_t>> tooLarge = wavhost::wavHeader(format, 0xFFFFFFFFull - 35);
  ASSERT_FALSE(tooLarge);
  EXPECT_NE(tooLarge.failure().words.find("more than a WAV file's 32-bit sizes can hold"), std::string::npos);
}

}  // namespace
}  // namespace wavtools_test
