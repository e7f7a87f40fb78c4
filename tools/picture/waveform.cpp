// Decoding samples to levels and keeping each column's lowest and highest level.
#include "tools/picture/waveform.h"

#include <cmath>
#include <cstring>

#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

std::uint32_t bytesOf(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return 1;
    case SampleCoding::SignedPcm16: return 2;
    case SampleCoding::SignedPcm24: return 3;
    case SampleCoding::SignedPcm32: return 4;
    case SampleCoding::Float32: return 4;
    case SampleCoding::Float64: return 8;
  }
  return 1;
}

// A sample as a level: integers divided by their negative full scale, so that the
// lowest value is exactly -1; floats as they are.
double levelOf(SampleCoding coding, const std::uint8_t* b) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return (static_cast<int>(b[0]) - 128) / 128.0;
    case SampleCoding::SignedPcm16: return static_cast<std::int16_t>(le16(b)) / 32768.0;
    case SampleCoding::SignedPcm24: {
      auto value = static_cast<std::int32_t>(le24(b));
      if ((value & 0x800000) != 0) value -= 0x1000000;
      return value / 8388608.0;
    }
    case SampleCoding::SignedPcm32: {
      return static_cast<std::int32_t>(le32(b)) / 2147483648.0;
    }
    case SampleCoding::Float32: {
      float value;
      std::memcpy(&value, b, 4);
      return value;
    }
    case SampleCoding::Float64: {
      double value;
      std::memcpy(&value, b, 8);
      return value;
    }
  }
  return 0;
}

}  // namespace

std::optional<SampleCoding> sampleCodingFor(std::uint16_t tag, std::uint32_t bitsPerSample) {
  if (tag == 1) {
    switch (bitsPerSample) {
      case 8: return SampleCoding::UnsignedPcm8;
      case 16: return SampleCoding::SignedPcm16;
      case 24: return SampleCoding::SignedPcm24;
      case 32: return SampleCoding::SignedPcm32;
      default: return std::nullopt;
    }
  }
  if (tag == 3 && bitsPerSample == 32) return SampleCoding::Float32;
  if (tag == 3 && bitsPerSample == 64) return SampleCoding::Float64;
  return std::nullopt;
}

EnvelopeBuilder::EnvelopeBuilder(SampleCoding coding, std::uint32_t channels, std::uint32_t frameBytes,
                                 std::uint64_t frames, std::uint32_t columns)
    : coding_(coding), channels_(channels), frameBytes_(frameBytes), sampleBytes_(bytesOf(coding)), frames_(frames) {
  envelope_.columns = columns;
  envelope_.channels.resize(channels);
  for (ChannelEnvelope& channel : envelope_.channels) {
    channel.low.assign(columns, 0.0f);
    channel.high.assign(columns, 0.0f);
  }
  touched_.assign(columns, false);
}

void EnvelopeBuilder::addFrame(const std::uint8_t* frame) {
  if (frames_ == 0 || envelope_.columns == 0) return;
  // Frame i covers the columns from i x columns / frames up to the next frame's
  // first column: one column when there are more frames than columns, several when
  // there are fewer.
  std::uint64_t first = frame_ * envelope_.columns / frames_;
  std::uint64_t end = (frame_ + 1) * envelope_.columns / frames_;
  if (first >= envelope_.columns) first = envelope_.columns - 1;  // more frames came than the file promised
  if (end <= first) end = first + 1;
  if (end > envelope_.columns) end = envelope_.columns;
  ++frame_;
  for (std::uint32_t c = 0; c < channels_; ++c) {
    double level = levelOf(coding_, frame + c * sampleBytes_);
    if (std::isnan(level)) level = 0;
    const float value = static_cast<float>(level < -1 ? -1 : level > 1 ? 1 : level);
    ChannelEnvelope& channel = envelope_.channels[c];
    for (std::uint64_t column = first; column < end; ++column) {
      const bool untouched = !touched_[column];
      if (untouched || value < channel.low[column]) channel.low[column] = value;
      if (untouched || value > channel.high[column]) channel.high[column] = value;
    }
  }
  for (std::uint64_t column = first; column < end; ++column) touched_[column] = true;
}

void EnvelopeBuilder::add(const std::uint8_t* bytes, std::size_t count) {
  if (!partial_.empty()) {
    const std::size_t wanted = frameBytes_ - partial_.size();
    const std::size_t taken = count < wanted ? count : wanted;
    partial_.insert(partial_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (partial_.size() < frameBytes_) return;
    addFrame(partial_.data());
    partial_.clear();
  }
  while (count >= frameBytes_) {
    addFrame(bytes);
    bytes += frameBytes_;
    count -= frameBytes_;
  }
  partial_.assign(bytes, bytes + count);
}

Envelope EnvelopeBuilder::finish() {
  std::uint32_t last = 0;
  for (std::uint32_t column = 0; column < envelope_.columns; ++column)
    if (touched_[column]) last = column + 1;
  for (std::uint32_t column = 1; column < last; ++column)
    if (!touched_[column])
      for (ChannelEnvelope& channel : envelope_.channels) {
        channel.low[column] = channel.low[column - 1];
        channel.high[column] = channel.high[column - 1];
      }
  envelope_.filled = last;
  return envelope_;
}

}  // namespace wavhost
