// Escaping and assembling the JSON that --json prints.
#include "tools/json_line.h"

#include <cstdio>

namespace wavhost {

// Builds JSON as text by appending: strings are quoted and escaped, arrays join items that are
// already JSON, and the object gathers its members in one string, each call putting the name first
// and then the value.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 is negative there and
        // would pass for a control character. With it, such bytes are copied unchanged.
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
