// Writing the SVG picture directly: a few elements with coordinates in pixels.
#include "tools/picture/svg_writer.h"

#include <cstdio>

namespace wavhost {
namespace {

// The buffer holds exactly '#', six digits and the terminator, so rgb has to fit in 24 bits:
// 0x1A2B3 becomes "#01A2B3".
std::string colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%06X", static_cast<unsigned>(rgb));
  return text;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

// SVG paints later elements over earlier ones, so the order of the appends matters: background
// first, then per lane the grid, frame, envelope, clipped columns and name, and the time marks
// last.
std::string svgPicture(const PlotLayout& layout, const Envelope& envelope) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(layout.width) + "\" height=\"" +
         std::to_string(layout.height) + "\" viewBox=\"0 0 " + std::to_string(layout.width) + " " +
         std::to_string(layout.height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + colour(kBackgroundColour) + "\"/>\n";
  svg += "<g font-family=\"sans-serif\" font-size=\"10\" fill=\"" + colour(kTextColour) + "\">\n";
  for (std::size_t l = 0; l < layout.lanes.size(); ++l) {
    const PlotLane& lane = layout.lanes[l];
    const double left = lane.innerX;
    const double right = lane.innerX + lane.innerWidth;
    for (const double level : layout.levels) {
      // The half pixel puts the line on the centre of its row; a stroke one unit wide then covers
      // that row instead of blurring over two.
      const double y = levelRow(lane, level) + 0.5;
      // Full scale, at either end, gets its label but no grid line.
      if (level != 1 && level != -1)
        svg += "<path d=\"M" + number(left) + " " + number(y) + "H" + number(right) + "\" stroke=\"" +
               colour(level == 0 ? kZeroLineColour : kGridColour) + "\"/>\n";
      svg += "<text x=\"" + number(left - 6) + "\" y=\"" + number(y + 3.5) + "\" text-anchor=\"end\">" +
             levelLabel(level) + "</text>\n";
    }
    // Half a pixel outside and one unit larger, so the stroke rings the inner area without
    // covering it: with innerX 40 and innerWidth 100 it is centred on 39.5 and 140.5, leaving
    // columns 40 to 139 free.
    svg += "<rect class=\"lane\" x=\"" + number(lane.innerX - 0.5) + "\" y=\"" + number(lane.innerY - 0.5) +
           "\" width=\"" + std::to_string(lane.innerWidth + 1) + "\" height=\"" + std::to_string(lane.innerHeight + 1) +
           "\" fill=\"none\" stroke=\"" + colour(kFrameColour) + "\"/>\n";
    // A lane with no matching channel, or an envelope with no filled column, still gets its grid,
    // labels and frame.
    if (l < envelope.channels.size() && envelope.filled > 0) {
      const ChannelEnvelope& channel = envelope.channels[l];
      // Columns past filled hold no data, and those past innerWidth would run out of the frame, so
      // the smaller count wins.
      const std::uint32_t columns = envelope.filled < static_cast<std::uint32_t>(lane.innerWidth)
                                        ? envelope.filled
                                        : static_cast<std::uint32_t>(lane.innerWidth);
      std::string d;
      for (std::uint32_t c = 0; c < columns; ++c)
        d += (c == 0 ? "M" : "L") + number(left + c + 0.5) + "," + number(levelRow(lane, channel.high[c]) + 0.5);
      // The test comes before the decrement, which lets an unsigned counter run down through 0: 3
      // columns are visited as 2, 1, 0.
      for (std::uint32_t c = columns; c-- > 0;)
        d += "L" + number(left + c + 0.5) + "," + number(levelRow(lane, channel.low[c]) + 0.5);
      // The stroke keeps the shape visible where high and low share a row and the fill alone would
      // have no area.
      svg += "<path class=\"envelope\" d=\"" + d + "Z\" fill=\"" + colour(kEnvelopeColour) + "\" stroke=\"" +
             colour(kEnvelopeColour) + "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
      // The columns with a sample at full scale, over the envelope in the clipping colour.
      std::string clipped;
      for (std::uint32_t c = 0; c < columns; ++c)
        if (channel.clipped[c] != 0)
          clipped += "M" + number(left + c + 0.5) + "," + number(levelRow(lane, channel.high[c]) + 0.5) + "V" +
                     number(levelRow(lane, channel.low[c]) + 0.5);
      if (!clipped.empty())
        svg += "<path class=\"clipped\" d=\"" + clipped + "\" fill=\"none\" stroke=\"" + colour(kClippedColour) +
               "\" stroke-width=\"1\"/>\n";
    }
    // The lane's name on a box of the background, over the envelope, so that it stays readable.
    if (!lane.name.empty()) {
      // The text width is estimated at 6.5 units a byte plus 4 of margin, so a name of 4 bytes
      // gets a box 30 wide.
      svg += "<rect class=\"name\" x=\"" + number(left + 1) + "\" y=\"" + number(lane.innerY + 1) + "\" width=\"" +
             number(6.5 * static_cast<double>(lane.name.size()) + 4) + "\" height=\"13\" fill=\"" +
             colour(kBackgroundColour) + "\" fill-opacity=\"0.85\"/>\n";
      svg += "<text class=\"name\" x=\"" + number(left + 3) + "\" y=\"" + number(lane.innerY + 11) + "\">" + lane.name +
             "</text>\n";
    }
  }
  // One time axis serves all lanes and hangs under the last; the check also keeps back() off an
  // empty vector.
  if (!layout.lanes.empty()) {
    const PlotLane& last = layout.lanes.back();
    const double below = last.innerY + last.innerHeight + 0.5;
    for (const PlotTick& tick : layout.timeTicks) {
      svg += "<path d=\"M" + number(tick.position + 0.5) + " " + number(below) + "v4\" stroke=\"" +
             colour(kTextColour) + "\"/>\n";
      // Centred on its mark, unless that would cut it off at the right edge (the last
      // mark stands at the end of the lanes, closer to the edge than half a label).
      const double halfWidth = 6.5 * static_cast<double>(tick.label.size()) / 2;
      // For example, a label of 5 bytes at position 790 in a picture 800 wide would reach 790.5 +
      // 16.25 = 806.75, so it is anchored by its end at 799 instead.
      const bool atEdge = tick.position + 0.5 + halfWidth > layout.width;
      svg += "<text class=\"time\" x=\"" + number(atEdge ? layout.width - 1 : tick.position + 0.5) + "\" y=\"" +
             number(below + 15) + "\" text-anchor=\"" + (atEdge ? "end" : "middle") + "\">" + tick.label + "</text>\n";
    }
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace wavhost
