// Little-endian numbers as RIFF stores them (and big-endian ones as RIFX does): the one set of readers for the walk,
// the format decoding, the block codecs' fields and the waveform's samples.
#pragma once

#include <cstdint>

namespace wavhost {

inline std::uint16_t le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t le24(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16;
}

inline std::uint32_t le32(const std::uint8_t* bytes) {
  return le24(bytes) | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::uint64_t le64(const std::uint8_t* bytes) {
  return le32(bytes) | static_cast<std::uint64_t>(le32(bytes + 4)) << 32;
}

// RIFX, RIFF's big-endian form, stores its numbers the other way round.
inline std::uint16_t be16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline std::uint32_t be32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

}  // namespace wavhost
