// Durations for a person ("1:02:03.456"), and figures with a fixed number of decimals.
#pragma once

#include <string>

namespace wavhost {

// Seconds as h:mm:ss.mmm, rounded to the millisecond.
std::string clockDuration(double seconds);

// Seconds with three decimals: "1.000".
std::string secondsText(double seconds);

// Appends `value` with `decimals` decimals, byte for byte as printf's "%.*f" writes
// it in the C locale.
void appendFixed(std::string& text, double value, int decimals);

}  // namespace wavhost
