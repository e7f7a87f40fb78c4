// PNG files through libpng. Builds without libpng (the Windows build: Debian has
// no libpng for MinGW) write no PNG and say so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture/raster_plot.h"

namespace wavhost {

// Whether this build writes PNG.
bool pngAvailable();

// The image as PNG file bytes; on failure returns false and says why in `error`.
bool encodePng(const RgbImage& image, std::vector<std::uint8_t>* bytes, std::string* error);

}  // namespace wavhost
