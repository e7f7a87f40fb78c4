// Loudness by EBU R128 (ITU-R BS.1770): integrated loudness, loudness range and true
// peak of sample data, measured by libebur128 where the build has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wavhost {

// Whether loudness is measured: the build knows libebur128 and the system has it
// (it is loaded on the first call).
bool loudnessMeasured();

struct LoudnessFigures {
  double integrated = 0;  // LUFS; -infinity for silence (or too short a sound)
  double range = 0;       // LU
  double truePeak = 0;    // the largest over the channels, as a level (full scale 1)
};

class LoudnessMeter {
 public:
  // `channelMask` places the channels (0: none): the low-frequency channel is left
  // out and the surround channels weigh 1.41, as BS.1770 weighs them.
  LoudnessMeter(std::uint32_t channels, std::uint32_t rate, std::uint32_t channelMask);
  ~LoudnessMeter();
  LoudnessMeter(LoudnessMeter&&) noexcept;
  LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

  // Interleaved frames: 16-bit samples, or levels (full scale 1).
  void add(const std::int16_t* samples, std::size_t frames);
  void add(const double* levels, std::size_t frames);
  LoudnessFigures figures() const;
  // The figures of several meters' sound taken together (levels --total).
  static LoudnessFigures together(const std::vector<const LoudnessMeter*>& meters);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace wavhost
