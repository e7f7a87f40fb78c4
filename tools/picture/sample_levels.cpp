// Levels sample by sample, a loop per coding: integers are summed as integers (their
// squares too, up to 16 bits, exactly), floats in double, and made into levels on
// the waveform's scale once, when the file is done. The 64-bit sum of 16-bit squares
// holds 2^34 samples at full scale, a day of one channel at 192 kHz; wider samples'
// sums go into double a piece at a time.
#include "tools/picture/sample_levels.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace wavhost {
namespace {

using Sums = LevelMeter::Sums;

// Integer samples of one reader, offset to 0: `frames` frames `stride` bytes apart.
template <typename Load, bool kNarrow>
void sumIntegers(const std::uint8_t* bytes, std::size_t frames, std::size_t stride, std::uint32_t channels,
                 long long offset, long long lowest, long long highest, Sums* sums) {
  for (std::uint32_t c = 0; c < channels; ++c) {
    Sums& s = sums[c];
    long long low = s.lowest;
    long long high = s.highest;
    long long sum = 0;
    std::uint64_t squares = 0;
    double wide = 0;
    std::uint64_t clipped = 0;
    const std::uint8_t* at = bytes + c * Load::kBytes;
    if (s.samples == 0 && frames > 0) low = high = static_cast<long long>(Load::load(at)) - offset;
    for (std::size_t f = 0; f < frames; ++f, at += stride) {
      const long long stored = Load::load(at);
      const long long value = stored - offset;
      low = value < low ? value : low;
      high = value > high ? value : high;
      sum += value;
      if constexpr (kNarrow)
        squares += static_cast<std::uint64_t>(value * value);
      else
        wide += static_cast<double>(value) * static_cast<double>(value);
      clipped += static_cast<std::uint64_t>(stored <= lowest) + static_cast<std::uint64_t>(stored >= highest);
    }
    s.lowest = low;
    s.highest = high;
    if constexpr (kNarrow)
      s.sum += sum;
    else
      s.wideSum += static_cast<double>(sum);
    s.squares += squares;
    s.wideSquares += wide;
    s.clipped += clipped;
    s.samples += frames;
  }
}

// Float samples as levels; NaN, which has no level, counts as silence.
template <typename Load>
void sumFloats(const std::uint8_t* bytes, std::size_t frames, std::size_t stride, std::uint32_t channels, Sums* sums) {
  for (std::uint32_t c = 0; c < channels; ++c) {
    Sums& s = sums[c];
    double low = s.samples == 0 ? std::numeric_limits<double>::infinity() : s.lowLevel;
    double high = s.samples == 0 ? -std::numeric_limits<double>::infinity() : s.highLevel;
    double sum = 0;
    double squares = 0;
    std::uint64_t clipped = 0;
    const std::uint8_t* at = bytes + c * Load::kBytes;
    for (std::size_t f = 0; f < frames; ++f, at += stride) {
      double level = static_cast<double>(Load::load(at));
      if (std::isnan(level)) level = 0;
      low = level < low ? level : low;
      high = level > high ? level : high;
      sum += level;
      squares += level * level;
      clipped += static_cast<std::uint64_t>(level <= -1 || level >= 1);
    }
    s.lowLevel = low;
    s.highLevel = high;
    s.levelSum += sum;
    s.wideSquares += squares;
    s.clipped += clipped;
    s.samples += frames;
  }
}

}  // namespace

double ChannelLevels::peak() const { return samples == 0 ? 0 : std::fmax(std::fabs(lowest), std::fabs(highest)); }
double ChannelLevels::rms() const { return samples == 0 ? 0 : std::sqrt(squares / static_cast<double>(samples)); }
double ChannelLevels::dcOffset() const { return samples == 0 ? 0 : sum / static_cast<double>(samples); }

double decibels(double level) {
  return level > 0 ? 20 * std::log10(level) : -std::numeric_limits<double>::infinity();
}

struct LevelMeter::Sink {
  LevelMeter& meter;
  void stored(const std::uint8_t* bytes, std::size_t frames) { meter.addStored(bytes, frames); }
  void decoded(const std::int16_t* samples, std::size_t frames) { meter.addDecoded(samples, frames); }
};

