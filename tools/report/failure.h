// How every road of the tool's library tells that something did not work: a
// Failure names what failed, says why in words (and with the status in hex when a
// status says it), and carries the exit status that the command ends with. Work that
// can fail answers an Expected: its result, or the Failure. Nothing is printed on the
// way; the command reports the Failure once, at the top.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "host/status.h"
#include "tools/report/exit_codes.h"

namespace wavhost {

struct Failure {
  std::string subject;  // the file, OUT, "wavhost" or, for a usage error, "wavhost NAME"
  std::string words;    // "not a usable WAV file", "cannot open or read the file: ..."
  std::string reason;   // why, when the tool can tell: "no RIFF header: ..."
  std::optional<wavread::Status> status;  // the status that says it, shown in hex
  int exitCode = kExitFileFailed;

  // The words, the reason and the status: "not a usable WAV file: no RIFF header: ...
  // (0x800412C2)".
  std::string message() const;
  // Writes "SUBJECT: MESSAGE" to stderr (a usage error adds where to find help) and
  // returns the exit status.
  int report() const;
};

// A failure told in words alone.
Failure failure(std::string subject, std::string words);
// A failure that a status says: its words, the reason when there is one, the hex.
Failure statusFailure(std::string subject, wavread::Status status, std::string reason = {});
// The command line was not understood: exit status kExitUsage, "wavhost COMMAND: ...".
Failure usageFailure(const std::string& command, std::string message);

// Not a failure: "SUBJECT: warning: TEXT" on stderr.
void reportWarning(const std::string& subject, const std::string& text);

// A result, or the Failure that prevented it.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : held_(std::move(value)) {}                // NOLINT: implicit on purpose
  Expected(Failure failure) : held_(std::move(failure)) {}      // NOLINT
  explicit operator bool() const { return held_.index() == 0; }
  T& operator*() { return std::get<0>(held_); }
  const T& operator*() const { return std::get<0>(held_); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }
  const Failure& failure() const { return std::get<1>(held_); }

 private:
  std::variant<T, Failure> held_;
};

// Work that has no result but may fail.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Failure failure) : failure_(std::move(failure)) {}  // NOLINT
  explicit operator bool() const { return !failure_; }
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

using Outcome = Expected<void>;

}  // namespace wavhost
