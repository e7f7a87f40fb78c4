// JSON string escaping, one encoder for the tool's lines and the checking layer's report.
#pragma once

#include <string>
#include <string_view>

namespace common {

// `text` as a quoted JSON string, with quotes, backslashes and control characters
// escaped, and each byte that is not part of well-formed UTF-8 written as U+FFFD, so
// that the output is always valid UTF-8 (and valid JSON) whatever `text` holds.
std::string jsonString(std::string_view text);

}  // namespace common
