// Decoding samples to levels and keeping each column's lowest and highest level. The
// pass over the samples is the cost of a picture of a long file, so each run of
// frames inside one column goes through a loop of plain minimums and maximums that
// the compiler turns into vector instructions; levels are made once per column.
#include "tools/picture/waveform.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "tools/report/count_words.h"
#include "tools/wav/format_names.h"
#include "tools/wav/frames.h"

namespace wavhost {
namespace {

template <typename T>
T lesser(T a, T b) {
  return b < a ? b : a;  // a NaN in b leaves a
}
template <typename T>
T greater(T a, T b) {
  // The running value has to be the first argument, as in lesser: a comparison with NaN is false,
  // so a NaN sample is passed over and cannot get into the result.
  return a < b ? b : a;
}

// The lowest and highest sample of each channel over `frames` packed frames of C
// channels, merged into lo[] and hi[]. kLanes accumulators side by side, each always
// meeting the same channel, are what the compiler vectorises.
template <typename Load, int C>
void scanPacked(const std::uint8_t* bytes, std::size_t frames, typename Load::Sample* lo, typename Load::Sample* hi) {
  using Sample = typename Load::Sample;
  // A multiple of C, so lane j belongs to channel j % C in every round.
  constexpr std::size_t kLanes = C * 16;
  const std::size_t samples = frames * C;
  std::size_t i = 0;
  if (samples >= kLanes) {
    Sample low[kLanes];
    Sample high[kLanes];
    // The lanes start from the caller's extremes, so folding them back below merges with what lo
    // and hi already held.
    for (std::size_t j = 0; j < kLanes; ++j) {
      low[j] = lo[j % C];
      high[j] = hi[j % C];
    }
    for (; i + kLanes <= samples; i += kLanes)
      for (std::size_t j = 0; j < kLanes; ++j) {
        const Sample value = Load::load(bytes + (i + j) * Load::kBytes);
        low[j] = lesser(low[j], value);
        high[j] = greater(high[j], value);
      }
    for (std::size_t j = 0; j < kLanes; ++j) {
      lo[j % C] = lesser(lo[j % C], low[j]);
      hi[j % C] = greater(hi[j % C], high[j]);
    }
  }
  // The tail that fills no whole round. Stereo has 32 lanes, so 50 frames, or 100 samples, take
  // three rounds and leave 4 samples here; i is still a multiple of C, which keeps i % C the
  // channel.
  for (; i < samples; ++i) {
    const Sample value = Load::load(bytes + i * Load::kBytes);
    lo[i % C] = lesser(lo[i % C], value);
    hi[i % C] = greater(hi[i % C], value);
  }
}

// The same for any channel count and frames with bytes beyond their samples.
template <typename Load>
void scanStrided(const std::uint8_t* bytes, std::size_t frames, std::uint32_t channels, std::size_t stride,
                 typename Load::Sample* lo, typename Load::Sample* hi) {
  for (std::size_t f = 0; f < frames; ++f, bytes += stride)
    for (std::uint32_t c = 0; c < channels; ++c) {
      const typename Load::Sample value = Load::load(bytes + c * Load::kBytes);
      lo[c] = lesser(lo[c], value);
      hi[c] = greater(hi[c], value);
    }
}

// Turns the run-time channel count into the template constant that scanPacked needs. Other counts,
// and frames whose stride is larger than their samples, take the slower strided loop with the same
// result.
template <typename Load>
void scan(const std::uint8_t* bytes, std::size_t frames, std::uint32_t channels, std::size_t stride,
          typename Load::Sample* lo, typename Load::Sample* hi) {
  if (stride == channels * Load::kBytes) switch (channels) {
      case 1: return scanPacked<Load, 1>(bytes, frames, lo, hi);
      case 2: return scanPacked<Load, 2>(bytes, frames, lo, hi);
      case 4: return scanPacked<Load, 4>(bytes, frames, lo, hi);
      case 6: return scanPacked<Load, 6>(bytes, frames, lo, hi);
      case 8: return scanPacked<Load, 8>(bytes, frames, lo, hi);
      default: break;
    }
  scanStrided<Load>(bytes, frames, channels, stride, lo, hi);
}

// Levels of a column's extremes and whether either stands at full scale.
template <typename T>
void integerLevels(const T* lo, const T* hi, std::uint32_t channels, const LevelScale& scale, double* low,
                   double* high, bool* clipped) {
  for (std::uint32_t c = 0; c < channels; ++c) {
    low[c] = (lo[c] - scale.offset) / scale.scale;
    high[c] = (hi[c] - scale.offset) / scale.scale;
    // Compared as stored integers, before any rounding; reaching either end is enough.
    clipped[c] = lo[c] <= scale.lowest || hi[c] >= scale.highest;
  }
}

// Floats as they are, 1 and beyond counting as full scale and drawn at it.
template <typename T>
void floatLevels(const T* lo, const T* hi, std::uint32_t channels, double* low, double* high, bool* clipped) {
  for (std::uint32_t c = 0; c < channels; ++c) {
    // The extremes start at plus and minus infinity and NaN never replaces them, so lo stays above
    // hi. The run is then drawn at 0, and finish does not take its column for an empty one.
    if (lo[c] > hi[c]) {  // nothing but NaN
      low[c] = high[c] = 0;
      clipped[c] = false;
      continue;
    }
    // Decided from the raw values, since the clamping below no longer shows how far a sample went
    // beyond full scale. Infinities are clamped too.
    clipped[c] = lo[c] <= -1 || hi[c] >= 1;
    low[c] = lo[c] < -1 ? -1.0 : lo[c] > 1 ? 1.0 : static_cast<double>(lo[c]);
    high[c] = hi[c] < -1 ? -1.0 : hi[c] > 1 ? 1.0 : static_cast<double>(hi[c]);
  }
}

}  // namespace

EnvelopeBuilder::EnvelopeBuilder(SampleLayout layout, std::uint64_t frames, std::uint32_t columns)
    : runs_(std::move(layout), frames), scale_(levelScaleOf(runs_.layout())), frames_(frames) {
  envelope_.columns = columns;
  envelope_.channels.resize(runs_.layout().channels);
  for (ChannelEnvelope& channel : envelope_.channels) {
    channel.low.assign(columns, std::numeric_limits<float>::infinity());
    channel.high.assign(columns, -std::numeric_limits<float>::infinity());
    channel.clipped.assign(columns, 0);
  }
}

// Splits the next frames into runs that lie within one column, calls run with the offset, count
// and column of each, and moves frame_ on. With 10 frames over 4 columns the runs are 3, 2, 3 and
// 2 frames long. With 2 frames over 4 columns only columns 0 and 2 get one, and finish fills the
// others.
template <typename Run>
void EnvelopeBuilder::forEachColumn(std::size_t frames, const Run& run) {
  const std::uint64_t columns = envelope_.columns;
  std::size_t offset = 0;
  // Frames beyond the announced total are ignored. The test also means frames_ is above 0 at the
  // division.
  while (offset < frames && frame_ < frames_) {
    const std::uint64_t column = frame_ * columns / frames_;
    // The first frame of the next column: the smallest i with i * columns / frames > column.
    const std::uint64_t next = ((column + 1) * frames_ + columns - 1) / columns;
    // The next column starts after frame_, so a run has at least one frame and the loop advances.
    std::uint64_t count = next - frame_;
    // The input may end inside a column; the next call goes on in the same column, which is why
    // results are merged rather than stored.
    if (count > frames - offset) count = frames - offset;
    if (count > frames_ - frame_) count = frames_ - frame_;
    run(offset, static_cast<std::size_t>(count), static_cast<std::uint32_t>(column));
    offset += static_cast<std::size_t>(count);
    frame_ += count;
  }
}

void EnvelopeBuilder::mergeColumn(std::uint32_t column, const double* low, const double* high, const bool* clipped) {
  for (std::uint32_t c = 0; c < runs_.layout().channels; ++c) {
    ChannelEnvelope& channel = envelope_.channels[c];
    const float lowLevel = static_cast<float>(low[c]);
    const float highLevel = static_cast<float>(high[c]);
    if (lowLevel < channel.low[column]) channel.low[column] = lowLevel;
    if (highLevel > channel.high[column]) channel.high[column] = highLevel;
    if (clipped[c]) channel.clipped[column] = 1;
  }
}

namespace {

// One run of frames of a stored coding through its scan, as levels.
template <typename Load>
void scanToLevels(const std::uint8_t* bytes, std::size_t frames, std::uint32_t channels, std::size_t stride,
                  const LevelScale& scale, double* low, double* high, bool* clipped) {
  using Sample = typename Load::Sample;
  Sample lo[256];
  Sample hi[256];
  std::vector<Sample> loMany;
  std::vector<Sample> hiMany;
  Sample* loAt = lo;
  Sample* hiAt = hi;
  if (channels > 256) {
    loMany.resize(channels);
    hiMany.resize(channels);
    loAt = loMany.data();
    hiAt = hiMany.data();
  }
  for (std::uint32_t c = 0; c < channels; ++c) {
    if constexpr (std::numeric_limits<Sample>::has_infinity) {
      loAt[c] = std::numeric_limits<Sample>::infinity();
      hiAt[c] = -std::numeric_limits<Sample>::infinity();
    } else {
      loAt[c] = std::numeric_limits<Sample>::max();
      hiAt[c] = std::numeric_limits<Sample>::lowest();
    }
  }
  scan<Load>(bytes, frames, channels, stride, loAt, hiAt);
  if constexpr (std::numeric_limits<Sample>::is_integer)
    integerLevels(loAt, hiAt, channels, scale, low, high, clipped);
  else
    floatLevels(loAt, hiAt, channels, low, high, clipped);
}

}  // namespace

struct EnvelopeBuilder::Sink {
  EnvelopeBuilder& builder;
  void stored(const std::uint8_t* bytes, std::size_t frames) { builder.addStored(bytes, frames); }
  void decoded(const std::int16_t* samples, std::size_t frames) { builder.addDecoded(samples, frames); }
};

void EnvelopeBuilder::addDecoded(const std::int16_t* samples, std::size_t frames) {
  const std::uint32_t channels = runs_.layout().channels;
  std::vector<double> low(channels);
  std::vector<double> high(channels);
  std::unique_ptr<bool[]> clipped(new bool[channels]);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
  forEachColumn(frames, [&](std::size_t offset, std::size_t count, std::uint32_t column) {
    scanToLevels<Pcm16>(bytes + offset * channels * 2, count, channels, std::size_t{channels} * 2, scale_, low.data(),
                        high.data(), clipped.get());
    mergeColumn(column, low.data(), high.data(), clipped.get());
  });
}

void EnvelopeBuilder::addStored(const std::uint8_t* bytes, std::size_t frames) {
  const std::uint32_t channels = runs_.layout().channels;
  const std::size_t stride = runs_.layout().unitBytes;
  std::vector<double> low(channels);
  std::vector<double> high(channels);
  std::unique_ptr<bool[]> clipped(new bool[channels]);
  withStoredLoad(runs_.layout().coding, [&](auto load) {
    using Load = decltype(load);
    forEachColumn(frames, [&](std::size_t offset, std::size_t count, std::uint32_t column) {
      scanToLevels<Load>(bytes + offset * stride, count, channels, stride, scale_, low.data(), high.data(),
                         clipped.get());
      mergeColumn(column, low.data(), high.data(), clipped.get());
    });
  });
}

void EnvelopeBuilder::add(const std::uint8_t* bytes, std::size_t count) {
  if (envelope_.columns == 0) return;
  Sink sink{*this};
  runs_.add(bytes, count, sink);
}

Envelope EnvelopeBuilder::finish() {
  if (envelope_.columns != 0) {
    Sink sink{*this};
    runs_.finish(sink);
  }
  const std::uint64_t columns = envelope_.columns;
  std::uint32_t filled = 0;
  if (frame_ > 0 && frames_ > 0) {
    // The last frame seen reaches up to the next frame's first column.
    std::uint64_t reach = (frame_ - 1) * columns / frames_ + 1;
    const std::uint64_t next = frame_ * columns / frames_;
    if (next > reach) reach = next;
    filled = static_cast<std::uint32_t>(reach < columns ? reach : columns);
  }
  for (ChannelEnvelope& channel : envelope_.channels)
    for (std::uint32_t column = 0; column < envelope_.columns; ++column) {
      if (channel.low[column] <= channel.high[column]) continue;
      const bool copy = column > 0 && column < filled;
      channel.low[column] = copy ? channel.low[column - 1] : 0.0f;
      channel.high[column] = copy ? channel.high[column - 1] : 0.0f;
      channel.clipped[column] = copy ? channel.clipped[column - 1] : 0;
    }
  envelope_.filled = filled;
  return envelope_;
}

}  // namespace wavhost
