// Cue points: 24 bytes each after the count (id, position, chunk id, chunk start,
// block start, sample offset); labels by the point's id.
#include "tools/wav/cue_points.h"

#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

constexpr std::size_t kPointBytes = 24;

}  // namespace

std::vector<CuePoint> cuePoints(const RiffWalk& walk) {
  std::vector<CuePoint> points;
  const RiffChunk* cue = nullptr;
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("cue ") && cue == nullptr) cue = &chunk;
  if (cue == nullptr || cue->body.size() < 4) return points;
  const auto u32 = [&](std::size_t at) { return cue->bigEndian ? be32(cue->body.data() + at) : le32(cue->body.data() + at); };
  const std::uint32_t count = u32(0);
  for (std::size_t i = 0; i < count && 4 + (i + 1) * kPointBytes <= cue->body.size(); ++i) {
    CuePoint point;
    point.id = u32(4 + i * kPointBytes);
    point.frame = u32(4 + i * kPointBytes + 20);
    points.push_back(point);
  }
  for (const RiffChunk& chunk : walk.chunks)
    for (const RiffChunk& entry : chunk.entries) {
      if (!entry.cuePoint || entry.text.empty()) continue;
      for (CuePoint& point : points) {
        if (point.id != *entry.cuePoint) continue;
        if (entry.is("note")) {
          if (point.note.empty()) point.note = entry.text;
        } else if (point.label.empty()) {
          point.label = entry.text;
        }
      }
    }
  return points;
}

}  // namespace wavhost
