// What the file itself says of its sound's length, and what info warns about: where
// the module's description and the file disagree, where the format disagrees with
// itself, or where the description cannot tell the sound's length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/records.h"
#include "tools/wav/frames.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// The sound's length as the file holds it, for info's headline.
struct SoundLength {
  std::uint64_t declaredBytes = 0;  // the data chunk's size as the file declares it
  std::uint64_t presentBytes = 0;   // the bytes of it the file holds
  // The frames in the bytes present (fileFrames).
  std::uint64_t frames = 0;
  FramesFrom from = FramesFrom::Unknown;
  bool known = false;  // whether anything tells the frames
  std::optional<std::uint64_t> decodedFrames;  // a block codec's blocks present, decoded
  std::optional<std::uint32_t> factFrames;     // the first fact chunk's count
};

// The length of the sound in the format and data chunks of the verdict (nothing known
// where either is missing).
SoundLength soundLength(const RiffWalk& walk, const ScanVerdict& verdict);

// The warnings for a file, given the module's description where it read the file
// (null where it refused it): a data size that runs past the end of the file (quoted
// as the file declares it), a block align that disagrees with the format, and where
// the module described the file, 0 bits per sample and a block codec whose frame
// count from the bits per sample is not the count its blocks decode to.
std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription* module);

}  // namespace wavhost
