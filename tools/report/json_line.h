// JSON written by hand, one object per line: what --json prints for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_string.h"

namespace wavhost {

// `text` as a quoted JSON string that is always valid UTF-8 (common/json_string.h).
using common::jsonString;

// A name's bytes in lower-case hex, as the JSON gives a name that is not UTF-8
// ("pathHex").
std::string nameHex(std::string_view name);

// Items that are already JSON, as an array.
std::string jsonArray(const std::vector<std::string>& items);

// An object whose members keep the order in which they were added.
class JsonObject {
 public:
  JsonObject& text(std::string_view key, std::string_view value);
  JsonObject& number(std::string_view key, std::uint64_t value);
  // A file name: as text, and when it is not UTF-8 (some bytes became U+FFFD) also its
  // exact bytes in lower-case hex under KEY + "Hex" ("pathHex").
  JsonObject& name(std::string_view key, std::string_view value);
  // A value that is already JSON (an array, an object).
  JsonObject& raw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + members_ + "}"; }

 private:
  void key(std::string_view name);
  std::string members_;
};

}  // namespace wavhost
