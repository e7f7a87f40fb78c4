// A file's text, printed escaped or written as JSON.
#include "tools/report/file_text.h"

#include <cstdint>
#include <cstdio>

#include "tools/report/json_line.h"
#include "tools/report/printable_text.h"
#include "tools/report/utf8_text.h"

namespace wavhost {

// Text is turned into UTF-8 once, on entry, and both outputs start from that form. The terminal
// form goes whole through printableText, while the JSON form is cut at C1 and direction controls,
// with the stretches between them passed to jsonString.
FileText FileText::fromBytes(std::string_view bytes) {
  FileText text;
  text.utf8_ = utf8OrWindows1252(bytes);
  return text;
}

std::string FileText::printable() const { return printableText(utf8_); }

std::string FileText::json() const {
  // The JSON escaper writes each run between the controls it leaves as they are.
  std::string out = "\"";
  std::size_t runStart = 0;
  const auto endRun = [&](std::size_t end) {
    const std::string run = jsonString(std::string_view(utf8_).substr(runStart, end - runStart));
    // Drops the quotes jsonString puts around each run, so that the pieces join inside one outer
    // pair.
    out.append(run, 1, run.size() - 2);
  };
  for (std::size_t at = 0; at < utf8_.size();) {
    const std::size_t length = utf8SequenceLength(std::string_view(utf8_).substr(at));
    std::uint32_t code = 0;
    if (length == 2) code = (static_cast<unsigned char>(utf8_[at]) & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8_[at + 1]) & 0x3Fu);
    if (length == 3)
      code = (static_cast<unsigned char>(utf8_[at]) & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8_[at + 1]) & 0x3Fu) << 6 |
             (static_cast<unsigned char>(utf8_[at + 2]) & 0x3Fu);
    if ((length == 2 && code <= 0x9F) || ((length == 2 || length == 3) && isLayoutControl(code))) {
      endRun(at);
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(code));
      out += escaped;
      runStart = at + length;
    }
    at += length == 0 ? 1 : length;
  }
  endRun(utf8_.size());
  return out + "\"";
}

}  // namespace wavhost
