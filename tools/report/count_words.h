// A count with its noun, singular for one: "1 byte", "2 bytes", "0 frames".
#pragma once

#include <cstdint>
#include <string>

namespace wavhost {

// `noun` is the singular of a noun whose plural adds an s (byte, frame, channel).
std::string plural(std::uint64_t count, const char* noun);

}  // namespace wavhost
