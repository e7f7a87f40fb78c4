// The limits of the module's chunk scan that show from outside, as the reasons a file
// is refused: how much of the format chunk it decodes, the largest extension a
// description holds, the shortest format chunk, the rate above which a compressed
// format is refused. The module's scan applies them, and the tool's explanation of a
// refusal quotes them; they live here because host/ is the one folder that both the
// module and the tools may include.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace wavread {

// The format fields the scan decodes, up to and including the extension size.
inline constexpr std::uint32_t kFormatBufferSize = 18;
// The largest format extension a description holds; a larger one is not read.
inline constexpr std::uint32_t kLargestExtension = sizeof(SoundDescription::formatExtension);
// The shortest format chunk that holds the fields up to the block alignment; the bits
// per sample may be missing (they are then 0).
inline constexpr std::uint32_t kShortestFormat = 14;
// Compressed formats (every format tag but 1) are refused above this rate.
inline constexpr std::uint32_t kCompressedRateLimit = 44100;

}  // namespace wavread
