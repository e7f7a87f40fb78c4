// Encoding the picture into memory, so that the output file is written the same way
// as every other output of the tool. The encoder's code is compiled here alone.
#include "tools/picture/png_writer.h"

#include <climits>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO  // bytes to memory only: no file of its own
#include <stb_image_write.h>

namespace wavhost {
namespace {

void appendBytes(void* context, void* data, int count) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + count);
}

}  // namespace

Expected<std::vector<std::uint8_t>> encodePng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > INT_MAX / 3 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3)
    return failure("plot", "the picture has no pixels to write");
  std::vector<std::uint8_t> bytes;
  if (stbi_write_png_to_func(appendBytes, &bytes, image.width, image.height, 3, image.pixels.data(),
                             image.width * 3) == 0)
    return failure("plot", "the PNG encoder ran out of memory");
  return bytes;
}

}  // namespace wavhost
