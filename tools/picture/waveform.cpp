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

// Decoded samples go through the scratch buffer in runs of this many bytes' worth.
constexpr std::size_t kByteCodingRun = 16384;

// How each stored sample is read; all of them little-endian.
struct Pcm8 {
  using Sample = std::uint8_t;
  static constexpr std::size_t kBytes = 1;
  static Sample load(const std::uint8_t* p) { return *p; }
};
template <typename T>
struct Plain {
  using Sample = T;
  static constexpr std::size_t kBytes = sizeof(T);
  static Sample load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
  }
};
struct Pcm24 {
  using Sample = std::int32_t;
  static constexpr std::size_t kBytes = 3;
  static Sample load(const std::uint8_t* p) {
    // Shifted up to the top of 32 bits and back, so that the sign comes along.
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                               static_cast<std::uint32_t>(p[2]) << 24;
    return static_cast<std::int32_t>(bits) >> 8;
  }
};

template <typename T>
T lesser(T a, T b) {
  return b < a ? b : a;  // a NaN in b leaves a
}
template <typename T>
T greater(T a, T b) {
  return a < b ? b : a;
}

// The lowest and highest sample of each channel over `frames` packed frames of C
// channels, merged into lo[] and hi[]. kLanes accumulators side by side, each always
// meeting the same channel, are what the compiler vectorises.
template <typename Load, int C>
void scanPacked(const std::uint8_t* bytes, std::size_t frames, typename Load::Sample* lo, typename Load::Sample* hi) {
  using Sample = typename Load::Sample;
  constexpr std::size_t kLanes = C * 16;
  const std::size_t samples = frames * C;
  std::size_t i = 0;
  if (samples >= kLanes) {
    Sample low[kLanes];
    Sample high[kLanes];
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
    clipped[c] = lo[c] <= scale.lowest || hi[c] >= scale.highest;
  }
}

// Floats as they are, 1 and beyond counting as full scale and drawn at it.
template <typename T>
void floatLevels(const T* lo, const T* hi, std::uint32_t channels, double* low, double* high, bool* clipped) {
  for (std::uint32_t c = 0; c < channels; ++c) {
    if (lo[c] > hi[c]) {  // nothing but NaN
      low[c] = high[c] = 0;
      clipped[c] = false;
      continue;
    }
    clipped[c] = lo[c] <= -1 || hi[c] >= 1;
    low[c] = lo[c] < -1 ? -1.0 : lo[c] > 1 ? 1.0 : static_cast<double>(lo[c]);
    high[c] = hi[c] < -1 ? -1.0 : hi[c] > 1 ? 1.0 : static_cast<double>(hi[c]);
  }
}

const char* const kDrawnCodings =
    "plot draws PCM of 1 to 32 bits, IEEE float of 32 or 64 bits, A-law and \xC2\xB5-law of 8 bits, "
    "and IMA and Microsoft ADPCM of 4 bits";

std::optional<SampleCoding> codingFor(std::uint16_t tag, std::uint32_t bits) {
  switch (tag) {
    case kPcmTag:
      // In its container of whole bytes: 12 bits are read as 16, with the valid bits on top.
      switch ((bits + 7) / 8) {
        case 1: return bits == 0 ? std::nullopt : std::optional(SampleCoding::UnsignedPcm8);
        case 2: return SampleCoding::SignedPcm16;
        case 3: return SampleCoding::SignedPcm24;
        case 4: return SampleCoding::SignedPcm32;
        default: return std::nullopt;
      }
    case kFloatTag:
      if (bits == 32) return SampleCoding::Float32;
      if (bits == 64) return SampleCoding::Float64;
      return std::nullopt;
    case kALawTag: return bits == 8 ? std::optional(SampleCoding::ALaw) : std::nullopt;
    case kMuLawTag: return bits == 8 ? std::optional(SampleCoding::MuLaw) : std::nullopt;
    case kImaAdpcmTag: return bits == 4 ? std::optional(SampleCoding::ImaAdpcm) : std::nullopt;
    case kMsAdpcmTag: return bits == 4 ? std::optional(SampleCoding::MsAdpcm) : std::nullopt;
    default: return std::nullopt;
  }
}

