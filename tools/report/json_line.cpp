// Escaping and assembling the JSON that --json prints.
#include "tools/report/json_line.h"

#include <cstdio>

#include "tools/report/utf8_text.h"

namespace wavhost {

// JSON is built by appending to a string: each member passes through key, which writes the comma
// and the escaped name before its value. Duplicate names are not checked, and raw values and array
// items go in as given, so they must already be valid JSON.
std::string nameHex(std::string_view name) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(name.size() * 2);
  for (const char c : name) {
    // Without the cast, a byte such as 0xE9 could be a negative index; with it, 14 and 9 give
    // "e9".
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::string jsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + items[i];
  return out + "]";
}

void JsonObject::key(std::string_view name) {
  if (!members_.empty()) members_ += ",";
  members_ += jsonString(name) + ":";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
  key(name);
  members_ += jsonString(value);
  return *this;
}

JsonObject& JsonObject::name(std::string_view key, std::string_view value) {
  // The parameter hides the method key here, so both members are added through text.
  text(key, value);
  if (!isUtf8(value)) text(std::string(key) + "Hex", nameHex(value));
  return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::uint64_t value) {
  key(name);
  members_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
  key(name);
  members_ += json;
  return *this;
}

}  // namespace wavhost
