// Where the parts of a waveform picture go, the same for PNG and SVG: one lane per
// channel stacked top to bottom, each a frame around the columns of the envelope, a
// level axis on the left (1 at the top of a lane, -1 at the bottom) and a time axis
// in seconds below the last lane.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/failure.h"

namespace wavhost {

// The colours, as 0xRRGGBB.
inline constexpr std::uint32_t kBackgroundColour = 0xFFFFFF;
inline constexpr std::uint32_t kFrameColour = 0x8C8C8C;
inline constexpr std::uint32_t kGridColour = 0xE6E6E6;
inline constexpr std::uint32_t kZeroLineColour = 0xC8C8C8;
inline constexpr std::uint32_t kEnvelopeColour = 0x1F5FBF;
inline constexpr std::uint32_t kTextColour = 0x333333;

struct PlotLane {
  // The frame is one pixel wide around the inner area, where the envelope goes.
  int innerX = 0;
  int innerY = 0;
  int innerWidth = 0;   // one pixel column per envelope column
  int innerHeight = 0;
};

struct PlotTick {
  int position = 0;     // pixel column (time) or row (level)
  std::string label;
};

struct PlotLayout {
  int width = 0;
  int height = 0;
  std::vector<PlotLane> lanes;
  std::vector<PlotTick> timeTicks;  // columns, below the last lane
  std::vector<double> levels;       // the levels marked on every lane
};

// The row, counted from the top of the picture and not rounded, at which `level`
// (-1 to 1) lies in `lane`: 1 on its first inner row, -1 on its last.
double levelRow(const PlotLane& lane, double level);

// The label of a level mark: "1", "0.5", "0", "-0.5", "-1".
std::string levelLabel(double level);

// Lays out a picture of `width` x `height` pixels for `channels` lanes and
// `seconds` of sound; a failure that says why when the picture is too small.
Expected<PlotLayout> layoutPlot(int width, int height, std::uint32_t channels, double seconds);

}  // namespace wavhost
