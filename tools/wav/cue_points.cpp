// Cue points: 24 bytes each after the count (id, position, chunk id, chunk start,
// block start, sample offset); labels by the point's id.
#include "tools/wav/cue_points.h"

#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

// Reads the cue points out of a RIFF walk and joins them by id with the texts of the LIST adtl
// entries. cuePoints takes the points from the first cue chunk, in file order, then goes through
// the entries to fill in labels, notes and regions. cueWarnings takes that result and reports
// points past the end of the sound and entries whose id matches no point.
constexpr std::size_t kPointBytes = 24;

}  // namespace

std::vector<CuePoint> cuePoints(const RiffWalk& walk) {
  std::vector<CuePoint> points;
  const RiffChunk* cue = nullptr;
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("cue ") && cue == nullptr) cue = &chunk;
  if (cue == nullptr || cue->body.size() < 4) return points;
  // Follows the chunk's own byte order and checks no bounds; the callers make sure that four bytes
  // are there.
  const auto u32 = [&](std::size_t at) { return cue->bigEndian ? be32(cue->body.data() + at) : le32(cue->body.data() + at); };
  const std::uint32_t count = u32(0);
  // The count comes from the file, so the body's size bounds the loop too: a count of 1000 in a
  // 60-byte body gives two points, since 4 + 2 * 24 = 52 fits and 4 + 3 * 24 = 76 does not.
  for (std::size_t i = 0; i < count && 4 + (i + 1) * kPointBytes <= cue->body.size(); ++i) {
    CuePoint point;
    point.id = u32(4 + i * kPointBytes);
    point.frame = u32(4 + i * kPointBytes + 20);
    points.push_back(point);
  }
  // A labl names the point before an ltxt's text does, wherever the two stand.
  std::vector<bool> labelled(points.size(), false);
  for (const RiffChunk& chunk : walk.chunks)
    for (const RiffChunk& entry : chunk.entries) {
      if (!entry.cuePoint) continue;
      // Goes on after a match, so points that share an id each get the text.
      for (std::size_t i = 0; i < points.size(); ++i) {
        CuePoint& point = points[i];
        if (point.id != *entry.cuePoint) continue;
        // Length and purpose end at byte 12. This stands before the test for empty text, so an
        // ltxt without text still marks a region.
        if (entry.is("ltxt") && !point.hasRegion && entry.body.size() >= 12) {
          const auto field = [&](std::size_t at) {
            return entry.bigEndian ? be32(entry.body.data() + at) : le32(entry.body.data() + at);
          };
          point.hasRegion = true;
          point.length = field(4);
          point.purpose.assign(reinterpret_cast<const char*>(entry.body.data() + 8), 4);
          point.text = entry.text;
        }
        if (entry.text.empty()) continue;
        if (entry.is("note")) {
          if (point.note.empty()) point.note = entry.text;
        } else if (entry.is("labl") && !labelled[i]) {
          point.label = entry.text;
          labelled[i] = true;
        } else if (point.label.empty()) {
          point.label = entry.text;
        }
      }
    }
  return points;
}

std::vector<std::string> cueWarnings(const RiffWalk& walk, const std::vector<CuePoint>& points,
                                     std::optional<std::uint64_t> frames) {
  std::vector<std::string> warnings;
  // A point at exactly the frame count, the end of the sound, gives no warning.
  if (frames)
    for (const CuePoint& point : points)
      if (point.frame > *frames)
        warnings.push_back("cue point " + std::to_string(point.id) + " marks frame " + std::to_string(point.frame) +
                           ", past the " + std::to_string(*frames) + " frames the file holds");
  for (const RiffChunk& chunk : walk.chunks)
    for (const RiffChunk& entry : chunk.entries) {
      if (!entry.cuePoint) continue;
      bool held = false;
      for (const CuePoint& point : points) held = held || point.id == *entry.cuePoint;
      if (!held)
        warnings.push_back("the LIST adtl " + printableId(entry.id) + " at offset " + std::to_string(entry.offset) +
                           " is for cue point " + std::to_string(*entry.cuePoint) +
                           ", which the cue chunk does not hold");
    }
  return warnings;
}

}  // namespace wavhost
