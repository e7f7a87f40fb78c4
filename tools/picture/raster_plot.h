// The waveform picture drawn into pixels, for the PNG file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/picture/plot_layout.h"
#include "tools/picture/waveform.h"

namespace wavhost {

// 8-bit RGB, row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Draws the lanes, axes and labels of `layout` and, in each lane, one vertical run
// of pixels per column from the row of its highest level to the row of its lowest.
RgbImage drawRaster(const PlotLayout& layout, const Envelope& envelope);

}  // namespace wavhost
