// The cue points a file marks in its sound (the cue chunk) with the labels and notes
// a LIST adtl chunk gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/file_text.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

struct CuePoint {
  std::uint32_t id = 0;
  std::uint32_t frame = 0;  // the sample offset: the frame in the data chunk it marks
  FileText label;           // the first labl text that names the point (else the ltxt text)
  FileText note;
  // The first labelled text (ltxt) of the point: a region of `length` frames from the
  // point, its purpose (four characters, such as "rgn "), and its text.
  bool hasRegion = false;
  std::uint32_t length = 0;
  std::string purpose;
  FileText text;
};

// The points of the first cue chunk in its order, each with the first label and
// note the LIST adtl chunks give its id.
std::vector<CuePoint> cuePoints(const RiffWalk& walk);

// The warnings about cue points: a point past the `frames` the file holds (where they
// are known), and a LIST adtl entry whose cue point the cue chunk does not hold.
std::vector<std::string> cueWarnings(const RiffWalk& walk, const std::vector<CuePoint>& points,
                                     std::optional<std::uint64_t> frames);

}  // namespace wavhost
