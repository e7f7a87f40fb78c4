// The levels of sample data, channel by channel: peak, RMS, DC offset and the samples
// at full scale, on the same scale as the waveform (full scale 1, the lowest integer
// exactly -1), from the same decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/picture/waveform.h"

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

// Measures the sample data as it arrives, in pieces of any size.
class LevelMeter {
 public:
  // `frames` is how many frames count (as plot draws them); those beyond are left out.
  LevelMeter(SampleLayout layout, std::uint64_t frames);

  void add(const std::uint8_t* bytes, std::size_t count);
  // Decodes what is left of a block cut short and returns each channel's levels.
  std::vector<ChannelLevels> finish();

  std::uint64_t framesSeen() const { return frame_; }

 private:
  void addUnit(const std::uint8_t* unit, std::size_t bytes);
  void addDecoded(const std::int16_t* samples, std::size_t frames);
  void addLevel(std::uint32_t channel, double level, bool clipped);

  SampleLayout layout_;
  LevelScale scale_;
  std::uint64_t frames_;
  std::uint64_t frame_ = 0;
  std::vector<ChannelLevels> channels_;
  std::vector<std::uint8_t> partial_;  // a unit split between two pieces
  std::vector<std::int16_t> decoded_;  // a block's decoded frames
};

// 20 log10(level): decibels relative to full scale; -infinity for 0.
double decibels(double level);

}  // namespace wavhost
