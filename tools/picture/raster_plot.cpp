// Pixels of the waveform picture, with a small bitmap font for the axis labels.
#include "tools/picture/raster_plot.h"

#include <cmath>
#include <string>

namespace wavhost {
namespace {

// Paints a layout and an envelope into an RGB buffer through Canvas, whose drawing all ends in
// set, where pixels outside the picture are dropped. drawRaster goes lane by lane through level
// lines, frame, name and envelope, later paint covering earlier, and then adds the time axis below
// the last lane. Positions come from the layout, and rowOf turns levels into whole rows.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// 5 x 7 glyphs for what the labels use, one row of five bits per entry.
struct Glyph {
  char c;
  std::uint8_t rows[kGlyphHeight];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
};

class Canvas {
 public:
  Canvas(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    // resize leaves every byte 0, which is black, so the background has to be painted before
    // anything else.
    fill(0, 0, width, height, kBackgroundColour);
  }

  void set(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    // Three bytes per pixel and no padding between rows: at width 800, the pixel (2, 1) starts at
    // byte (800 + 2) * 3 = 2406.
    std::uint8_t* pixel = &image_.pixels[(static_cast<std::size_t>(y) * image_.width + x) * 3];
    pixel[0] = static_cast<std::uint8_t>(colour >> 16);
    pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    pixel[2] = static_cast<std::uint8_t>(colour);
  }
  void fill(int x, int y, int width, int height, std::uint32_t colour) {
    for (int row = y; row < y + height; ++row)
      for (int column = x; column < x + width; ++column) set(column, row, colour);
  }
  static int textWidth(const std::string& text) {
    // Each glyph is followed by one blank column, which is not counted after the last: four
    // characters take 4 * 6 - 1 = 23 pixels.
    return text.empty() ? 0 : static_cast<int>(text.size()) * (kGlyphWidth + 1) - 1;
  }
  // Text whose top-left corner is at (x, y).
  void text(int x, int y, const std::string& text, std::uint32_t colour) {
    for (const char c : text) {
      // The highest of a row's five bits is its leftmost pixel: bit 0 is read with a shift of 4,
      // bit 4 with a shift of 0.
      for (const Glyph& glyph : kGlyphs)
        if (glyph.c == c)
          for (int row = 0; row < kGlyphHeight; ++row)
            for (int bit = 0; bit < kGlyphWidth; ++bit)
              if ((glyph.rows[row] >> (kGlyphWidth - 1 - bit) & 1) != 0) set(x + bit, y + row, colour);
      x += kGlyphWidth + 1;
    }
  }
  // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
  RgbImage take() { return std::move(image_); }

 private:
  RgbImage image_;
};

int rowOf(const PlotLane& lane, double level) { return static_cast<int>(std::lround(levelRow(lane, level))); }

}  // namespace

RgbImage drawRaster(const PlotLayout& layout, const Envelope& envelope) {
  Canvas canvas(layout.width, layout.height);
  for (std::size_t l = 0; l < layout.lanes.size(); ++l) {
    const PlotLane& lane = layout.lanes[l];
    for (const double level : layout.levels) {
      const int row = rowOf(lane, level);
      // Levels 1 and -1 lie on the inner rows that touch the frame, so they get a tick and a label
      // but no line.
      if (level != 1 && level != -1)
        canvas.fill(lane.innerX, row, lane.innerWidth, 1, level == 0 ? kZeroLineColour : kGridColour);
      // With innerX at 41 the tick covers columns 37 to 39 and meets the frame at 40.
      canvas.fill(lane.innerX - 4, row, 3, 1, kTextColour);
      const std::string label = levelLabel(level);
      // Two blank columns stay between label and tick: "-0.5" covers columns 12 to 34. Going up by
      // half the glyph height puts the middle of the text on the level's row.
      canvas.text(lane.innerX - 6 - Canvas::textWidth(label), row - kGlyphHeight / 2, label, kTextColour);
    }
    // The frame, one pixel outside the inner area.
    const int left = lane.innerX - 1;
    const int top = lane.innerY - 1;
    // `right` and `bottom` are the first column and row past the inner area, so the + 1 in the
    // lengths below takes in both corners: 746 inner columns give a frame 748 wide.
    const int right = lane.innerX + lane.innerWidth;
    const int bottom = lane.innerY + lane.innerHeight;
    canvas.fill(left, top, right - left + 1, 1, kFrameColour);
    canvas.fill(left, bottom, right - left + 1, 1, kFrameColour);
    canvas.fill(left, top, 1, bottom - top + 1, kFrameColour);
    canvas.fill(right, top, 1, bottom - top + 1, kFrameColour);
    // The lane's name goes under the envelope, which it must not hide.
    if (layout.lanes.size() > 1) canvas.text(lane.innerX + 3, lane.innerY + 2, "ch" + std::to_string(l + 1), kTextColour);
    // A lane without a channel in the envelope keeps its axis and frame and stays empty.
    if (l < envelope.channels.size()) {
      const ChannelEnvelope& channel = envelope.channels[l];
      for (std::uint32_t column = 0; column < envelope.filled && column < static_cast<std::uint32_t>(lane.innerWidth); ++column) {
        const int from = rowOf(lane, channel.high[column]);
        const int to = rowOf(lane, channel.low[column]);
        // Rows grow downwards, so the higher level gives the smaller row. The + 1 takes in both
        // ends, so a silent column still shows one pixel.
        canvas.fill(lane.innerX + static_cast<int>(column), from, 1, to - from + 1, kEnvelopeColour);
      }
    }
  }
  if (!layout.lanes.empty()) {
    const PlotLane& last = layout.lanes.back();
    // The first row below the frame. For innerY 98 and 79 inner rows it is 178, so ticks cover
    // rows 178 to 181 and labels 184 to 190.
    const int below = last.innerY + last.innerHeight + 1;
    for (const PlotTick& tick : layout.timeTicks) {
      canvas.fill(tick.position, below, 1, 4, kTextColour);
      int x = tick.position - Canvas::textWidth(tick.label) / 2;
      // Near the right edge the label gives up its centring to stay whole: at width 800, one of 23
      // pixels starts at column 776 at the latest and ends at 798.
      if (x + Canvas::textWidth(tick.label) > layout.width - 1) x = layout.width - 1 - Canvas::textWidth(tick.label);
      canvas.text(x, below + 6, tick.label, kTextColour);
    }
  }
  return canvas.take();
}

}  // namespace wavhost