std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

LevelScale levelScaleOf(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return {128, 128, 0, 255};
    case SampleCoding::SignedPcm24: return {0, 8388608.0, -8388608, 8388607};
    case SampleCoding::SignedPcm32: return {0, 2147483648.0, -2147483648LL, 2147483647};
    case SampleCoding::ALaw: return {0, 32768, -kALawPeak, kALawPeak};
    case SampleCoding::MuLaw: return {0, 32768, -kMuLawPeak, kMuLawPeak};
    default: return {};  // 16-bit PCM and the ADPCM codings; floats have none
  }
}

std::uint32_t sampleBytesOf(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return 1;
    case SampleCoding::SignedPcm16: return 2;
    case SampleCoding::SignedPcm24: return 3;
    case SampleCoding::SignedPcm32: return 4;
    case SampleCoding::Float32: return 4;
    case SampleCoding::Float64: return 8;
    case SampleCoding::ALaw: return 1;
    case SampleCoding::MuLaw: return 1;
    case SampleCoding::ImaAdpcm: return 0;
    case SampleCoding::MsAdpcm: return 0;
  }
  return 0;
}

LevelScale levelScaleOf(const SampleLayout& layout) {
  LevelScale scale = levelScaleOf(layout.coding);
  if (layout.paddingBits != 0 && layout.paddingBits < 32) scale.highest -= (1LL << layout.paddingBits) - 1;
  return scale;
}

bool isBlockCoding(SampleCoding coding) { return coding == SampleCoding::ImaAdpcm || coding == SampleCoding::MsAdpcm; }

Expected<SampleLayout> sampleLayoutFor(const FormatFields& format) {
  const std::uint16_t tag = effectiveTag(format);
  const std::optional<SampleCoding> coding = codingFor(tag, format.bitsPerSample);
  if (!coding) {
    const std::string name = format.extensible ? formatText(format) : "format tag " + formatText(format);
    return failure("plot", name + " with " + std::to_string(format.bitsPerSample) +
                               " bits per sample is not drawn: " + kDrawnCodings);
  }
  if (format.channels == 0) return failure("plot", "the file declares no channels");
  SampleLayout layout;
  layout.coding = *coding;
  layout.channels = format.channels;
  if (!isBlockCoding(*coding)) {
    if (tag == kPcmTag) {
      const std::uint32_t container = sampleBytesOf(*coding) * 8;
      const std::uint32_t valid = format.extensible && format.validBits != 0 && format.validBits < format.bitsPerSample
                                      ? format.validBits
                                      : format.bitsPerSample;
      layout.paddingBits = valid < container ? container - valid : 0;
    }
    // The frames of info's count: its unit is the one frame arithmetic's.
    layout.unitBytes = frameBytes(format);
    return layout;
  }
  layout.unitBytes = format.blockAlign;
  const std::optional<std::uint64_t> perBlock = framesPerBlock(format);
  if (!perBlock) {
    return failure("plot", "the block align of " + plural(format.blockAlign, "byte") + " is too small for " +
                               plural(format.channels, "channel") + " of " + formatTagName(tag));
  }
  layout.framesPerUnit = static_cast<std::uint32_t>(*perBlock);
  if (*coding == SampleCoding::MsAdpcm) {
    // The predictor pairs follow the samples per block and their count.
    if (format.extension.size() >= 4) {
      const std::size_t count = read16(format.extension, 2);
      for (std::size_t i = 0; i < count && 4 + 4 * i + 4 <= format.extension.size(); ++i)
        layout.coefficients.push_back({static_cast<std::int16_t>(read16(format.extension, 4 + 4 * i)),
                                       static_cast<std::int16_t>(read16(format.extension, 6 + 4 * i))});
    }
    if (layout.coefficients.empty()) layout.coefficients = standardMsCoefficients();
  }
  return layout;
}

