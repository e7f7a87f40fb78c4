// PNG files with a palette, deflated by zlib (Debian's zlib1g-dev, and
// libz-mingw-w64-dev for Windows); pictures of many colours through stb_image_write
// (libstb-dev, header-only), with zlib as its compressor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/picture/raster_plot.h"
#include "tools/report/failure.h"

namespace wavhost {

// The image as PNG file bytes, or why they could not be made.
Expected<std::vector<std::uint8_t>> encodePng(const RgbImage& image);

}  // namespace wavhost
