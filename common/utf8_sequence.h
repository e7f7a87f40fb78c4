// The one UTF-8 check of the house, the strict one: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when
// there is none (also for an empty text).
std::size_t utf8SequenceLength(std::string_view text);

}  // namespace common
