// The levels of sample data, channel by channel: peak, RMS, DC offset and the samples
// at full scale, on the same scale as the waveform (full scale 1, the lowest integer
// exactly -1), from the same decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/picture/loudness.h"

#include "tools/picture/sample_runs.h"

namespace wavhost {

struct ChannelLevels {
  double lowest = 0;   // the lowest and highest sample
  double highest = 0;
  double sum = 0;      // of the samples, and of their squares
  double squares = 0;
  std::uint64_t clipped = 0;  // samples at full scale (integers' extremes, floats' 1 and beyond)
  std::uint64_t samples = 0;

  // The larger magnitude of the two extremes.
  double peak() const;
  double rms() const;
  double dcOffset() const;
};

// Measures the sample data as it arrives, in pieces of any size. Each coding has a
// loop of its own over plain integers (or doubles, for floats and 32-bit squares),
// made into levels once, at the end.
class LevelMeter {
 public:
  // `frames` is how many frames count (as plot draws them); those beyond are left out.
  LevelMeter(SampleLayout layout, std::uint64_t frames);

  void add(const std::uint8_t* bytes, std::size_t count);
  // Decodes what is left of a block cut short and returns each channel's levels.
  std::vector<ChannelLevels> finish();

  std::uint64_t framesSeen() const { return runs_.framesSeen(); }

  // Also measures loudness (libebur128 where the build has it), of sound at `rate` with
  // the speakers of `channelMask`; takeLoudness hands the meter on once finished.
  void measureLoudness(std::uint32_t rate, std::uint32_t channelMask);
  std::optional<LoudnessMeter> takeLoudness() { return std::move(loudness_); }

  // A channel's sums as the loops keep them: integers offset to 0 (8-bit PCM's 128
  // taken off), or the levels themselves for floats.
  struct Sums {
    long long lowest = 0;
    long long highest = 0;
    long long sum = 0;
    std::uint64_t squares = 0;    // exact for samples of up to 16 bits
    double wideSum = 0;           // for wider ones, summed a piece at a time
    double wideSquares = 0;       // for wider ones, and floats
    double lowLevel = 0;          // floats
    double highLevel = 0;
    double levelSum = 0;
    std::uint64_t clipped = 0;
    std::uint64_t samples = 0;
  };

 private:
  struct Sink;
  void addStored(const std::uint8_t* bytes, std::size_t frames);
  void addDecoded(const std::int16_t* samples, std::size_t frames);

  void addLoudness(const std::uint8_t* bytes, std::size_t frames);

  SampleRuns runs_;
  LevelScale scale_;
  std::vector<Sums> sums_;
  std::optional<LoudnessMeter> loudness_;
  std::vector<double> loudnessLevels_;  // a run of stored frames as levels, for the meter
};

// 20 log10(level): decibels relative to full scale; -infinity for 0.
double decibels(double level);

}  // namespace wavhost
