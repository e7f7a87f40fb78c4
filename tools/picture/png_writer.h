// PNG files through libpng. Builds without libpng (the Windows build: Debian has
// no libpng for MinGW) write no PNG and say so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture/raster_plot.h"
#include "tools/report/failure.h"

namespace wavhost {

// Whether this build writes PNG.
bool pngAvailable();

// The image as PNG file bytes, or why libpng could not make them.
Expected<std::vector<std::uint8_t>> encodePng(const RgbImage& image);

}  // namespace wavhost
