// wavhost_manual: prints wavhost's manual page, made from its command tables
// (wavhost_manual > docs/man/wavhost.1 after a change to a table).
#include <cstdio>

#include "tools/commands/manual_page.h"

int main() {
  const std::string page = wavhost::manualPage(WAVREAD_VERSION);
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
