// Status codes in words and in hex, for messages a person reads and for JSON.
#pragma once

#include <string>

#include "host/status.h"

namespace wavhost {

using wavread::Status;

// A few words that say what `status` means; never null, also for codes unknown here.
const char* statusWords(Status status);

// A short name for scripts, in the JSON next to the hex code: "badWaveFile", "ok";
// "unknown" for codes unknown here.
const char* statusName(Status status);

// "0x800412C2": eight upper-case hex digits.
std::string statusHex(Status status);

// "not a usable WAV file (0x800412C2)".
std::string statusMessage(Status status);

}  // namespace wavhost
