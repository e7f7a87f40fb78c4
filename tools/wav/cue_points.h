// The cue points a file marks in its sound (the cue chunk) with the labels and notes
// a LIST adtl chunk gives them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/report/file_text.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

struct CuePoint {
  std::uint32_t id = 0;
  std::uint32_t frame = 0;  // the sample offset: the frame in the data chunk it marks
  FileText label;           // the first labl or ltxt text that names the point
  FileText note;
};

// The points of the first cue chunk in its order, each with the first label and
// note the LIST adtl chunks give its id.
std::vector<CuePoint> cuePoints(const RiffWalk& walk);

}  // namespace wavhost
