// The lines wavhost writes to stderr: usage errors and per-file failures.
#pragma once

#include <string>

#include "host/status.h"

namespace wavhost {

// "wavhost NAME: MESSAGE" and a pointer to --help; returns kExitUsage.
int usageError(const std::string& command, const std::string& message);

// "FILE: REASON", one line.
void reportFailure(const std::string& subject, const std::string& reason);

// "FILE: WORDS (0xXXXXXXXX)", one line.
void reportStatus(const std::string& subject, wavread::Status status);

}  // namespace wavhost
