// The one UTF-8 check of the house, the strict one: no overlong forms, no surrogates,
// nothing past U+10FFFF; and the one encoder of a code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when
// there is none (also for an empty text).
std::size_t utf8SequenceLength(std::string_view text);

// Appends the UTF-8 form of `code` (which must be a scalar value).
void appendUtf8(std::string& out, char32_t code);

}  // namespace common
