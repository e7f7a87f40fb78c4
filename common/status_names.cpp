// One row per status code of the module and of the host's streams: its name and its words.
#include "common/status_names.h"

#include <cstdio>

namespace common {
namespace {

struct StatusRow {
  wavread::Status status;
  const char* name;
  const char* words;
};

constexpr StatusRow kRows[] = {
    {wavread::kStatusOk, "ok", "success"},
    {wavread::kErrNotSupported, "notSupported", "operation not supported"},
    {wavread::kErrOutOfMemory, "outOfMemory", "out of memory"},
    {wavread::kErrStillInUse, "stillInUse", "still in use"},
    {wavread::kErrNoSuchInterface, "noSuchInterface", "no such interface"},
    {wavread::kErrNoSuchClass, "noSuchClass", "no such class"},
    {wavread::kErrStreamNotSet, "streamNotSet", "no stream to read"},
    {wavread::kErrEndOfStream, "endOfStream", "unexpected end of the data"},
    {wavread::kStatusContinue, "continue", "more data to come"},
    {wavread::kErrBadWaveFile, "badWaveFile", "not a usable WAV file"},
    {wavread::kErrNoSoundReceptor, "noSoundReceptor", "the source offers no sound receptor"},
    {wavread::kErrFileAccess, "fileAccess", "cannot open or read the file"},
};

const StatusRow* rowOf(wavread::Status status) {
  for (const StatusRow& row : kRows)
    if (row.status == status) return &row;
  return nullptr;
}

}  // namespace

const char* statusName(wavread::Status status) {
  const StatusRow* row = rowOf(status);
  return row != nullptr ? row->name : nullptr;
}

const char* statusWords(wavread::Status status) {
  const StatusRow* row = rowOf(status);
  return row != nullptr ? row->words : nullptr;
}

std::string statusHex(wavread::Status status) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace common
