// Formatting durations.
#include "tools/report/duration_text.h"

#include <cmath>
#include <cstdio>

namespace wavhost {

// Turns seconds into text, as a clock time split by division and remainder or as a plain decimal
// number.
std::string clockDuration(double seconds) {
  // Rounding comes before the split, so 59.9996 becomes 60000 ms and prints as 0:01:00.000.
  const auto millis = static_cast<unsigned long long>(std::llround(seconds * 1000.0));
  char text[48];
  std::snprintf(text, sizeof(text), "%llu:%02llu:%02llu.%03llu", millis / 3600000, millis / 60000 % 60,
                millis / 1000 % 60, millis % 1000);
  return text;
}

std::string secondsText(double seconds) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.3f", seconds);
  return text;
}

}  // namespace wavhost
