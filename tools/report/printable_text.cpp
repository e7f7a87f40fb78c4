// UTF-8 is checked sequence by sequence: a valid sequence stands (unless it encodes a
// C1 control or a control of the text's direction or lines), any other byte is
// escaped by itself.
#include "tools/report/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace wavhost {
namespace {

void escape(std::string& out, unsigned value) {
  char digits[8];
  std::snprintf(digits, sizeof(digits), "\\x%02X", value & 0xFFu);
  out += digits;
}

// The length of the valid UTF-8 sequence at `at` (1 to 4), or 0; `codePoint` gets
// its value.
std::size_t sequenceAt(const std::string& text, std::size_t at, std::uint32_t* codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *codePoint = value;
  return length;
}

}  // namespace

bool isLayoutControl(std::uint32_t codePoint) {
  return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F || (codePoint >= 0x2028 && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string printableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F)
        escape(out, byte);
      else
        out += static_cast<char>(byte);
      ++at;
      continue;
    }
    std::uint32_t codePoint = 0;
    const std::size_t length = sequenceAt(text, at, &codePoint);
    if (length == 0) {
      escape(out, byte);
      ++at;
    } else if (codePoint <= 0x9F) {
      escape(out, codePoint);  // a C1 control
      at += length;
    } else if (isLayoutControl(codePoint)) {
      char digits[8];
      std::snprintf(digits, sizeof(digits), "\\u%04X", static_cast<unsigned>(codePoint));
      out += digits;
      at += length;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

}  // namespace wavhost
