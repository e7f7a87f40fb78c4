// JSON strings: one encoder for the tool's lines and the checking layer's report, and
// one decoder for whatever reads such a string back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// `text` as a quoted JSON string, with quotes, backslashes and control characters
// escaped, and each byte that is not part of well-formed UTF-8 written as U+FFFD, so
// that the output is always valid UTF-8 (and valid JSON) whatever `text` holds.
std::string jsonString(std::string_view text);

// A JSON string read back: its text with the escapes undone, where it ends, and whether
// it was well formed.
struct JsonStringRead {
  std::string text;
  std::size_t end = 0;       // the index after the closing quote (the text's size when none)
  bool wellFormed = false;   // closed, and every escape one that JSON knows
};

// The string whose opening quote is at `at` in `json`. \uXXXX comes out as UTF-8, a
// surrogate pair as one code point and a surrogate alone as U+FFFD (grammatical JSON,
// so the string stays well formed); \b \f \n \r \t as those controls. What is not
// JSON is kept as far as it goes and marks the string ill formed: an unknown escape
// gives its character, a \u without four hex digits gives '?' and its digits stay
// text, a backslash at the end stays one, and a string without its closing quote ends
// with the text.
JsonStringRead readJsonString(std::string_view json, std::size_t at);

}  // namespace common
