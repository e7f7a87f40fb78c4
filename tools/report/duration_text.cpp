// Formatting durations and fixed decimals, without printf: info writes several of
// them for every file.
#include "tools/report/duration_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wavhost {
namespace {

// `value` as two or three digits with leading zeros.
void appendPadded(std::string& text, unsigned long long value, int width) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  for (auto length = end - digits; length < width; ++length) text += '0';
  text.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void appendFixed(std::string& text, double value, int decimals) {
  // Exact and rounded half to even as printf rounds; a figure too long for the buffer
  // (never a duration) goes to printf, which writes it the same way.
  char digits[64];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, decimals);
  if (written.ec == std::errc()) {
    text.append(digits, static_cast<std::size_t>(written.ptr - digits));
    return;
  }
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (length <= 0) return;
  std::string wide(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(wide.data(), wide.size(), "%.*f", decimals, value);
  wide.pop_back();
  text += wide;
}

std::string clockDuration(double seconds) {
  const auto millis = static_cast<unsigned long long>(std::llround(seconds * 1000.0));
  std::string text;
  char digits[24];
  text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), millis / 3600000).ptr - digits));
  text += ':';
  appendPadded(text, millis / 60000 % 60, 2);
  text += ':';
  appendPadded(text, millis / 1000 % 60, 2);
  text += '.';
  appendPadded(text, millis % 1000, 3);
  return text;
}

std::string secondsText(double seconds) {
  std::string text;
  appendFixed(text, seconds, 3);
  return text;
}

}  // namespace wavhost
