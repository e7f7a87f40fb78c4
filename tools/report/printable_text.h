// Text for a terminal: what comes from a file (its LIST INFO texts) or from the
// command line and the system (file names) is printed with every control character
// escaped, so that no file can set the terminal's title, colours or cursor. JSON has
// escapes of its own and does not use this.
#pragma once

#include <string>

namespace wavhost {

// `text` with C0 controls, DEL, C1 controls (U+0080 to U+009F) and bytes that are
// not UTF-8 written as \xNN (the code point, or the byte); all else as it stands.
std::string printableText(const std::string& text);

}  // namespace wavhost
