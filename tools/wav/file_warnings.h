// What info warns about: where the module's description and the file disagree, or
// where the description cannot tell the sound's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/records.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// The sample data bytes the file holds for the data chunk the module takes.
std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict);

// The warnings for a file the module accepted, given its description: a data size
// that runs past the end of the file, 0 bits per sample, a block codec whose frame
// count from the bits per sample is not the count its blocks decode to.
std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription& sound);

}  // namespace wavhost
