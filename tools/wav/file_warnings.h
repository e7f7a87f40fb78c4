// What the file itself says of its sound's length, and what info warns about: where
// the module's description and the file disagree, or where the description cannot
// tell the sound's length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/records.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// The sample data bytes the file holds for the data chunk the module takes.
std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict);

// The sound's length as the file holds it, for info's headline.
struct SoundLength {
  std::uint64_t declaredBytes = 0;  // the data chunk's size as the file declares it
  std::uint64_t presentBytes = 0;   // the bytes of it the file holds
  // The frames in the bytes present: decoded from the blocks for a block codec (the
  // fact chunk's count where it is sound), else by channels x bits per sample.
  std::uint64_t frames = 0;
  bool known = false;  // whether anything tells the frames (not so for 0 bits outside a block codec)
  std::optional<std::uint64_t> decodedFrames;  // a block codec's blocks present, decoded
  std::optional<std::uint32_t> factFrames;     // the first fact chunk's count
  bool fromFact = false;                       // `frames` is the fact chunk's count
};

SoundLength soundLength(const RiffWalk& walk, const ScanVerdict& verdict, const wavread::SoundDescription& sound);

// The warnings for a file the module accepted, given its description: a data size
// that runs past the end of the file (quoted as the file declares it), 0 bits per
// sample, a block codec whose frame count from the bits per sample is not the count
// its blocks decode to.
std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription& sound);

}  // namespace wavhost
