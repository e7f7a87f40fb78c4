// wavhost_manual: prints wavhost's manual page, made from its command tables
// (wavhost_manual > docs/man/wavhost.1 after a change to a table); with --fields or
// --environment or --refusals, the Markdown of docs/wavhost.md's table of info's
// fields, its list of environment variables or its list of refusals.
#include <cstdio>
#include <cstring>

#include "tools/commands/manual_page.h"

int main(int argc, char** argv) {
  const bool fields = argc > 1 && std::strcmp(argv[1], "--fields") == 0;
  const bool environment = argc > 1 && std::strcmp(argv[1], "--environment") == 0;
  const bool refusals = argc > 1 && std::strcmp(argv[1], "--refusals") == 0;
  const std::string page = fields        ? wavhost::fieldsMarkdown()
                           : environment ? wavhost::environmentMarkdown()
                           : refusals    ? wavhost::refusalsMarkdown()
                                         : wavhost::manualPage(WAVREAD_VERSION);
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
