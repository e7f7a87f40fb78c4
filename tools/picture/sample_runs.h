// The one road from sample data to samples, for plot, levels and extract --decode:
// how each stored coding's sample is read (one type per coding, and one switch that
// picks it), and SampleRuns, which takes the data in pieces of any size and hands on
// runs of frames: the stored codings' own bytes, the compressed codings decoded to
// 16-bit samples by their one decoder each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/picture/sample_decoders.h"
#include "tools/picture/sample_layout.h"

namespace wavhost {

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
using Pcm16 = Plain<std::int16_t>;
using Pcm32 = Plain<std::int32_t>;
using Float32 = Plain<float>;
using Float64 = Plain<double>;

// The one switch from a stored coding to its reader: calls visit(Load{}) with the
// coding's reader type and returns what it returns. The compressed codings, which
// SampleRuns decodes to 16-bit samples, are read as Pcm16.
template <typename Visit>
decltype(auto) withStoredLoad(SampleCoding coding, Visit&& visit) {
  switch (coding) {
    case SampleCoding::UnsignedPcm8: return visit(Pcm8{});
    case SampleCoding::SignedPcm24: return visit(Pcm24{});
    case SampleCoding::SignedPcm32: return visit(Pcm32{});
    case SampleCoding::Float32: return visit(Float32{});
    case SampleCoding::Float64: return visit(Float64{});
    default: return visit(Pcm16{});
  }
}

// Whether a coding is decoded (to 16-bit samples) rather than read as stored.
bool isDecodedCoding(SampleCoding coding);

// The compressed codings' decoders, picked once for a layout: a frame of the byte
// codings, a block of the others, to 16-bit samples interleaved by channel.
class UnitDecoder {
 public:
  explicit UnitDecoder(const SampleLayout& layout);
  // Decodes `units` frames of A-law or µ-law, `stride` bytes apart, into `out`.
  void decodeFrames(const std::uint8_t* bytes, std::size_t units, std::size_t stride, std::int16_t* out) const;
  // Decodes one block (the first `bytes` of it, where it is cut short) of at most
  // `maxFrames` frames; returns the frames written.
  std::size_t decodeBlock(const std::uint8_t* block, std::size_t bytes, std::size_t maxFrames, std::int16_t* out);

 private:
  SampleCoding coding_;
  std::uint32_t channels_;
  MsCoefficients coefficients_;
  const std::array<std::int16_t, 256>* table_ = nullptr;  // A-law's or µ-law's
  GsmDecoder gsm_;
};

// Frames [first, end) of sample data arriving in pieces of any size, handed on to a
// sink in runs, in order:
//   sink.stored(bytes, frames)   for the stored codings: whole frames of the file's
//                                own bytes, layout.unitBytes apart;
//   sink.decoded(samples, frames) for the compressed codings: 16-bit samples,
//                                channels to a frame, packed.
// A block codec's frames before `first` are decoded only where later blocks depend on
// them (GSM); an ADPCM block is decoded from its start and cut.
class SampleRuns {
 public:
  SampleRuns(SampleLayout layout, std::uint64_t end, std::uint64_t first = 0);

  const SampleLayout& layout() const { return layout_; }
  // The frames gone by (handed on or skipped before the first).
  std::uint64_t framesSeen() const { return frame_; }
  bool done() const { return frame_ >= end_; }

  template <typename Sink>
  void add(const std::uint8_t* bytes, std::size_t count, Sink& sink);
  // Decodes what is left of a block cut short.
  template <typename Sink>
  void finish(Sink& sink);

 private:
  template <typename Sink>
  void units(const std::uint8_t* bytes, std::size_t units, Sink& sink);
  template <typename Sink>
  void block(const std::uint8_t* block, std::size_t bytes, Sink& sink);

  SampleLayout layout_;
  std::uint64_t end_;
  std::uint64_t first_;
  std::uint64_t frame_ = 0;
  UnitDecoder decoder_;
  std::vector<std::uint8_t> partial_;  // a unit split between two pieces
  std::vector<std::int16_t> decoded_;  // a block's, or a run of byte-coded frames'
};

// Decoded byte-coded frames go to the sink in runs of this many samples.
inline constexpr std::size_t kDecodedRun = 16384;

template <typename Sink>
void SampleRuns::block(const std::uint8_t* data, std::size_t bytes, Sink& sink) {
  const std::uint64_t perBlock = layout_.framesPerUnit;
  // An ADPCM block before the range stands alone: it is passed over undecoded.
  if (layout_.coding != SampleCoding::Gsm610 && frame_ + perBlock <= first_ && bytes == layout_.unitBytes) {
    frame_ += perBlock;
    return;
  }
  const std::uint64_t left = end_ - frame_;
  const std::size_t wanted = left < perBlock ? static_cast<std::size_t>(left) : static_cast<std::size_t>(perBlock);
  const std::size_t frames = decoder_.decodeBlock(data, bytes, wanted, decoded_.data());
  const std::size_t skip =
      first_ > frame_ ? static_cast<std::size_t>(first_ - frame_ < frames ? first_ - frame_ : frames) : 0;
  if (frames > skip) sink.decoded(decoded_.data() + skip * layout_.channels, frames - skip);
  frame_ += frames;
}

template <typename Sink>
void SampleRuns::units(const std::uint8_t* bytes, std::size_t count, Sink& sink) {
  const std::size_t stride = layout_.unitBytes;
  if (isBlockCoding(layout_.coding)) {
    for (std::size_t u = 0; u < count && frame_ < end_; ++u) block(bytes + u * stride, stride, sink);
    return;
  }
  // Frames: those before the first are passed over, those from the end on left out.
  if (first_ > frame_) {
    const std::uint64_t skip = first_ - frame_ < count ? first_ - frame_ : count;
    frame_ += skip;
    bytes += skip * stride;
    count -= static_cast<std::size_t>(skip);
  }
  if (frame_ >= end_) return;
  if (end_ - frame_ < count) count = static_cast<std::size_t>(end_ - frame_);
  if (!isDecodedCoding(layout_.coding)) {
    if (count > 0) sink.stored(bytes, count);
    frame_ += count;
    return;
  }
  const std::size_t perRun = decoded_.size() / layout_.channels;
  for (std::size_t done = 0; done < count;) {
    const std::size_t frames = count - done < perRun ? count - done : perRun;
    decoder_.decodeFrames(bytes + done * stride, frames, stride, decoded_.data());
    sink.decoded(decoded_.data(), frames);
    done += frames;
  }
  frame_ += count;
}

template <typename Sink>
void SampleRuns::add(const std::uint8_t* bytes, std::size_t count, Sink& sink) {
  const std::size_t unit = layout_.unitBytes;
  if (unit == 0 || frame_ >= end_) return;
  if (!partial_.empty()) {
    const std::size_t taken = count < unit - partial_.size() ? count : unit - partial_.size();
    partial_.insert(partial_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (partial_.size() < unit) return;
    units(partial_.data(), 1, sink);
    partial_.clear();
  }
  const std::size_t whole = count / unit;
  units(bytes, whole, sink);
  if (frame_ < end_) partial_.assign(bytes + whole * unit, bytes + count);
}

template <typename Sink>
void SampleRuns::finish(Sink& sink) {
  // A block cut short still holds the frames of its whole groups (GSM's count has none).
  if (isBlockCoding(layout_.coding) && layout_.coding != SampleCoding::Gsm610 && !partial_.empty() &&
      frame_ < end_)
    block(partial_.data(), partial_.size(), sink);
  partial_.clear();
}

}  // namespace wavhost