Expected<FileSamples> fileSamples(const RiffWalk& walk, const ScanVerdict& verdict) {
  if (!verdict.format)
    return failure("plot", "wavhost's own reading of the file finds no format chunk, so the encoding is unknown");
  FileSamples samples;
  samples.format = decodeFormat(walk.chunks[*verdict.format]);
  Expected<SampleLayout> layout = sampleLayoutFor(samples.format);
  if (!layout) return layout.failure();
  samples.layout = std::move(*layout);
  samples.frames = deliveredFrames(walk, verdict).frames;
  return samples;
}

EnvelopeBuilder::EnvelopeBuilder(SampleLayout layout, std::uint64_t frames, std::uint32_t columns)
    : layout_(std::move(layout)), scale_(levelScaleOf(layout_)), frames_(frames) {
  envelope_.columns = columns;
  envelope_.channels.resize(layout_.channels);
  for (ChannelEnvelope& channel : envelope_.channels) {
    channel.low.assign(columns, std::numeric_limits<float>::infinity());
    channel.high.assign(columns, -std::numeric_limits<float>::infinity());
    channel.clipped.assign(columns, 0);
  }
  if (isBlockCoding(layout_.coding))
    decoded_.resize(std::size_t{layout_.framesPerUnit} * layout_.channels);
  else if (layout_.coding == SampleCoding::ALaw || layout_.coding == SampleCoding::MuLaw)
    decoded_.resize(kByteCodingRun);
}

template <typename Run>
void EnvelopeBuilder::forEachColumn(std::size_t frames, const Run& run) {
  const std::uint64_t columns = envelope_.columns;
  std::size_t offset = 0;
  while (offset < frames && frame_ < frames_) {
    const std::uint64_t column = frame_ * columns / frames_;
    // The first frame of the next column: the smallest i with i * columns / frames > column.
    const std::uint64_t next = ((column + 1) * frames_ + columns - 1) / columns;
    std::uint64_t count = next - frame_;
    if (count > frames - offset) count = frames - offset;
    if (count > frames_ - frame_) count = frames_ - frame_;
    run(offset, static_cast<std::size_t>(count), static_cast<std::uint32_t>(column));
    offset += static_cast<std::size_t>(count);
    frame_ += count;
  }
}

