// Where the module's reading of a file differs from libsndfile's and from the file's
// own layout, one disagreement per aspect.
#pragma once

#include <string>
#include <vector>

#include "corpus/observation.h"

namespace corpus {

enum class Aspect {
  Acceptance,      // the module takes a file exactly when libsndfile does
  SampleRate,      // against libsndfile
  Channels,        // against libsndfile
  Frames,          // frameCount against libsndfile's frames
  Encoding,        // the null encoding id offered exactly for integer PCM
  StoredBytes,     // pushed sample data against the bytes sf_read_raw returns
  FormatFields,    // the description against the format chunk
  Extension,       // formatExtension against the format chunk's extension bytes
  DataPlacement,   // data offset, length, start and end against the data chunk
  DataBytes,       // pushed sample data against the data chunk's bytes
  WholeFileBytes,  // pushed whole-file bytes against the file up to the end of the data
  ViewBytes,       // the stream view's bytes against the data chunk's bytes
  Delivery,        // every road takes or refuses the file alike and comes to its end
  Resources,       // nothing of the host is still held once the reading is released
};

const char* aspectName(Aspect aspect);

struct Disagreement {
  Aspect aspect;
  std::string module;     // what the module says
  std::string reference;  // what libsndfile or the file itself says
};

std::vector<Disagreement> findDisagreements(const Observation& observation);

}  // namespace corpus
