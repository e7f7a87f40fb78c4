// Failures in words, and the one place that writes them to stderr.
#include "tools/report/failure.h"

#include <cstdio>

#include "tools/report/printable_text.h"
#include "tools/report/status_words.h"

namespace wavhost {

// Builds Failure values and turns them into stderr text. The status and usage makers both start
// from failure(), then add what differs: a reason and status, or another exit code. report() gets
// its line from message() and hands back exitCode, so a command can end with what it returns.
std::string Failure::message() const {
  std::string text = words;
  if (!reason.empty()) text += ": " + reason;
  if (status) text += " (" + statusHex(*status) + ")";
  return text;
}

int Failure::report() const {
  // Names and reasons may hold a file's bytes: never raw to a terminal.
  std::fprintf(stderr, "%s: %s\n", printableText(subject).c_str(), printableText(message()).c_str());
  // The subject of a usage failure is already the command as typed, such as "wavhost plot", so it
  // fits before --help.
  if (exitCode == kExitUsage) std::fprintf(stderr, "Try '%s --help'.\n", subject.c_str());
  return exitCode;
}

Failure failure(std::string subject, std::string words) {
  // exitCode keeps its default, kExitFileFailed, unless a caller changes it afterwards.
  Failure result;
  result.subject = std::move(subject);
  result.words = std::move(words);
  return result;
}

Failure statusFailure(std::string subject, wavread::Status status, std::string reason) {
  Failure result = failure(std::move(subject), statusWords(status));
  result.reason = std::move(reason);
  result.status = status;
  return result;
}

Failure usageFailure(const std::string& command, std::string message) {
  Failure result = failure(command.empty() ? "wavhost" : "wavhost " + command, std::move(message));
  result.exitCode = kExitUsage;
  return result;
}

void reportWarning(const std::string& subject, const std::string& text) {
  std::fprintf(stderr, "%s: warning: %s\n", printableText(subject).c_str(), printableText(text).c_str());
}

}  // namespace wavhost