void EnvelopeBuilder::mergeColumn(std::uint32_t column, const double* low, const double* high, const bool* clipped) {
  for (std::uint32_t c = 0; c < layout_.channels; ++c) {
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

void EnvelopeBuilder::addDecoded(const std::int16_t* samples, std::size_t frames) {
  const std::uint32_t channels = layout_.channels;
  std::vector<double> low(channels);
  std::vector<double> high(channels);
  std::unique_ptr<bool[]> clipped(new bool[channels]);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
  forEachColumn(frames, [&](std::size_t offset, std::size_t count, std::uint32_t column) {
    scanToLevels<Plain<std::int16_t>>(bytes + offset * channels * 2, count, channels, std::size_t{channels} * 2,
                                      scale_, low.data(), high.data(), clipped.get());
    mergeColumn(column, low.data(), high.data(), clipped.get());
  });
}

void EnvelopeBuilder::addUnits(const std::uint8_t* bytes, std::size_t units) {
  const std::uint32_t channels = layout_.channels;
  const std::size_t stride = layout_.unitBytes;
  switch (layout_.coding) {
    case SampleCoding::ImaAdpcm:
    case SampleCoding::MsAdpcm:
      for (std::size_t u = 0; u < units && frame_ < frames_; ++u) {
        const std::uint64_t left = frames_ - frame_;
        const std::size_t wanted = left < layout_.framesPerUnit ? static_cast<std::size_t>(left) : layout_.framesPerUnit;
        const std::uint8_t* block = bytes + u * stride;
        const std::size_t frames =
            layout_.coding == SampleCoding::ImaAdpcm
                ? decodeImaBlock(block, stride, channels, wanted, decoded_.data())
                : decodeMsBlock(block, stride, channels, layout_.coefficients, wanted, decoded_.data());
        addDecoded(decoded_.data(), frames);
      }
      return;
    case SampleCoding::ALaw:
    case SampleCoding::MuLaw: {
      // Each frame's samples decoded into packed 16-bit frames, a scratch buffer at a time.
      static const auto tables = [] {
        std::array<std::array<std::int16_t, 256>, 2> t{};
        for (int code = 0; code < 256; ++code) {
          t[0][code] = decodeALaw(static_cast<std::uint8_t>(code));
          t[1][code] = decodeMuLaw(static_cast<std::uint8_t>(code));
        }
        return t;
      }();
      const std::array<std::int16_t, 256>& table = tables[layout_.coding == SampleCoding::ALaw ? 0 : 1];
      const std::size_t perRun = decoded_.size() / channels > 0 ? decoded_.size() / channels : 1;
      if (decoded_.size() < channels) decoded_.resize(channels);
      for (std::size_t done = 0; done < units && frame_ < frames_;) {
        const std::size_t frames = units - done < perRun ? units - done : perRun;
        std::int16_t* out = decoded_.data();
        for (std::size_t f = 0; f < frames; ++f) {
          const std::uint8_t* frame = bytes + (done + f) * stride;
          for (std::uint32_t c = 0; c < channels; ++c) *out++ = table[frame[c]];
        }
        addDecoded(decoded_.data(), frames);
        done += frames;
      }
      return;
    }
    default: break;
  }
  std::vector<double> low(channels);
  std::vector<double> high(channels);
  std::unique_ptr<bool[]> clipped(new bool[channels]);
  forEachColumn(units, [&](std::size_t offset, std::size_t count, std::uint32_t column) {
    const std::uint8_t* at = bytes + offset * stride;
    double* lo = low.data();
    double* hi = high.data();
    bool* clip = clipped.get();
    switch (layout_.coding) {
      case SampleCoding::UnsignedPcm8: scanToLevels<Pcm8>(at, count, channels, stride, scale_, lo, hi, clip); break;
      case SampleCoding::SignedPcm16:
        scanToLevels<Plain<std::int16_t>>(at, count, channels, stride, scale_, lo, hi, clip);
        break;
      case SampleCoding::SignedPcm24: scanToLevels<Pcm24>(at, count, channels, stride, scale_, lo, hi, clip); break;
      case SampleCoding::SignedPcm32:
        scanToLevels<Plain<std::int32_t>>(at, count, channels, stride, scale_, lo, hi, clip);
        break;
      case SampleCoding::Float32:
        scanToLevels<Plain<float>>(at, count, channels, stride, scale_, lo, hi, clip);
        break;
      case SampleCoding::Float64:
        scanToLevels<Plain<double>>(at, count, channels, stride, scale_, lo, hi, clip);
        break;
      default: break;
    }
    mergeColumn(column, lo, hi, clip);
  });
}

void EnvelopeBuilder::add(const std::uint8_t* bytes, std::size_t count) {
  if (envelope_.columns == 0 || layout_.unitBytes == 0) return;
  const std::size_t unit = layout_.unitBytes;
  if (!partial_.empty()) {
    const std::size_t taken = count < unit - partial_.size() ? count : unit - partial_.size();
    partial_.insert(partial_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (partial_.size() < unit) return;
    addUnits(partial_.data(), 1);
    partial_.clear();
  }
  const std::size_t units = count / unit;
  addUnits(bytes, units);
  partial_.assign(bytes + units * unit, bytes + count);
}

Envelope EnvelopeBuilder::finish() {
  // A block cut short still holds the frames of its whole groups.
  if (isBlockCoding(layout_.coding) && !partial_.empty() && frame_ < frames_) {
    const std::uint64_t left = frames_ - frame_;
    const std::size_t wanted = left < layout_.framesPerUnit ? static_cast<std::size_t>(left) : layout_.framesPerUnit;
    const std::size_t frames =
        layout_.coding == SampleCoding::ImaAdpcm
            ? decodeImaBlock(partial_.data(), partial_.size(), layout_.channels, wanted, decoded_.data())
            : decodeMsBlock(partial_.data(), partial_.size(), layout_.channels, layout_.coefficients, wanted,
                            decoded_.data());
    addDecoded(decoded_.data(), frames);
  }
  partial_.clear();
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
