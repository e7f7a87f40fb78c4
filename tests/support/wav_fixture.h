// WavBuilder: writes RIFF chunks byte by byte, so that a test case reads like the
// file it builds:
//   WavBuilder().riff().fmt(pcm(2, 44100, 16)).data(samples).chunk("LIST", body, kPad).bytes()
// Sizes are patched in when the bytes are taken: the RIFF chunk's covers everything
// after its header, every other chunk's its body, unless declare() gave another.
// Also the format bodies (plain, with extension, extensible) and sample patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/guid.h"

namespace wavread_test {

using Bytes = std::vector<std::uint8_t>;

// Whether a chunk of odd size is followed by the pad byte RIFF asks for.
inline constexpr bool kPad = true;
inline constexpr bool kNoPad = false;

// The fields of a format chunk, in file order.
struct WaveFormat {
  std::uint16_t formatTag = 1;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

inline constexpr std::uint16_t kPcmTag = 1;
inline constexpr std::uint16_t kFloatTag = 3;
inline constexpr std::uint16_t kExtensibleTag = 0xFFFE;

// PCM with the block alignment and byte rate that follow from the other fields.
inline WaveFormat pcm(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample) {
  WaveFormat format;
  format.channels = channels;
  format.sampleRate = sampleRate;
  format.bitsPerSample = bitsPerSample;
  format.blockAlign = static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
  format.bytesPerSecond = sampleRate * format.blockAlign;
  return format;
}

inline WaveFormat withTag(WaveFormat format, std::uint16_t formatTag) {
  format.formatTag = formatTag;
  return format;
}

inline void putLe16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void putLe32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void patchLe32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The 16 bytes of the format fields.
inline Bytes formatFields(const WaveFormat& format) {
  Bytes body;
  putLe16(body, format.formatTag);
  putLe16(body, format.channels);
  putLe32(body, format.sampleRate);
  putLe32(body, format.bytesPerSecond);
  putLe16(body, format.blockAlign);
  putLe16(body, format.bitsPerSample);
  return body;
}

// The fields, the extension size (the extension's length unless declared) and the
// extension bytes.
inline Bytes formatWithExtension(const WaveFormat& format, const Bytes& extension,
                                 std::optional<std::uint16_t> declaredExtensionSize = {}) {
  Bytes body = formatFields(format);
  putLe16(body, declaredExtensionSize ? *declaredExtensionSize
                                      : static_cast<std::uint16_t>(extension.size()));
  body.insert(body.end(), extension.begin(), extension.end());
  return body;
}

// The sub-format GUIDs of an extensible format chunk.
inline constexpr wavread::Guid kPcmSubFormat =
    wavread::guidFromRegistryForm("{00000001-0000-0010-8000-00AA00389B71}");
inline constexpr wavread::Guid kFloatSubFormat =
    wavread::guidFromRegistryForm("{00000003-0000-0010-8000-00AA00389B71}");

// A WAVE_FORMAT_EXTENSIBLE format body: tag 0xFFFE and 22 extension bytes (valid
// bits, channel mask, sub-format), 40 bytes in all.
inline Bytes extensibleFormat(std::uint16_t channels, std::uint32_t sampleRate,
                              std::uint16_t bitsPerSample, std::uint16_t validBits,
                              std::uint32_t channelMask,
                              const wavread::Guid& subFormat = kPcmSubFormat) {
  Bytes extension;
  putLe16(extension, validBits);
  putLe32(extension, channelMask);
  const auto* guid = reinterpret_cast<const std::uint8_t*>(&subFormat);
  extension.insert(extension.end(), guid, guid + sizeof(wavread::Guid));
  return formatWithExtension(withTag(pcm(channels, sampleRate, bitsPerSample), kExtensibleTag), extension);
}

// `count` bytes of a pattern that does not repeat within 251 bytes, so that a piece
// delivered from the wrong place shows.
inline Bytes pattern(std::size_t count, std::uint8_t seed = 0) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i % 251) + seed);
  return bytes;
}

inline Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count < bytes.size() ? count : bytes.size()));
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class WavBuilder {
 public:
  // A RIFF chunk header and its form type; the chunks that follow are its content.
  WavBuilder& riff(std::string_view form = "WAVE") {
    begin("RIFF", true, 0);
    putId(form);
    return *this;
  }

  WavBuilder& fmt(const WaveFormat& format) { return chunk("fmt ", formatFields(format)); }
  WavBuilder& fmt(const Bytes& body, bool pad = kNoPad) { return chunk("fmt ", body, pad); }
  WavBuilder& data(const Bytes& body, bool pad = kNoPad) { return chunk("data", body, pad); }

  // Any chunk: the id (four characters), the body, and the pad byte after an odd body
  // when `pad` is set.
  WavBuilder& chunk(std::string_view id, const Bytes& body, bool pad = kNoPad) {
    begin(id, false, static_cast<std::uint32_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    if (pad && body.size() % 2 != 0) bytes_.push_back(0);
    return *this;
  }

  // Declares `size` for the chunk written last instead of its body's size (for sizes
  // near 2^32, or a body cut short).
  WavBuilder& declare(std::uint32_t size) {
    if (chunks_.empty()) throw std::logic_error("declare() before any chunk");
    chunks_.back().declared = size;
    return *this;
  }

  // Bytes as they stand, outside any chunk (they count only toward the RIFF size).
  WavBuilder& raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  Bytes bytes() const {
    Bytes out = bytes_;
    for (const Chunk& chunk : chunks_) {
      std::uint32_t size = chunk.bodySize;
      if (chunk.declared)
        size = *chunk.declared;
      else if (chunk.riff)
        size = static_cast<std::uint32_t>(out.size() - chunk.header - 8);
      patchLe32(out, chunk.header + 4, size);
    }
    return out;
  }

  // Where the body of the chunk with index `index` (in the order written, RIFF
  // included) starts in the file.
  std::size_t bodyOffset(std::size_t index) const { return chunks_.at(index).header + 8; }
  std::size_t size() const { return bytes_.size(); }

 private:
  struct Chunk {
    std::size_t header;
    bool riff;
    std::uint32_t bodySize;
    std::optional<std::uint32_t> declared;
  };

  void begin(std::string_view id, bool riff, std::uint32_t bodySize) {
    chunks_.push_back({bytes_.size(), riff, bodySize, std::nullopt});
    putId(id);
    putLe32(bytes_, 0);  // patched in bytes()
  }

  void putId(std::string_view id) {
    if (id.size() != 4) throw std::logic_error("a chunk id or form type has four characters");
    bytes_.insert(bytes_.end(), id.begin(), id.end());
  }

  Bytes bytes_;
  std::vector<Chunk> chunks_;
};

// The canonical file: RIFF/WAVE, a 16-byte format chunk, then the data chunk; the
// sample data starts at byte 44.
inline Bytes canonicalWav(const WaveFormat& format, const Bytes& samples) {
  return WavBuilder().riff().fmt(format).data(samples).bytes();
}

}  // namespace wavread_test
