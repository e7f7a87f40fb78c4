// Where the parts of a waveform picture go, the same for PNG and SVG: one lane per
// channel stacked top to bottom, each a frame around the columns of the envelope and
// named by its speaker, a level axis on the left (1 at the top of a lane, -1 at the
// bottom) and a time axis below the last lane in units that suit the sound's length.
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
inline constexpr std::uint32_t kClippedColour = 0xD62728;  // columns with a sample at full scale
inline constexpr std::uint32_t kTextColour = 0x333333;

// The largest width and height of a picture.
inline constexpr int kLargestSide = 16384;

struct PlotLane {
  // The frame is one pixel wide around the inner area, where the envelope goes.
  int innerX = 0;
  int innerY = 0;
  int innerWidth = 0;   // one pixel column per envelope column
  int innerHeight = 0;
  std::string name;     // shown in the lane's top left corner; empty for none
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

// The smallest picture that holds the margins and envelopes of a readable size.
int smallestWidth();
int smallestHeight(std::uint32_t channels);

// The lanes' names: the speakers of the channel mask, in channel order, where it
// names one for the channel (FL, FR, FC, LFE, ...); else ch1..chN. A single channel
// that the mask does not name has no name.
std::vector<std::string> laneNames(std::uint32_t channels, std::uint32_t channelMask);

// The time marks of `seconds` of sound across `columns` pixel columns, at least a
// label's width apart, as pixel offsets from the first column: milliseconds below a
// second ("250ms"), seconds below a minute ("1.5s"), then minutes and seconds
// ("2:30") and, from an hour, hours ("1:15:00").
std::vector<PlotTick> timeMarks(double seconds, int columns);

// Lays out a picture of `width` x `height` pixels with one lane per name and
// `seconds` of sound; a failure that says why when the picture is smaller than
// smallestWidth() x smallestHeight().
Expected<PlotLayout> layoutPlot(int width, int height, const std::vector<std::string>& lanes, double seconds);

}  // namespace wavhost
