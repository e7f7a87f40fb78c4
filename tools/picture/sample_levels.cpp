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

// 16-bit samples packed C to a frame, the cost of levels on most files: kLanes
// accumulators side by side, lane j always meeting channel j % C, which the compiler
// turns into vector instructions (as plot's scan). A block of 1024 samples a lane
// keeps each lane's sum inside 32 bits and its clip count inside 16; the blocks'
// sums are added into the channel's 64-bit ones. The frames that do not fill the
// lanes go through sumIntegers.
template <int C>
void sumPcm16Packed(const std::uint8_t* bytes, std::size_t frames, long long lowest, long long highest, Sums* sums) {
  constexpr std::size_t kLanes = C * 16;
  constexpr std::size_t kBlock = kLanes * 1024;
  const std::size_t samples = frames * C;
  const std::size_t whole = samples - samples % kLanes;
  if (whole == 0) return sumIntegers<Pcm16, true>(bytes, frames, std::size_t{C} * 2, C, 0, lowest, highest, sums);
  const auto low16 = static_cast<std::int16_t>(lowest < -32768 ? -32768 : lowest);
  const auto high16 = static_cast<std::int16_t>(highest > 32767 ? 32767 : highest);
  std::int16_t lo[kLanes];
  std::int16_t hi[kLanes];
  for (std::size_t j = 0; j < kLanes; ++j) {
    const Sums& s = sums[j % C];
    if (s.samples == 0) {
      lo[j] = hi[j] = Pcm16::load(bytes + 2 * (j % C));
    } else {
      lo[j] = static_cast<std::int16_t>(s.lowest);
      hi[j] = static_cast<std::int16_t>(s.highest);
    }
  }
  for (std::size_t i = 0; i < whole;) {
    const std::size_t end = whole - i < kBlock ? whole : i + kBlock;
    std::int32_t sum[kLanes] = {};
    std::int64_t squares[kLanes] = {};
    std::uint16_t clipped[kLanes] = {};
    for (; i < end; i += kLanes)
      for (std::size_t j = 0; j < kLanes; ++j) {
        const std::int16_t v = Pcm16::load(bytes + 2 * (i + j));
        lo[j] = v < lo[j] ? v : lo[j];
        hi[j] = v > hi[j] ? v : hi[j];
        sum[j] += v;
        squares[j] += static_cast<std::int32_t>(v) * v;
        clipped[j] = static_cast<std::uint16_t>(clipped[j] + ((v <= low16) | (v >= high16)));
      }
    for (std::size_t j = 0; j < kLanes; ++j) {
      Sums& s = sums[j % C];
      s.sum += sum[j];
      s.squares += static_cast<std::uint64_t>(squares[j]);
      s.clipped += clipped[j];
    }
  }
  // Each lane started from its channel's extremes (or first sample): the lanes' own are the channel's.
  for (std::size_t c = 0; c < C; ++c) {
    std::int16_t low = lo[c];
    std::int16_t high = hi[c];
    for (std::size_t j = c + C; j < kLanes; j += C) {
      low = lo[j] < low ? lo[j] : low;
      high = hi[j] > high ? hi[j] : high;
    }
    sums[c].lowest = low;
    sums[c].highest = high;
  }
  for (std::uint32_t c = 0; c < C; ++c) sums[c].samples += whole / C;
  const std::size_t done = whole / C;
  if (done < frames)
    sumIntegers<Pcm16, true>(bytes + done * C * 2, frames - done, std::size_t{C} * 2, C, 0, lowest, highest, sums);
}

// 16-bit samples, through the lanes where the frames are packed and of a common width.
void sumPcm16(const std::uint8_t* bytes, std::size_t frames, std::size_t stride, std::uint32_t channels,
              long long lowest, long long highest, Sums* sums) {
  if (stride == std::size_t{channels} * 2) switch (channels) {
      case 1: return sumPcm16Packed<1>(bytes, frames, lowest, highest, sums);
      case 2: return sumPcm16Packed<2>(bytes, frames, lowest, highest, sums);
      case 4: return sumPcm16Packed<4>(bytes, frames, lowest, highest, sums);
      case 6: return sumPcm16Packed<6>(bytes, frames, lowest, highest, sums);
      case 8: return sumPcm16Packed<8>(bytes, frames, lowest, highest, sums);
      default: break;
    }
  sumIntegers<Pcm16, true>(bytes, frames, stride, channels, 0, lowest, highest, sums);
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
  sumPcm16(reinterpret_cast<const std::uint8_t*>(samples), frames, std::size_t{channels} * 2, channels, scale_.lowest,
           scale_.highest, sums_.data());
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
    else if constexpr (std::is_same_v<Load, Pcm16>)
      sumPcm16(bytes, frames, stride, layout.channels, scale_.lowest, scale_.highest, sums_.data());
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
