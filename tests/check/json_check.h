// A strict check that a report line is one JSON value whose strings are well-formed
// UTF-8, as any JSON reader demands: the test's own reader of the layer's lines.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace wavread_test {

// Recursive descent over one string with a single cursor, at_. value() picks a parser from the
// first character, and object() and array() call back into it for their members. Each parser
// leaves the cursor just past what it accepted. A false result ends the whole check, so a failed
// parser need not restore the cursor. Nothing resets it either, so an instance serves for one
// wholeValue() call.
class JsonCheck {
 public:
  explicit JsonCheck(const std::string& text) : text_(text) {}

  bool wholeValue() {
    if (!value()) return false;
    space();
    return at_ == text_.size();
  }

 private:
  bool value() {
    space();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return string();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    return word("true") || word("false") || word("null");
  }
  bool object() {
    ++at_;
    space();
    if (take('}')) return true;
    // A comma commits to another member: in {"a":1,} string() then meets the brace and fails. The
    // empty object has already returned above.
    do {
      space();
      if (!string()) return false;
      space();
      if (!take(':') || !value()) return false;
      space();
    } while (take(','));
    return take('}');
  }
  bool array() {
    ++at_;
    space();
    if (take(']')) return true;
    do {
      if (!value()) return false;
      space();
    } while (take(','));
    return take(']');
  }
  bool string() {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      // Control characters, line breaks included, must arrive escaped.
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at_ >= text_.size()) return false;
        const char e = text_[at_++];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i)
            if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_++]))) return false;
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
          return false;
        }
        continue;
      }
      if (c < 0x80) {
        ++at_;
        continue;
      }
      if (!utf8()) return false;
    }
    return false;
  }
  bool utf8() {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    const unsigned char lead = byte(at_);
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. E0 80 80 fails because 80 is below A0
    // (overlong form), ED A0 80 because A0 is above 9F (a surrogate), and F4 90 because it would
    // pass U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return false;
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (at_ + length > text_.size() || byte(at_ + 1) < low || byte(at_ + 1) > high) return false;
    for (std::size_t i = 2; i < length; ++i)
      if (byte(at_ + i) < 0x80 || byte(at_ + i) > 0xBF) return false;
    at_ += length;
    return true;
  }
  bool number() {
    const std::size_t start = at_;
    take('-');
    while (at_ < text_.size() && std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos) ++at_;
    return at_ > start && std::isdigit(static_cast<unsigned char>(text_[at_ - 1]));
  }
  // A mismatch leaves the cursor alone, so value() can try the next word from the same place.
  bool word(const char* w) {
    const std::string expected(w);
    if (text_.compare(at_, expected.size(), expected) != 0) return false;
    at_ += expected.size();
    return true;
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  // Held by reference: the caller's string must outlive the check.
  const std::string& text_;
  std::size_t at_ = 0;
};

inline bool isJsonLine(const std::string& line) { return JsonCheck(line).wholeValue(); }

}  // namespace wavread_test
