// Escaping a text as a JSON string that is valid UTF-8, and reading one back.
#include "common/json_string.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/utf8_sequence.h"

namespace common {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// The four hex digits at `at` (at most the text's size), or nothing.
std::optional<std::uint32_t> hexQuad(std::string_view json, std::size_t at) {
  if (json.size() - at < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = json[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

bool isHighSurrogate(std::uint32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t length = utf8SequenceLength(text.substr(at));
      if (length == 0) {
        out += "\\uFFFD";  // a byte that is not UTF-8
      } else {
        out.append(text.substr(at, length));
        at += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

JsonStringRead readJsonString(std::string_view json, std::size_t at) {
  JsonStringRead read;
  if (at >= json.size() || json[at] != '"') {
    read.end = at;
    return read;
  }
  bool wellFormed = true;
  for (++at; at < json.size(); ++at) {
    const char c = json[at];
    if (c == '"') {
      read.end = at + 1;
      read.wellFormed = wellFormed;
      return read;
    }
    if (c != '\\') {
      read.text += c;
      continue;
    }
    if (at + 1 == json.size()) {
      read.text += c;  // a backslash at the end
      break;
    }
    const char escaped = json[++at];
    switch (escaped) {
      case '"': case '\\': case '/': read.text += escaped; continue;
      case 'b': read.text += '\b'; continue;
      case 'f': read.text += '\f'; continue;
      case 'n': read.text += '\n'; continue;
      case 'r': read.text += '\r'; continue;
      case 't': read.text += '\t'; continue;
      case 'u': break;
      default:
        read.text += escaped;
        wellFormed = false;
        continue;
    }
    const std::optional<std::uint32_t> code = hexQuad(json, at + 1);
    if (!code) {
      read.text += '?';  // the digits that follow stay text
      wellFormed = false;
      continue;
    }
    at += 4;  // on the escape's last digit
    if (isLowSurrogate(*code)) {
      appendUtf8(read.text, kReplacement);
    } else if (!isHighSurrogate(*code)) {
      appendUtf8(read.text, *code);
    } else if (const std::optional<std::uint32_t> low =
                   json.substr(at + 1, 2) == "\\u" ? hexQuad(json, at + 3) : std::nullopt;
               low && isLowSurrogate(*low)) {
      appendUtf8(read.text, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
      at += 6;
    } else {
      appendUtf8(read.text, kReplacement);  // a high half without its low one
    }
  }
  read.end = json.size();
  return read;
}

}  // namespace common
