// Levels sample by sample: the stored codings read as the waveform reads them, the
// compressed ones through their 16-bit decoding. Sums are kept in double, which
// holds a day of 192 kHz sound's squares to far better than the 0.01 dB shown.
#include "tools/picture/sample_levels.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace wavhost {
namespace {

double storedLevel(SampleCoding coding, const std::uint8_t* p, const LevelScale& scale, bool* clipped) {
  long long value = 0;
  switch (coding) {
    case SampleCoding::UnsignedPcm8: value = p[0]; break;
    case SampleCoding::SignedPcm16: value = static_cast<std::int16_t>(p[0] | p[1] << 8); break;
    case SampleCoding::SignedPcm24:
      value = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                                        static_cast<std::uint32_t>(p[2]) << 24) >> 8;
      break;
    case SampleCoding::SignedPcm32: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      value = v;
      break;
    }
    case SampleCoding::Float32:
    case SampleCoding::Float64: {
      double level = 0;
      if (coding == SampleCoding::Float32) {
        float f;
        std::memcpy(&f, p, 4);
        level = f;
      } else {
        std::memcpy(&level, p, 8);
      }
      if (std::isnan(level)) level = 0;
      *clipped = level <= -1 || level >= 1;
      return level;
    }
    default: break;
  }
  *clipped = value <= scale.lowest || value >= scale.highest;
  return (static_cast<double>(value) - scale.offset) / scale.scale;
}

}  // namespace

double ChannelLevels::peak() const { return samples == 0 ? 0 : std::fmax(std::fabs(lowest), std::fabs(highest)); }
double ChannelLevels::rms() const { return samples == 0 ? 0 : std::sqrt(squares / static_cast<double>(samples)); }
double ChannelLevels::dcOffset() const { return samples == 0 ? 0 : sum / static_cast<double>(samples); }

double decibels(double level) {
  return level > 0 ? 20 * std::log10(level) : -std::numeric_limits<double>::infinity();
}

LevelMeter::LevelMeter(SampleLayout layout, std::uint64_t frames)
    : layout_(std::move(layout)), scale_(levelScaleOf(layout_)), frames_(frames), channels_(layout_.channels) {
  if (isBlockCoding(layout_.coding)) decoded_.resize(std::size_t{layout_.framesPerUnit} * layout_.channels);
}

void LevelMeter::addLevel(std::uint32_t channel, double level, bool clipped) {
  ChannelLevels& c = channels_[channel];
  if (c.samples == 0 || level < c.lowest) c.lowest = level;
  if (c.samples == 0 || level > c.highest) c.highest = level;
  c.sum += level;
  c.squares += level * level;
  c.clipped += clipped ? 1 : 0;
  ++c.samples;
}

void LevelMeter::addDecoded(const std::int16_t* samples, std::size_t frames) {
  for (std::size_t f = 0; f < frames && frame_ < frames_; ++f, ++frame_)
    for (std::uint32_t c = 0; c < layout_.channels; ++c) {
      const int value = samples[f * layout_.channels + c];
      addLevel(c, (value - scale_.offset) / scale_.scale, value <= scale_.lowest || value >= scale_.highest);
    }
}

void LevelMeter::addUnit(const std::uint8_t* unit, std::size_t bytes) {
  const std::uint32_t channels = layout_.channels;
  switch (layout_.coding) {
    case SampleCoding::ImaAdpcm:
    case SampleCoding::MsAdpcm: {
      const std::uint64_t left = frames_ - frame_;
      const std::size_t wanted = left < layout_.framesPerUnit ? static_cast<std::size_t>(left) : layout_.framesPerUnit;
      const std::size_t frames =
          layout_.coding == SampleCoding::ImaAdpcm
              ? decodeImaBlock(unit, bytes, channels, wanted, decoded_.data())
              : decodeMsBlock(unit, bytes, channels, layout_.coefficients, wanted, decoded_.data());
      addDecoded(decoded_.data(), frames);
      return;
    }
    case SampleCoding::ALaw:
    case SampleCoding::MuLaw: {
      const bool aLaw = layout_.coding == SampleCoding::ALaw;
      for (std::uint32_t c = 0; c < channels; ++c) {
        const int value = aLaw ? decodeALaw(unit[c]) : decodeMuLaw(unit[c]);
        addLevel(c, value / scale_.scale, value <= scale_.lowest || value >= scale_.highest);
      }
      ++frame_;
      return;
    }
    default: break;
  }
  const std::uint32_t sampleBytes = sampleBytesOf(layout_.coding);
  for (std::uint32_t c = 0; c < channels; ++c) {
    bool clipped = false;
    const double level = storedLevel(layout_.coding, unit + c * sampleBytes, scale_, &clipped);
    addLevel(c, level, clipped);
  }
  ++frame_;
}

void LevelMeter::add(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t unit = layout_.unitBytes;
  if (unit == 0) return;
  if (!partial_.empty()) {
    const std::size_t taken = count < unit - partial_.size() ? count : unit - partial_.size();
    partial_.insert(partial_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (partial_.size() < unit) return;
    if (frame_ < frames_) addUnit(partial_.data(), unit);
    partial_.clear();
  }
  for (; count >= unit && frame_ < frames_; bytes += unit, count -= unit) addUnit(bytes, unit);
  if (frame_ < frames_) partial_.assign(bytes, bytes + (count < unit ? count : 0));
}

std::vector<ChannelLevels> LevelMeter::finish() {
  // A block cut short still holds the frames of its whole groups.
  if (isBlockCoding(layout_.coding) && !partial_.empty() && frame_ < frames_) addUnit(partial_.data(), partial_.size());
  partial_.clear();
  return channels_;
}

}  // namespace wavhost
