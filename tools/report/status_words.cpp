// Words for every status code the module and the stand-in host answer.
#include "tools/report/status_words.h"

#include <cstdio>

#include "standin/byte_stream.h"
#include "standin/fault_plan.h"

namespace wavhost {

// Maps status codes to text through two parallel switches, one with phrases for people and one
// with short names for scripts. A new code needs a case in both, or it falls to the default. Both
// answer string literals, so callers have nothing to free. statusMessage() joins the phrase with
// the hex from statusHex(), which keeps codes that share the default phrase apart.
const char* statusWords(Status status) {
  switch (status) {
    case wavread::kStatusOk: return "success";
    case wavread::kErrNotSupported: return "operation not supported";
    case wavread::kErrOutOfMemory: return "out of memory";
    case wavread::kErrStillInUse: return "still in use";
    case wavread::kErrNoSuchInterface: return "no such interface";
    case wavread::kErrNoSuchClass: return "no such class";
    case wavread::kErrStreamNotSet: return "no stream to read";
    case wavread::kErrEndOfStream: return "unexpected end of the data";
    case wavread::kStatusContinue: return "more data to come";
    case wavread::kErrBadWaveFile: return "not a usable WAV file";
    case wavread::kErrNoSoundReceptor: return "the source offers no sound receptor";
    case standin::kErrFileAccess: return "cannot open or read the file";
    case standin::kInjectedFailure: return "failure injected by the stand-in host";
    default: return "unknown status";
  }
}

// These names end up in JSON that scripts read, so changing one can break a script even where the
// phrase for people may be reworded freely.
const char* statusName(Status status) {
  switch (status) {
    case wavread::kStatusOk: return "ok";
    case wavread::kErrNotSupported: return "notSupported";
    case wavread::kErrOutOfMemory: return "outOfMemory";
    case wavread::kErrStillInUse: return "stillInUse";
    case wavread::kErrNoSuchInterface: return "noSuchInterface";
    case wavread::kErrNoSuchClass: return "noSuchClass";
    case wavread::kErrStreamNotSet: return "streamNotSet";
    case wavread::kErrEndOfStream: return "endOfStream";
    case wavread::kStatusContinue: return "continue";
    case wavread::kErrBadWaveFile: return "badWaveFile";
    case wavread::kErrNoSoundReceptor: return "noSoundReceptor";
    case standin::kErrFileAccess: return "fileAccess";
    case standin::kInjectedFailure: return "injectedFailure";
    default: return "unknown";
  }
}

std::string statusHex(Status status) {
  char text[16];
  // The cast gives %X the unsigned value it expects; "0x", eight digits and the terminator take 11
  // of the 16 bytes.
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
  return text;
}

std::string statusMessage(Status status) {
  return std::string(statusWords(status)) + " (" + statusHex(status) + ")";
}

}  // namespace wavhost
