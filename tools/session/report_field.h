// One text field of a line of the checking layer's JSON report, read back for the
// words the tool says on standard error.
#pragma once

#include <string>
#include <string_view>

namespace wavhost {

// The text of "key":"..." in `line`, unescaped to UTF-8 (a \u escape as its code point,
// a surrogate pair as one, a lone surrogate as U+FFFD); empty when absent. Control
// characters come out as '?', so nothing the report holds can steer a terminal.
std::string reportField(std::string_view line, std::string_view key);

}  // namespace wavhost
