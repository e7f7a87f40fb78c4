// plot's PNG encoder against a decoder apart from it (stb_image, from the same
// header-only package as plot_check's): every colour count around the bit depths'
// limits, rows of widths that end inside a byte, one row and several, each decoded
// back to the pixels it was made of, in the colour type and depth the count calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/picture/png_writer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace wavhost {
namespace {

// `colours` distinct colours, each row shifted by one so that neither rows nor
// columns repeat alike.
RgbImage imageOf(int width, int height, int colours) {
  RgbImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int c = (x + y) % colours;
      image.pixels.push_back(static_cast<std::uint8_t>(c));
      image.pixels.push_back(static_cast<std::uint8_t>(c >> 8 | 0x40));
      image.pixels.push_back(static_cast<std::uint8_t>(255 - c));
    }
  return image;
}

TEST(Png, EveryColourCountAndWidthDecodesToItsPixels) {
  for (const int colours : {1, 2, 3, 4, 5, 16, 17, 255, 256, 257})
    for (const int width : {1, 7, 8, 9, 70, 300})
      for (const int height : {1, 3, 300}) {
        if (colours > width + height) continue;  // fewer pixels than colours: the count is not reached
        SCOPED_TRACE(::testing::Message() << colours << " colours, " << width << " x " << height);
        const RgbImage image = imageOf(width, height, colours);
        const Expected<std::vector<std::uint8_t>> png = encodePng(image);
        ASSERT_TRUE(png);
        int w = 0;
        int h = 0;
        int n = 0;
        stbi_uc* pixels = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &n, 3);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), pixels));
        std::free(pixels);
        // The header: a palette of as few bits as the colours need, or RGB past 256.
        ASSERT_GE(png->size(), 26u);
        const int depth = (*png)[24];
        const int type = (*png)[25];
        const int used = std::min(colours, width * height);
        if (used > 256) {
          EXPECT_EQ(type, 2);
        } else {
          EXPECT_EQ(type, 3);
          EXPECT_EQ(depth, used <= 2 ? 1 : used <= 4 ? 2 : used <= 16 ? 4 : 8);
        }
      }
}

}  // namespace
}  // namespace wavhost
