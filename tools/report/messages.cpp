// Writing failures to stderr, one line each.
#include "tools/report/messages.h"

#include "tools/report/printable_text.h"

#include <cstdio>

#include "tools/report/exit_codes.h"
#include "tools/report/status_words.h"

namespace wavhost {

int usageError(const std::string& command, const std::string& message) {
  const std::string name = command.empty() ? "wavhost" : "wavhost " + command;
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), printableText(message).c_str(), name.c_str());
  return kExitUsage;
}

void reportFailure(const std::string& subject, const std::string& reason) {
  // Names and reasons may hold a file's bytes: never raw to a terminal.
  std::fprintf(stderr, "%s: %s\n", printableText(subject).c_str(), printableText(reason).c_str());
}

void reportStatus(const std::string& subject, wavread::Status status) {
  reportFailure(subject, statusMessage(status));
}

}  // namespace wavhost