LevelMeter::LevelMeter(SampleLayout layout, std::uint64_t frames)
    : runs_(std::move(layout), frames), scale_(levelScaleOf(runs_.layout())), sums_(runs_.layout().channels) {}

void LevelMeter::measureLoudness(std::uint32_t rate, std::uint32_t channelMask) {
  loudness_.emplace(runs_.layout().channels, rate, channelMask);
}

void LevelMeter::addLoudness(const std::uint8_t* bytes, std::size_t frames) {
  const SampleLayout& layout = runs_.layout();
  const std::size_t stride = layout.unitBytes;
  const std::uint32_t channels = layout.channels;
  loudnessLevels_.resize(frames * channels);
  double* out = loudnessLevels_.data();
  const double offset = scale_.offset;
  const double unit = 1 / scale_.scale;  // a power of two: the product is exact
  withStoredLoad(layout.coding, [&](auto load) {
    using Load = decltype(load);
    for (std::size_t f = 0; f < frames; ++f, bytes += stride)
      for (std::uint32_t c = 0; c < channels; ++c) {
        const double value = static_cast<double>(Load::load(bytes + c * Load::kBytes));
        if constexpr (std::is_floating_point_v<typename Load::Sample>)
          *out++ = std::isnan(value) ? 0 : value;
        else
          *out++ = (value - offset) * unit;
      }
  });
  loudness_->add(loudnessLevels_.data(), frames);
}

void LevelMeter::addDecoded(const std::int16_t* samples, std::size_t frames) {
  const std::uint32_t channels = runs_.layout().channels;
  if (loudness_) loudness_->add(samples, frames);
  sumIntegers<Pcm16, true>(reinterpret_cast<const std::uint8_t*>(samples), frames, std::size_t{channels} * 2, channels,
                           0, scale_.lowest, scale_.highest, sums_.data());
}

void LevelMeter::addStored(const std::uint8_t* bytes, std::size_t frames) {
  const SampleLayout& layout = runs_.layout();
  if (loudness_) addLoudness(bytes, frames);
  const std::size_t stride = layout.unitBytes;
  withStoredLoad(layout.coding, [&](auto load) {
    using Load = decltype(load);
    using Sample = typename Load::Sample;
    if constexpr (std::is_floating_point_v<Sample>)
      sumFloats<Load>(bytes, frames, stride, layout.channels, sums_.data());
    else
      sumIntegers<Load, sizeof(Sample) <= 2>(bytes, frames, stride, layout.channels,
                                             static_cast<long long>(scale_.offset), scale_.lowest, scale_.highest,
                                             sums_.data());
  });
}

void LevelMeter::add(const std::uint8_t* bytes, std::size_t count) {
  Sink sink{*this};
  runs_.add(bytes, count, sink);
}

std::vector<ChannelLevels> LevelMeter::finish() {
  Sink sink{*this};
  runs_.finish(sink);
  const bool floats = runs_.layout().coding == SampleCoding::Float32 || runs_.layout().coding == SampleCoding::Float64;
  std::vector<ChannelLevels> levels(sums_.size());
  for (std::size_t c = 0; c < sums_.size(); ++c) {
    const Sums& s = sums_[c];
    ChannelLevels& out = levels[c];
    out.samples = s.samples;
    out.clipped = s.clipped;
    if (s.samples == 0) continue;
    if (floats) {
      out.lowest = s.lowLevel;
      out.highest = s.highLevel;
      out.sum = s.levelSum;
      out.squares = s.wideSquares;
      continue;
    }
    const double scale = scale_.scale;
    out.lowest = static_cast<double>(s.lowest) / scale;
    out.highest = static_cast<double>(s.highest) / scale;
    out.sum = (static_cast<double>(s.sum) + s.wideSum) / scale;
    out.squares = (static_cast<double>(s.squares) + s.wideSquares) / (scale * scale);
  }
  return levels;
}

}  // namespace wavhost
