// smpl, inst and acid decoded field by field in the file's byte order; iXML and axml
// as text.
#include "tools/wav/instrument_chunks.h"

#include <cstring>

#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

// Turns chunk bodies kept by a RIFF walk into plain values. Each decoder asks firstChunk for its
// chunk with a minimum kept length, and that check is what lets it read fixed offsets afterwards,
// since Fields tests no bounds itself. An absent or too short chunk gives an empty optional. No
// state is shared between calls.
constexpr std::size_t kSamplerFixed = 36;
constexpr std::size_t kLoopBytes = 24;
constexpr std::size_t kInstrumentBytes = 7;
constexpr std::size_t kAcidBytes = 24;

// The first chunk with this id decides: if its kept body is shorter than `least`, the result is
// null even when a later one would be long enough. The pointer leads into walk.chunks.
const RiffChunk* firstChunk(const RiffWalk& walk, const char* id, std::size_t least) {
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is(id)) return chunk.body.size() >= least ? &chunk : nullptr;
  return nullptr;
}

struct Fields {
  const RiffChunk& chunk;
  std::uint32_t u32(std::size_t at) const { return chunk.bigEndian ? be32(chunk.body.data() + at) : le32(chunk.body.data() + at); }
  std::uint16_t u16(std::size_t at) const { return chunk.bigEndian ? be16(chunk.body.data() + at) : le16(chunk.body.data() + at); }
};

}  // namespace

std::vector<std::string> Acid::flagNames() const {
  static const char* const names[] = {"one-shot", "root note set", "stretch", "disk-based", "high octave"};
  std::vector<std::string> set;
  // Flags of 5 (bits 0 and 2) give "one-shot" and "stretch"; bits above the table are ignored.
  for (std::size_t bit = 0; bit < std::size(names); ++bit)
    if ((flags >> bit) & 1u) set.emplace_back(names[bit]);
  return set;
}

std::optional<Sampler> samplerOf(const RiffWalk& walk) {
  const RiffChunk* chunk = firstChunk(walk, "smpl", kSamplerFixed);
  if (chunk == nullptr) return std::nullopt;
  const Fields f{*chunk};
  Sampler sampler;
  sampler.samplePeriod = f.u32(8);
  sampler.unityNote = f.u32(12);
  sampler.pitchFraction = f.u32(16);
  sampler.declaredLoops = f.u32(28);
  // The declared count comes from the file, so the kept bytes bound the loop too: with 3 declared
  // and a body of 84 bytes, 36 + 2 × 24 = 84 fits, 108 does not, and two loops are returned.
  for (std::size_t i = 0; i < sampler.declaredLoops && kSamplerFixed + (i + 1) * kLoopBytes <= chunk->body.size(); ++i) {
    const std::size_t at = kSamplerFixed + i * kLoopBytes;
    sampler.loops.push_back({f.u32(at), f.u32(at + 4), f.u32(at + 8), f.u32(at + 12), f.u32(at + 16), f.u32(at + 20)});
  }
  return sampler;
}

std::optional<Instrument> instrumentOf(const RiffWalk& walk) {
  const RiffChunk* chunk = firstChunk(walk, "inst", kInstrumentBytes);
  if (chunk == nullptr) return std::nullopt;
  const std::uint8_t* b = chunk->body.data();
  return Instrument{b[0], static_cast<std::int8_t>(b[1]), static_cast<std::int8_t>(b[2]), b[3], b[4], b[5], b[6]};
}

std::optional<Acid> acidOf(const RiffWalk& walk) {
  const RiffChunk* chunk = firstChunk(walk, "acid", kAcidBytes);
  if (chunk == nullptr) return std::nullopt;
  const Fields f{*chunk};
  Acid acid;
  acid.flags = f.u32(0);
  acid.rootNote = f.u16(4);
  acid.beats = f.u32(12);
  acid.meterDenominator = f.u16(16);
  acid.meterNumerator = f.u16(18);
  const std::uint32_t tempoBits = f.u32(20);
  // Copies the bits unchanged into the float, after u32 has put the bytes in order; a cast would
  // convert the integer's value instead.
  std::memcpy(&acid.tempo, &tempoBits, sizeof(acid.tempo));
  return acid;
}

std::optional<XmlText> xmlOf(const RiffWalk& walk, const char* id) {
  const RiffChunk* chunk = firstChunk(walk, id, 1);
  if (chunk == nullptr) return std::nullopt;
  std::size_t end = 0;  // the text ends at its first zero byte (some writers pad with zeros)
  while (end < chunk->body.size() && chunk->body[end] != 0) ++end;
  const std::string_view text(reinterpret_cast<const char*>(chunk->body.data()), end);
  std::size_t from = 0;  // the first line that is not blank
  std::string_view line;
  while (from < text.size()) {
    std::size_t to = text.find_first_of("\r\n", from);
    if (to == std::string_view::npos) to = text.size();
    line = text.substr(from, to - from);
    if (line.find_first_not_of(" \t") != std::string_view::npos) break;
    // Cleared so that a text of blank lines alone leaves `line` empty and yields nothing below.
    line = {};
    from = to + 1;
  }
  if (line.empty()) return std::nullopt;
  line.remove_prefix(line.find_first_not_of(" \t"));  // the first line as a person reads it, without its indent
  XmlText xml;
  xml.whole = FileText::fromBytes(text);
  xml.firstLine = FileText::fromBytes(line);
  xml.declaredBytes = chunk->bodySize();
  // Set only if the file holds more than was kept: with 100 bytes declared and 40 kept, true when
  // 100 are present, false when the file itself ends after 40.
  xml.cut = chunk->body.size() < chunk->bodySize() && chunk->present > chunk->body.size();
  return xml;
}

}  // namespace wavhost
