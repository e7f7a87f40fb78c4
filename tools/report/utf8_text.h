// The one UTF-8 check of the tool, the strict one: no overlong forms, no surrogates,
// nothing past U+10FFFF; and 8-bit text turned into UTF-8. The JSON writer and the chunk walk's INFO texts both use it,
// so that a text the walk passes on as UTF-8 is one that JSON writes unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8_sequence.h"

namespace wavhost {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when
// there is none (common/utf8_sequence.h).
using common::utf8SequenceLength;

// Whether all of `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

// `bytes` as UTF-8: unchanged when they are well-formed UTF-8, else each byte read as
// Windows-1252, the 8-bit code that writers of 8-bit tags use (0xE9 becomes U+00E9,
// 0x92 the right quote U+2019; the five bytes it leaves undefined become U+FFFD).
// Latin-1 text reads the same, but for its C1 controls, which no tag means.
std::string utf8OrWindows1252(std::string_view bytes);

// Appends the UTF-8 form of a code point (common/utf8_sequence.h).
using common::appendUtf8;

}  // namespace wavhost
