// Text for a terminal: what comes from a file (its LIST INFO texts) or from the
// command line and the system (file names) is printed with every control character
// escaped, so that no file can set the terminal's title, colours or cursor, nor turn
// the direction of the text that follows. JSON has escapes of its own and does not
// use this.
#pragma once

#include <cstdint>
#include <string>

namespace wavhost {

// `text` with C0 controls, DEL, C1 controls (U+0080 to U+009F) and bytes that are
// not UTF-8 written as \xNN (the code point, or the byte), the controls of direction
// and lines (isLayoutControl) as \uNNNN; all else as it stands.
std::string printableText(const std::string& text);

// The code points that turn the direction of the text after them or break its line
// unseen: the marks U+061C, U+200E and U+200F, the line and paragraph separators
// U+2028 and U+2029, the embeddings and overrides U+202A to U+202E and the isolates
// U+2066 to U+2069.
bool isLayoutControl(std::uint32_t codePoint);

}  // namespace wavhost
