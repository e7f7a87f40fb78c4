// Reading a string field of the checking layer's report lines.
#include "tools/session/report_field.h"

#include "common/json_string.h"

namespace wavhost {

std::string reportField(std::string_view line, std::string_view key) {
  const std::string start = "\"" + std::string(key) + "\":\"";
  const std::size_t at = line.find(start);
  if (at == std::string_view::npos) return {};
  // The house's one JSON string reader; what it cannot read is shown as far as it goes.
  const std::string text = common::readJsonString(line, at + start.size() - 1).text;
  // Controls, C1 (U+0080 to U+009F, C2 80 to C2 9F in UTF-8) too, as '?'.
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      shown += '?';
      ++i;
    } else {
      shown += byte < 0x20 || byte == 0x7F ? '?' : text[i];
    }
  }
  return shown;
}

}  // namespace wavhost
