// The waveform picture as SVG text.
#pragma once

#include <string>

#include "tools/picture/plot_layout.h"
#include "tools/picture/waveform.h"

namespace wavhost {

// An SVG document of layout.width x layout.height user units (pixels): per lane a
// rect of class "lane" around the inner area and a path of class "envelope" (the
// highest levels from left to right, then the lowest back from right to left, at the
// centres of the pixel columns and rows), and the axes' marks and labels as text.
std::string svgPicture(const PlotLayout& layout, const Envelope& envelope);

}  // namespace wavhost
