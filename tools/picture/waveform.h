// The waveform of sample data: for each pixel column, the lowest and highest level
// of each channel among the frames that fall into that column, and whether any of
// them stood at full scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/picture/sample_runs.h"

namespace wavhost {

struct ChannelEnvelope {
  std::vector<float> low;   // per column, levels from -1 (negative full scale) to 1
  std::vector<float> high;
  std::vector<std::uint8_t> clipped;  // per column, 1 where a sample stood at full scale
};

struct Envelope {
  std::uint32_t columns = 0;
  std::uint32_t filled = 0;  // columns from the first that hold frames
  std::vector<ChannelEnvelope> channels;
};

// Builds the envelope from the sample data as it arrives, in pieces of any size.
class EnvelopeBuilder {
 public:
  // `frames` is how many frames are drawn; frame i falls into column
  // i * columns / frames (and the columns up to the next frame's, when there are
  // fewer frames than columns). Frames beyond `frames` are left out.
  EnvelopeBuilder(SampleLayout layout, std::uint64_t frames, std::uint32_t columns);

  void add(const std::uint8_t* bytes, std::size_t count);
  // Decodes what is left of a block cut short, fills the columns that no frame
  // reached from the column before, and returns the envelope.
  Envelope finish();

  std::uint64_t framesSeen() const { return frame_; }

 private:
  struct Sink;
  void addStored(const std::uint8_t* bytes, std::size_t frames);
  void addDecoded(const std::int16_t* samples, std::size_t frames);
  template <typename Run>
  void forEachColumn(std::size_t frames, const Run& run);
  void mergeColumn(std::uint32_t column, const double* low, const double* high, const bool* clipped);

  SampleRuns runs_;
  LevelScale scale_;
  std::uint64_t frames_;
  Envelope envelope_;
  std::uint64_t frame_ = 0;
};

}  // namespace wavhost
