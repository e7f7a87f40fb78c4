// Reading a string field of the checking layer's report lines.
#include "tools/session/report_field.h"

#include <cstdint>
#include <optional>

#include "tools/report/utf8_text.h"

namespace wavhost {
namespace {

// The four hex digits at `at`, or nothing.
std::optional<std::uint32_t> hexQuad(std::string_view line, std::size_t at) {
  if (at + 4 > line.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = line[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

bool isControl(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// A code point of the report as UTF-8; a control character as '?'.
void appendShown(std::string& text, std::uint32_t code) {
  if (isControl(code))
    text += '?';
  else
    appendUtf8(text, static_cast<char32_t>(code));
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// The code point of the \u escape whose four digits start at `at`, a following low
// surrogate taken with a high one; `at` is left on the escape's last digit.
std::optional<std::uint32_t> escapedCode(std::string_view line, std::size_t& at) {
  const std::optional<std::uint32_t> first = hexQuad(line, at);
  if (!first) return std::nullopt;
  at += 3;
  if (*first >= 0xDC00 && *first <= 0xDFFF) return kReplacement;  // a low half alone
  if (*first < 0xD800 || *first > 0xDBFF) return *first;
  if (line.substr(at + 1, 2) != "\\u") return kReplacement;  // a high half alone
  const std::optional<std::uint32_t> second = hexQuad(line, at + 3);
  if (!second || *second < 0xDC00 || *second > 0xDFFF) return kReplacement;
  at += 6;
  return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
}

char unescaped(char escaped) {
  switch (escaped) {
    case 'b': case 'f': case 'n': case 'r': case 't': return '?';  // controls
    default: return escaped;  // '"', '\\', '/'
  }
}

}  // namespace

std::string reportField(std::string_view line, std::string_view key) {
  const std::string start = "\"" + std::string(key) + "\":\"";
  std::size_t at = line.find(start);
  if (at == std::string_view::npos) return {};
  std::string text;
  for (at += start.size(); at < line.size() && line[at] != '"'; ++at) {
    const char c = line[at];
    if (c != '\\' || at + 1 == line.size()) {
      text += isControl(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80 ? '?' : c;
      continue;
    }
    const char escaped = line[++at];
    if (escaped != 'u') {
      text += unescaped(escaped);
      continue;
    }
    std::size_t digits = at + 1;
    const std::optional<std::uint32_t> code = escapedCode(line, digits);
    if (!code) {
      text += '?';  // not an escape JSON knows; the digits that follow stay text
      continue;
    }
    appendShown(text, *code);
    at = digits;
  }
  return text;
}

}  // namespace wavhost
