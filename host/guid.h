// GUIDs in the host's byte order (the Windows GUID layout: a little-endian 32-bit
// word, two little-endian 16-bit words, eight bytes), written in code in registry form.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace wavread {

static_assert(std::endian::native == std::endian::little,
              "records and GUIDs are laid out for a little-endian host");

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

namespace guid_detail {
// Not constexpr: reaching it while parsing makes the constant ill-formed, so a
// malformed GUID text fails to compile.
void malformedGuidText();

constexpr std::uint32_t hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  malformedGuidText();
  return 0;
}
constexpr std::uint32_t hexField(const char* text, int first, int digits) {
  std::uint32_t value = 0;
  for (int i = 0; i < digits; ++i) value = value * 16 + hexDigit(text[first + i]);
  return value;
}
}  // namespace guid_detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
consteval Guid guidFromRegistryForm(const char (&text)[39]) {
  using guid_detail::hexField;
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
      text[24] != '-' || text[37] != '}')
    guid_detail::malformedGuidText();
  Guid guid{hexField(text, 1, 8), static_cast<std::uint16_t>(hexField(text, 10, 4)),
            static_cast<std::uint16_t>(hexField(text, 15, 4)), {}};
  const int bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i)
    guid.data4[i] = static_cast<std::uint8_t>(hexField(text, bytePositions[i], 2));
  return guid;
}

inline constexpr Guid kNullGuid{};

// Two GUIDs are equal when all 16 bytes are.
inline bool sameGuid(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof(Guid)) == 0; }
inline bool isNullGuid(const Guid& g) { return sameGuid(g, kNullGuid); }

}  // namespace wavread
