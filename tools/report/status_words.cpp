// Words for every status code the module and the host's streams answer
// (common/status_names.h).
#include "tools/report/status_words.h"

#include "common/status_names.h"

namespace wavhost {

const char* statusWords(Status status) {
  const char* words = common::statusWords(status);
  return words != nullptr ? words : "unknown status";
}

const char* statusName(Status status) {
  const char* name = common::statusName(status);
  return name != nullptr ? name : "unknown";
}

std::string statusHex(Status status) { return common::statusHex(status); }

std::string statusMessage(Status status) {
  return std::string(statusWords(status)) + " (" + statusHex(status) + ")";
}

}  // namespace wavhost
