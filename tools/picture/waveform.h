// The waveform of sample data: for each pixel column, the lowest and highest level
// of each channel among the frames that fall into that column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wavhost {

// How the samples are stored.
enum class SampleCoding : std::uint8_t { UnsignedPcm8, SignedPcm16, SignedPcm24, SignedPcm32, Float32, Float64 };

// The coding for a format tag (1 PCM, 3 IEEE float) and bits per sample; nothing for
// the encodings that plot does not draw.
std::optional<SampleCoding> sampleCodingFor(std::uint16_t tag, std::uint32_t bitsPerSample);

struct ChannelEnvelope {
  std::vector<float> low;   // per column, levels from -1 (negative full scale) to 1
  std::vector<float> high;
};

struct Envelope {
  std::uint32_t columns = 0;
  std::uint32_t filled = 0;  // columns from the first that hold frames
  std::vector<ChannelEnvelope> channels;
};

// Builds the envelope from the sample data as it arrives, in pieces of any size.
class EnvelopeBuilder {
 public:
  // `frames` is how many frames the data holds; frame i falls into column
  // i * columns / frames (and the columns up to the next frame's, when there are
  // fewer frames than columns). `frameBytes` may exceed channels x sample size.
  EnvelopeBuilder(SampleCoding coding, std::uint32_t channels, std::uint32_t frameBytes, std::uint64_t frames,
                  std::uint32_t columns);

  void add(const std::uint8_t* bytes, std::size_t count);
  // Fills columns that no frame reached from the column before (a frame split
  // between channels cannot leave one, but the count can end early), and returns the envelope.
  Envelope finish();

  std::uint64_t framesSeen() const { return frame_; }

 private:
  void addFrame(const std::uint8_t* frame);

  SampleCoding coding_;
  std::uint32_t channels_;
  std::uint32_t frameBytes_;
  std::uint32_t sampleBytes_;
  std::uint64_t frames_;
  Envelope envelope_;
  std::vector<bool> touched_;
  std::vector<std::uint8_t> partial_;  // a frame split between two pieces
  std::uint64_t frame_ = 0;
};

}  // namespace wavhost
