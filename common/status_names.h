// The one vocabulary for the status codes of the module and of the host's streams
// (host/status.h): a short name for scripts and reports ("badWaveFile"), a few words for
// people, and the code in hex.
#pragma once

#include <string>

#include "host/status.h"

namespace common {

// "badWaveFile", "ok"; null for a code host/status.h does not name.
const char* statusName(wavread::Status status);

// "not a usable WAV file"; null for a code host/status.h does not name.
const char* statusWords(wavread::Status status);

// "0x800412C2": eight upper-case hex digits.
std::string statusHex(wavread::Status status);

}  // namespace common
