// Durations for a person: "1:02:03.456".
#pragma once

#include <string>

namespace wavhost {

// Seconds as h:mm:ss.mmm, rounded to the millisecond.
std::string clockDuration(double seconds);

// Seconds with three decimals: "1.000".
std::string secondsText(double seconds);

}  // namespace wavhost
