// Writing the header fields in the RIFF byte order (little-endian) with each chunk
// padded to an even size, as players expect.
#include "tools/commands/wav_output.h"

#include <algorithm>
#include <string>

namespace wavhost {
namespace {

// Takes 64 bits so that size_t and uint64_t sizes pass unconverted, but writes the low 32 alone; a
// caller must have bounded the value first, as wavHeader and bodyOf do.
void put32(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Copies exactly four characters and not the terminator, so `id` must hold at least four: "fmt "
// needs its space.
void putId(std::vector<std::uint8_t>& bytes, const char* id) { bytes.insert(bytes.end(), id, id + 4); }

std::uint32_t get32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void set32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A chunk's whole body as the file holds it, up to a size a cut's header may carry.
constexpr std::uint64_t kLargestKeptChunk = 1024 * 1024;

// The size is tested before the buffer is allocated, so a huge size in a chunk's header costs no
// memory. A short read gives nothing at all, never a partly filled body.
std::optional<std::vector<std::uint8_t>> bodyOf(const RiffChunk& chunk, const ReadOnlyFile& file) {
  if (chunk.pastEnd() || chunk.bodySize() > kLargestKeptChunk) return std::nullopt;
  std::vector<std::uint8_t> body(static_cast<std::size_t>(chunk.bodySize()));
  if (file.readAt(chunk.bodyOffset(), body.data(), body.size()) != body.size()) return std::nullopt;
  return body;
}

// The size field holds the body's size without the pad byte, so a 5-byte body is written as size 5
// and takes 8 + 5 + 1 = 14 bytes.
void putChunk(std::vector<std::uint8_t>& out, const std::string& id, const std::vector<std::uint8_t>& body) {
  out.insert(out.end(), id.begin(), id.end());
  put32(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
  if ((body.size() & 1) != 0) out.push_back(0);
}

}  // namespace

Expected<std::vector<std::uint8_t>> wavHeader(const WavOutputFormat& format, std::uint64_t dataBytes) {
  const std::uint64_t formatSize = format.formatBody.size();
  const std::uint64_t chunks =
      8 + formatSize + (formatSize & 1) + (format.factFrames ? 12 : 0) + format.metadata.size() + 8;
  // The 4 is the "WAVE" id; the "RIFF" id and the size field itself are not counted. With a
  // 16-byte format body, no fact chunk, no metadata and 1001 data bytes: chunks = 8 + 16 + 8 = 32,
  // and riffSize = 4 + 32 + 1001 + 1 = 1038.
  const std::uint64_t riffSize = 4 + chunks + dataBytes + (dataBytes & 1);
  if (riffSize > 0xFFFFFFFFu)
    return failure("", "the range holds " + std::to_string(dataBytes) +
                           " bytes, more than a WAV file's 32-bit sizes can hold; write it raw");
  std::vector<std::uint8_t> bytes;
  putId(bytes, "RIFF");
  put32(bytes, riffSize);
  putId(bytes, "WAVE");
  putId(bytes, "fmt ");
  put32(bytes, formatSize);
  bytes.insert(bytes.end(), format.formatBody.begin(), format.formatBody.end());
  if ((formatSize & 1) != 0) bytes.push_back(0);
  if (format.factFrames) {
    putId(bytes, "fact");
    put32(bytes, 4);
    put32(bytes, *format.factFrames);
  }
  bytes.insert(bytes.end(), format.metadata.begin(), format.metadata.end());
  putId(bytes, "data");
  // The size as it is, odd or even: the pad byte counted in riffSize comes from wavTrailer and has
  // to follow the samples.
  put32(bytes, dataBytes);
  return bytes;
}

std::vector<std::uint8_t> wavTrailer(std::uint64_t dataBytes) {
  return (dataBytes & 1) != 0 ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> keptMetadata(const RiffWalk& walk, const ReadOnlyFile& file, std::uint64_t firstFrame,
                                       std::optional<std::uint64_t> endFrame) {
  std::vector<std::uint8_t> out;
  if (walk.form != RiffForm::Riff) return out;  // the module reads little-endian RIFF alone
  const RiffChunk* bext = nullptr;
  const RiffChunk* cue = nullptr;
  for (const RiffChunk& chunk : walk.chunks) {
    if (chunk.is("bext") && bext == nullptr) bext = &chunk;
    if (chunk.is("cue ") && cue == nullptr) cue = &chunk;
  }
  if (bext != nullptr)
    if (std::optional<std::vector<std::uint8_t>> body = bodyOf(*bext, file)) {
      // The time reference counts the samples since midnight to the first one: the cut's
      // first is `firstFrame` later.
      if (body->size() >= 346) {
        // The 64-bit count lies as two halves, low first, and is added to as one number so that a
        // carry reaches the high half: low 0xFFFFFFFF plus 1 frame gives low 0, high 1. Its last
        // byte is at 345, hence the 346 above; a shorter body is kept unchanged.
        std::uint64_t reference = std::uint64_t{get32(body->data() + 338)} | std::uint64_t{get32(body->data() + 342)} << 32;
        reference += firstFrame;
        set32(body->data() + 338, static_cast<std::uint32_t>(reference));
        set32(body->data() + 342, static_cast<std::uint32_t>(reference >> 32));
      }
      putChunk(out, "bext", *body);
    }
  std::vector<std::uint32_t> keptPoints;
  if (cue != nullptr)
    if (std::optional<std::vector<std::uint8_t>> body = bodyOf(*cue, file); body && body->size() >= 4) {
      // Four bytes held for the number of points, which is known only after the loop.
      std::vector<std::uint8_t> kept(4, 0);
      const std::uint32_t count = get32(body->data());
      // The count comes from the file, so the body's size bounds the loop too: a 60-byte body
      // claiming 10 points yields two, as the third would end at byte 76.
      for (std::size_t i = 0; i < count && 4 + (i + 1) * 24 <= body->size(); ++i) {
        std::uint8_t* point = body->data() + 4 + i * 24;
        const std::uint64_t frame = get32(point + 20);
        // For a cut of [1000, 2000), a point at 1000 moves to 0 and one at 1999 to 999, while one
        // at 2000 is dropped. The subtraction below relies on this test to stay above zero.
        if (frame < firstFrame || (endFrame && frame >= *endFrame)) continue;
        const auto moved = static_cast<std::uint32_t>(frame - firstFrame);
        set32(point + 4, moved);   // its place among the points, by its frame
        set32(point + 12, 0);      // the chunk and block starts: the one data chunk's first
        set32(point + 16, 0);
        set32(point + 20, moved);  // the frame it marks
        kept.insert(kept.end(), point, point + 24);
        // The point's id, left unchanged, by which the adtl entries below find their point.
        keptPoints.push_back(get32(point));
      }
      set32(kept.data(), static_cast<std::uint32_t>(keptPoints.size()));
      if (!keptPoints.empty()) putChunk(out, "cue ", kept);
    }
  // A second pass, since keptPoints must be complete first: an adtl list may stand before the cue
  // chunk in the file.
  for (const RiffChunk& chunk : walk.chunks) {
    if (!chunk.is("LIST") || chunk.depth != 1) continue;
    if (chunk.form == "INFO") {
      if (std::optional<std::vector<std::uint8_t>> body = bodyOf(chunk, file)) putChunk(out, "LIST", *body);
    } else if (chunk.form == "adtl" && !keptPoints.empty()) {
      // The labels, notes and labelled texts of the points kept.
      std::vector<std::uint8_t> list = {'a', 'd', 't', 'l'};
      for (const RiffChunk& entry : chunk.entries) {
        if (!entry.cuePoint || std::find(keptPoints.begin(), keptPoints.end(), *entry.cuePoint) == keptPoints.end())
          continue;
        if (std::optional<std::vector<std::uint8_t>> body = bodyOf(entry, file)) putChunk(list, entry.id, *body);
      }
      // Four bytes are the list type alone: no entry was kept, so no list is written.
      if (list.size() > 4) putChunk(out, "LIST", list);
    }
  }
  return out;
}

const char* otherFormatOf(const std::string& out) {
  static const struct {
    const char* extension;
    const char* format;
  } kOthers[] = {
      {"mp3", "MP3"},   {"mp2", "MPEG audio"}, {"flac", "FLAC"}, {"ogg", "Ogg"},      {"oga", "Ogg"},
      {"opus", "Opus"}, {"m4a", "MPEG-4 audio"}, {"mp4", "MPEG-4"}, {"aac", "AAC"},   {"aif", "AIFF"},
      {"aiff", "AIFF"}, {"aifc", "AIFF-C"},     {"caf", "Core Audio"}, {"wma", "Windows Media Audio"},
      {"ac3", "AC-3"},  {"au", "Sun audio"},    {"snd", "Sun audio"}, {"w64", "Wave64"}, {"wv", "WavPack"},
      {"ape", "Monkey's Audio"}, {"mka", "Matroska audio"}, {"amr", "AMR"},
  };
  const std::size_t slash = out.find_last_of("/\\");
  const std::size_t dot = out.rfind('.');
  // A dot before the last separator belongs to a folder's name: "takes.mp3/out" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = out.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& other : kOthers)
    if (extension == other.extension) return other.format;
  return nullptr;
}

}  // namespace wavhost
