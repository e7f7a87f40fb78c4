// The picture's geometry and the choice of time marks.
#include "tools/picture/plot_layout.h"

#include <cmath>
#include <cstdio>

namespace wavhost {
namespace {

constexpr int kMarginLeft = 40;    // room for the level labels
constexpr int kMarginRight = 12;
constexpr int kMarginTop = 8;
constexpr int kMarginBottom = 22;  // room for the time labels
constexpr int kLaneGap = 8;
constexpr int kSmallestLane = 16;
constexpr int kSmallestWidth = 16;
// Time marks stand at least this many pixels apart.
constexpr int kTimeMarkSpacing = 70;

std::string timeLabel(double seconds, int decimals) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.*f", decimals, seconds);
  std::string label = text;
  if (label.find('.') != std::string::npos) {
    while (label.back() == '0') label.pop_back();
    if (label.back() == '.') label.pop_back();
  }
  return label + "s";
}

}  // namespace

double levelRow(const PlotLane& lane, double level) {
  return lane.innerY + (1.0 - level) / 2.0 * (lane.innerHeight - 1);
}

std::string levelLabel(double level) {
  char text[16];
  std::snprintf(text, sizeof(text), "%g", level);
  return text;
}

Expected<PlotLayout> layoutPlot(int width, int height, std::uint32_t channels, double seconds) {
  PlotLayout layout;
  layout.width = width;
  layout.height = height;
  const int innerWidth = width - kMarginLeft - kMarginRight - 2;
  const int lanesHeight = height - kMarginTop - kMarginBottom - kLaneGap * (static_cast<int>(channels) - 1);
  const int laneHeight = channels == 0 ? 0 : lanesHeight / static_cast<int>(channels);
  if (innerWidth < kSmallestWidth) {
    return failure("plot", "the picture is too narrow: --width must be at least " +
                               std::to_string(kSmallestWidth + kMarginLeft + kMarginRight + 2));
  }
  if (channels == 0 || laneHeight - 2 < kSmallestLane) {
    return failure("plot", "the picture is too low for " + std::to_string(channels) +
                               " channel lanes: --height must be at least " +
                               std::to_string(kMarginTop + kMarginBottom + kLaneGap * (static_cast<int>(channels) - 1) +
                                              static_cast<int>(channels) * (kSmallestLane + 2)));
  }
  for (std::uint32_t c = 0; c < channels; ++c) {
    PlotLane lane;
    lane.innerX = kMarginLeft + 1;
    lane.innerY = kMarginTop + static_cast<int>(c) * (laneHeight + kLaneGap) + 1;
    lane.innerWidth = innerWidth;
    lane.innerHeight = laneHeight - 2;
    layout.lanes.push_back(lane);
  }
  layout.levels = laneHeight - 2 >= 60 ? std::vector<double>{1, 0.5, 0, -0.5, -1} : std::vector<double>{1, 0, -1};

  // Time marks every 1, 2 or 5 times a power of ten seconds, as close as they may stand.
  if (seconds > 0) {
    const double smallestStep = seconds * kTimeMarkSpacing / innerWidth;
    double step = std::pow(10.0, std::floor(std::log10(smallestStep)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
      if (step * factor >= smallestStep) {
        step *= factor;
        break;
      }
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    for (int i = 0;; ++i) {
      const double t = i * step;
      if (t > seconds * (1 + 1e-9)) break;
      const int column = kMarginLeft + 1 + static_cast<int>(std::lround(t / seconds * innerWidth));
      layout.timeTicks.push_back({column, timeLabel(t, decimals)});
    }
  }
  return layout;
}

}  // namespace wavhost
