// Counts in words for people.
#include "tools/report/count_words.h"

namespace wavhost {

std::string plural(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace wavhost
