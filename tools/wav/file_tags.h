// The tags a file carries about its sound: the texts of a LIST INFO chunk and the
// fields of a broadcast extension (bext) chunk, named for a person and for JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/file_text.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

struct FileTag {
  std::string key;    // the JSON name: "title", "artist", ..., or the INFO id for one unknown here
  std::string label;  // for the text: "title", "originator reference", ...
  FileText value;
  std::optional<std::uint64_t> number;  // a tag that is a number (bext's time reference): JSON gives it as one
};

// The INFO texts in the order the file holds them (empty ones, and a key met before,
// left out), then the
// bext fields that are not empty: description, originator, originator reference,
// date, time, and the time reference (in samples since midnight).
std::vector<FileTag> fileTags(const RiffWalk& walk);

// The bext chunk's coding history: the lines after its fixed fields that tell how the
// sound was made, one step a line ("A=PCM,F=48000,W=24,M=stereo,T=..."), without
// their line ends; none when there is no history.
std::vector<FileText> codingHistory(const RiffWalk& walk);

}  // namespace wavhost
