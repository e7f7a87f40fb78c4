// PNG files through stb_image_write (Debian's libstb-dev), which is header-only and so
// builds for every target alike: Linux 64 and 32 bits and MinGW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture/raster_plot.h"
#include "tools/report/failure.h"

namespace wavhost {

// The image as PNG file bytes, or why they could not be made.
Expected<std::vector<std::uint8_t>> encodePng(const RgbImage& image);

}  // namespace wavhost
