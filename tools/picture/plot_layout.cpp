// The picture's geometry and the choice of time marks.
#include "tools/picture/plot_layout.h"

#include <cmath>
#include <cstdio>

#include "tools/wav/format_names.h"

namespace wavhost {
namespace {

// The margins lie outside the lanes' frames. Each frame takes two more pixels in either direction,
// which the sums below add or subtract as 2, so the smallest width is 40 + 12 + 2 + 16 = 70.
constexpr int kMarginLeft = 40;    // room for the level labels
constexpr int kMarginRight = 12;
constexpr int kMarginTop = 8;
constexpr int kMarginBottom = 22;  // room for the time labels
constexpr int kLaneGap = 8;
constexpr int kSmallestLane = 16;
constexpr int kSmallestInnerWidth = 16;
// Time marks stand at least this many pixels apart.
constexpr int kTimeMarkSpacing = 70;

enum class TimeUnit : std::uint8_t { Milliseconds, Seconds, MinutesSeconds, HoursMinutesSeconds };

// Takes the length of the whole sound, not the time of one mark, so that all labels of an axis
// share one unit.
TimeUnit unitFor(double seconds) {
  if (seconds < 1) return TimeUnit::Milliseconds;
  if (seconds < 60) return TimeUnit::Seconds;
  if (seconds < 3600) return TimeUnit::MinutesSeconds;
  return TimeUnit::HoursMinutesSeconds;
}

// A decimal number without trailing zeros.
std::string decimal(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  std::string out = text;
  // Only a number with a point may lose zeros: with 0 decimals, "100" would otherwise shrink to
  // "1".
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

std::string clockLabel(double seconds, TimeUnit unit) {
  // 3725 s gives "1:02:05" with hours.
  const auto whole = static_cast<unsigned long long>(std::llround(seconds));
  char text[48];
  if (unit == TimeUnit::MinutesSeconds)
    std::snprintf(text, sizeof(text), "%llu:%02llu", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof(text), "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// The smallest step of 1, 2 or 5 times a power of ten that is at least `smallest`.
double decimalStep(double smallest) {
  // `smallest` must be above 0 for the logarithm. For 0.35 the power is 0.1, and 0.1 and 0.2 are
  // too small, so the step is 0.5; for 7 no factor reaches it and the step is 10.
  const double power = std::pow(10.0, std::floor(std::log10(smallest)));
  for (const double factor : {1.0, 2.0, 5.0})
    if (power * factor >= smallest * (1 - 1e-9)) return power * factor;
  return power * 10;
}

// Clock steps, in seconds, that fall on round minutes and hours.
double clockStep(double smallest) {
  for (const double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0,
                            10800.0, 21600.0, 43200.0, 86400.0})
    if (step >= smallest) return step;
  // Beyond a day the step is 1, 2 or 5 times a power of ten in whole days: 100000 s gives 2 days.
  return 86400 * decimalStep(smallest / 86400);
}

}  // namespace

double levelRow(const PlotLane& lane, double level) {
  // The first and last inner rows are innerHeight - 1 apart: with innerY 9 and innerHeight 101,
  // level 0 lies at row 59.
  return lane.innerY + (1.0 - level) / 2.0 * (lane.innerHeight - 1);
}

std::string levelLabel(double level) {
  char text[16];
  std::snprintf(text, sizeof(text), "%g", level);
  return text;
}

int smallestWidth() { return kMarginLeft + kMarginRight + 2 + kSmallestInnerWidth; }

int smallestHeight(std::uint32_t channels) {
  // Counted in 64 bits, since a large channel count would overflow an int before the cap below.
  const long long lanes = channels == 0 ? 1 : channels;
  const long long height = kMarginTop + kMarginBottom + kLaneGap * (lanes - 1) + lanes * (kSmallestLane + 2);
  // The cap is one above the largest side, so that layoutPlot refuses every permitted height for
  // so many channels.
  return height > kLargestSide + 1 ? kLargestSide + 1 : static_cast<int>(height);
}

std::vector<std::string> laneNames(std::uint32_t channels, std::uint32_t channelMask) {
  std::vector<std::string> names;
  // Carried from channel to channel, so each takes the next set bit: mask 0x5 with three channels
  // gives bits 0 and 2, then "ch3".
  std::uint32_t bit = 0;
  for (std::uint32_t c = 0; c < channels; ++c) {
    while (bit < 32 && (channelMask & (1u << bit)) == 0) ++bit;
    std::string name;
    if (bit < 32) {
      name = channelMaskNames(1u << bit);  // "bitN" where no speaker is known
      if (name.rfind("bit", 0) == 0) name.clear();
      // A bit without a known speaker is used up too, or the next channel would get it again.
      ++bit;
    }
    if (name.empty() && channels > 1) name = "ch" + std::to_string(c + 1);
    names.push_back(name);
  }
  return names;
}

std::vector<PlotTick> timeMarks(double seconds, int columns) {
  std::vector<PlotTick> ticks;
  // Written as a negation so that NaN also ends here.
  if (!(seconds > 0) || columns <= 0) return ticks;
  const TimeUnit unit = unitFor(seconds);
  const double smallest = seconds * kTimeMarkSpacing / columns;
  double step = 0;
  int decimals = 0;
  double scale = 1;  // seconds to the labels' unit
  const char* suffix = "";
  if (unit == TimeUnit::Milliseconds || unit == TimeUnit::Seconds) {
    scale = unit == TimeUnit::Milliseconds ? 1000 : 1;
    suffix = unit == TimeUnit::Milliseconds ? "ms" : "s";
    step = decimalStep(smallest * scale) / scale;
    const double inUnit = step * scale;
    // A step of 0.05 needs 2 decimals. The small subtraction keeps rounding noise from giving a
    // step of 0.1 a second one.
    decimals = inUnit >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(inUnit) - 1e-9));
  } else {
    step = clockStep(smallest);
  }
  for (long long i = 0;; ++i) {
    // Multiplied rather than summed, so that rounding errors do not pile up.
    const double t = static_cast<double>(i) * step;
    if (t > seconds * (1 + 1e-9)) break;
    // A mark at the very end gets `columns` itself, one past the last column; in layoutPlot that
    // is the right frame line.
    const int column = static_cast<int>(std::lround(t / seconds * columns));
    const std::string label = unit == TimeUnit::Milliseconds || unit == TimeUnit::Seconds
                                  ? decimal(t * scale, decimals) + suffix
                                  : clockLabel(t, unit);
    ticks.push_back({column, label});
  }
  return ticks;
}

Expected<PlotLayout> layoutPlot(int width, int height, const std::vector<std::string>& lanes, double seconds) {
  const auto channels = static_cast<std::uint32_t>(lanes.size());
  if (width < smallestWidth())
    return failure("plot", "the picture is too narrow: --width must be at least " + std::to_string(smallestWidth()));
  if (width > kLargestSide || height > kLargestSide)
    return failure("plot", "the picture may be at most " + std::to_string(kLargestSide) + " pixels wide and high");
  // Also keeps zero lanes from the division below, and leaves each lane at least 16 inner rows.
  if (channels == 0 || height < smallestHeight(channels)) {
    return failure("plot", "the picture is too low for " + std::to_string(channels) +
                               " channel lanes: --height must be at least " + std::to_string(smallestHeight(channels)));
  }
  PlotLayout layout;
  layout.width = width;
  layout.height = height;
  const int innerWidth = width - kMarginLeft - kMarginRight - 2;
  const int lanesHeight = height - kMarginTop - kMarginBottom - kLaneGap * (static_cast<int>(channels) - 1);
  // Rows left by the division stay below the last lane: height 200 with 3 lanes leaves 154 rows,
  // so 51 each and 1 over.
  const int laneHeight = lanesHeight / static_cast<int>(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    PlotLane lane;
    lane.innerX = kMarginLeft + 1;
    lane.innerY = kMarginTop + static_cast<int>(c) * (laneHeight + kLaneGap) + 1;
    lane.innerWidth = innerWidth;
    lane.innerHeight = laneHeight - 2;
    lane.name = lanes[c];
    layout.lanes.push_back(lane);
  }
  layout.levels = laneHeight - 2 >= 60 ? std::vector<double>{1, 0.5, 0, -0.5, -1} : std::vector<double>{1, 0, -1};
  for (PlotTick tick : timeMarks(seconds, innerWidth)) {
    tick.position += kMarginLeft + 1;
    layout.timeTicks.push_back(tick);
  }
  return layout;
}

}  // namespace wavhost
