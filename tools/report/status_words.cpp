// Words for every status code the module (common/status_names.h) and the stand-in
// host answer.
#include "tools/report/status_words.h"

#include "common/status_names.h"
#include "standin/byte_stream.h"

namespace wavhost {

const char* statusWords(Status status) {
  if (const char* words = common::statusWords(status)) return words;
  switch (status) {
    case standin::kErrFileAccess: return "cannot open or read the file";
    default: return "unknown status";
  }
}

const char* statusName(Status status) {
  if (const char* name = common::statusName(status)) return name;
  switch (status) {
    case standin::kErrFileAccess: return "fileAccess";
    default: return "unknown";
  }
}

std::string statusHex(Status status) { return common::statusHex(status); }

std::string statusMessage(Status status) {
  return std::string(statusWords(status)) + " (" + statusHex(status) + ")";
}

}  // namespace wavhost
