// INFO ids by name, and the bext chunk's fixed fields and coding history.
#include "tools/wav/file_tags.h"

#include <cstdint>
#include <utility>

#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

// Turns the metadata of a RIFF walk into tags, each with a key, a label and a text. fileTags goes
// through the INFO entries first, naming known ids by kInfoNames, then adds the fixed fields of
// the first bext chunk. codingHistory splits the text after those fields of the same chunk into
// lines. A bext body that is too short gives fewer fields or no history, not an error.
struct InfoName {
  const char* id;
  const char* key;
  const char* label;
};

// Two ids can share a key, as ITRK and IPRT do with "track"; the one that comes first in the file
// then wins, not the one listed first here.
const InfoName kInfoNames[] = {
    {"INAM", "title", "title"},          {"IART", "artist", "artist"},
    {"IPRD", "album", "album"},          {"ITRK", "track", "track"},
    {"IPRT", "track", "track"},          {"ICRD", "date", "date"},
    {"IGNR", "genre", "genre"},          {"ICMT", "comment", "comment"},
    {"ICOP", "copyright", "copyright"},  {"ISFT", "software", "software"},
    {"IENG", "engineer", "engineer"},    {"ITCH", "technician", "technician"},
    {"IKEY", "keywords", "keywords"},    {"ISBJ", "subject", "subject"},
    {"ISRC", "source", "source"},        {"ICMS", "commissioned", "commissioned by"},
    {"ILNG", "language", "language"},    {"IMED", "medium", "medium"},
};

// The coding history begins at this offset, so a body of 602 bytes or fewer has none.
constexpr std::size_t kBextFixedBytes = 602;

// The result points into the walk, so it must not outlive the walk or a change to its chunks.
const RiffChunk* firstBext(const RiffWalk& walk) {
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("bext")) return &chunk;
  return nullptr;
}

// A fixed-width text field: up to its first zero byte, as UTF-8 (or Windows-1252).
FileText fieldText(const std::vector<std::uint8_t>& body, std::size_t at, std::size_t width) {
  if (at >= body.size()) return {};
  // The scan stops at the body's end as well as the field's: in a 300-byte body, the 32-byte field
  // at 288 gives at most 12 bytes.
  std::size_t end = at;
  while (end < body.size() && end < at + width && body[end] != 0) ++end;
  std::string_view bytes(reinterpret_cast<const char*>(body.data() + at), end - at);
  // Trailing spaces pad some writers' fields.
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  return FileText::fromBytes(bytes);
}

void addBext(const RiffChunk& bext, std::vector<FileTag>& tags) {
  // The fields lie end to end, each offset being the one before plus its width: 256 + 32 = 288,
  // 288 + 32 = 320, 320 + 10 = 330, and 330 + 8 = 338, where the time reference starts.
  const struct {
    const char* key;
    const char* label;
    std::size_t at;
    std::size_t width;
  } fields[] = {
      {"description", "description", 0, 256},
      {"originator", "originator", 256, 32},
      {"originatorReference", "originator reference", 288, 32},
      {"originationDate", "origination date", 320, 10},
      {"originationTime", "origination time", 330, 8},
  };
  for (const auto& field : fields) {
    FileText value = fieldText(bext.body, field.at, field.width);
    if (!value.empty()) tags.push_back({field.key, field.label, std::move(value), std::nullopt});
  }
  // The reference takes eight bytes from 338, hence 346. Unlike the text fields it is added
  // whatever its value, so a zero reference still gives a tag.
  if (bext.body.size() >= 346) {
    const std::uint64_t reference = le64(bext.body.data() + 338);
    tags.push_back({"timeReference", "time reference", FileText::fromBytes(std::to_string(reference)), reference});
  }
}

}  // namespace

std::vector<FileTag> fileTags(const RiffWalk& walk) {
  std::vector<FileTag> tags;
  for (const RiffChunk& chunk : walk.chunks)
    for (const RiffChunk& entry : chunk.entries) {
      if (!entry.infoEntry || entry.text.empty()) continue;
      // An id that kInfoNames does not list keeps its printable form as both key and label.
      FileTag tag{printableId(entry.id), printableId(entry.id), entry.text, std::nullopt};
      for (const InfoName& name : kInfoNames)
        if (entry.id == name.id) {
          tag.key = name.key;
          tag.label = name.label;
        }
      // One value a key (a second ITRK or a repeated id keeps the first).
      bool taken = false;
      // Compares keys after the renaming, so an IPRT after an ITRK counts as taken. Entries with
      // empty text were skipped above and do not claim a key.
      for (const FileTag& other : tags) taken = taken || other.key == tag.key;
      if (!taken) tags.push_back(tag);
    }
  // These tags follow the INFO ones without the test for a taken key; their keys are different
  // from those in kInfoNames.
  if (const RiffChunk* bext = firstBext(walk)) addBext(*bext, tags);
  return tags;
}

std::vector<FileText> codingHistory(const RiffWalk& walk) {
  const RiffChunk* bext = firstBext(walk);
  std::vector<FileText> lines;
  if (bext == nullptr || bext->body.size() <= kBextFixedBytes) return lines;
  // The history runs to the first zero byte or, when there is none, to the end of the body.
  std::size_t end = kBextFixedBytes;
  while (end < bext->body.size() && bext->body[end] != 0) ++end;
  const std::string_view history(reinterpret_cast<const char*>(bext->body.data()) + kBextFixedBytes, end - kBextFixedBytes);
  // Each line ends in CR LF (or either alone); empty lines say nothing.
  std::size_t from = 0;
  while (from < history.size()) {
    // Breaking at either character makes CR LF yield an empty piece: in "A=PCM\r\nB" the first
    // line ends at 5, the next search starts at 6 and finds the LF there at once, and the empty
    // piece is dropped below.
    std::size_t to = history.find_first_of("\r\n", from);
    // A last line without an ending is kept; from then passes the size and the loop stops.
    if (to == std::string_view::npos) to = history.size();
    std::string_view line = history.substr(from, to - from);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(FileText::fromBytes(line));
    from = to + 1;
  }
  return lines;
}

}  // namespace wavhost
