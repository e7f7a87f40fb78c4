// wavhost's manual page (docs/man/wavhost.1), made from the command tables and the
// tool's help texts, so that the page shows every command and option the parser
// accepts. wavhost_manual prints it; a test holds the file to it.
#pragma once

#include <string>

namespace wavhost {

// The whole page in roff (man macros), for the project version `version`.
std::string manualPage(const std::string& version);

// docs/wavhost.md's table of info's fields and its list of environment variables, in
// Markdown, from the same tables (wavhost_manual --fields, --environment).
std::string fieldsMarkdown();
std::string environmentMarkdown();
// docs/wavhost.md's list of the ways the module refuses a file (wavhost_manual --refusals).
std::string refusalsMarkdown();

}  // namespace wavhost
