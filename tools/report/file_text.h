// Text that comes from a file: tags, labels, notes, coding histories. It is held as
// UTF-8 and given out only escaped for a terminal or encoded for JSON, so that no
// field that carries it can reach the output with a file's raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace wavhost {

class FileText {
 public:
  FileText() = default;

  // The bytes as the file holds them: UTF-8 where they are, else Windows-1252.
  static FileText fromBytes(std::string_view bytes);

  bool empty() const { return utf8_.empty(); }
  // For a terminal: controls, escape sequences, line breaks and direction controls
  // escaped (printableText).
  std::string printable() const;
  // A quoted JSON string: JSON's escapes, and C1 and direction controls as \uNNNN, so
  // that the line stays one line wherever it is shown.
  std::string json() const;
  // Comparisons only: the text itself is never handed out.
  bool operator==(std::string_view utf8) const { return utf8_ == utf8; }
  bool operator==(const FileText& other) const { return utf8_ == other.utf8_; }

 private:
  std::string utf8_;
};

}  // namespace wavhost
