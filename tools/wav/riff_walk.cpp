// The RIFF walk: chunk headers are read where they stand, bodies are passed by
// seeking, and only LIST chunks and the chunks info's fields read (the kept chunks of
// tools/wav/info_fields.h) are read. Offsets are 64-bit so that files past 4 GiB walk
// as well as small ones.
#if !defined(_WIN32)
#define _FILE_OFFSET_BITS 64  // offsets past 2 GiB on 32-bit Linux
#endif

#include "tools/wav/riff_walk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "tools/files/native_file.h"
#include "tools/wav/info_fields.h"
#include "tools/wav/little_endian.h"

namespace wavhost {
namespace {

constexpr std::uint32_t kLargestInfoText = 4096;
// A chunk that declares this size in an RF64 file has its size in the ds64 chunk.
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu;
// The head of a file, read at once when it is opened: the chunks of most files stand
// there, and `info` over many small files then costs one read a file instead of a
// seek and a read per chunk.
constexpr std::size_t kHeadBytes = 64 * 1024;

// A file read at byte offsets: an open file, or bytes in memory.
class FileBytes {
 public:
  // Takes the open file's size (as it was opened, when the file was opened here:
  // no second look) and reads its head; on failure returns the reason.
  std::string open(const ReadOnlyFile& file) {
    const Expected<FileFacts> facts = file.openedFacts() ? Expected<FileFacts>(*file.openedFacts()) : file.facts();
    if (!facts) return facts.failure().words;
    if (facts->kind != FileKind::Regular) return "not a regular file";
    file_ = &file;
    size_ = facts->size;
    // Read into a buffer left unfilled and kept at the size that came: a vector of the
    // file's size would be zero-filled first for nothing.
    const std::size_t wanted = static_cast<std::size_t>(size_ < kHeadBytes ? size_ : kHeadBytes);
    const std::unique_ptr<std::uint8_t[]> read = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
    const std::size_t got = file.readAt(0, read.get(), wanted);
    head_.assign(read.get(), read.get() + got);
    bytes_ = head_.data();
    held_ = head_.size();
    return {};
  }

  // The head read at open; the whole file when it is no larger.
  std::vector<std::uint8_t> takeWholeFile() { return head_.size() == size_ ? std::move(head_) : std::vector<std::uint8_t>(); }

  void hold(const std::uint8_t* bytes, std::size_t held, std::uint64_t size) {
    bytes_ = bytes;
    held_ = held < size ? held : size;
    size_ = size;
  }

  std::uint64_t size() const { return size_; }

  // Reads up to `count` bytes at `offset`; returns how many came.
  std::size_t read(std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset >= size_ || count == 0) return 0;
    if (offset + count <= held_) {
      std::memcpy(buffer, bytes_ + offset, count);
      return count;
    }
    if (file_ == nullptr) {
      // In memory: what is held, then zeros up to the size.
      const std::uint64_t left = size_ - offset;
      const std::size_t got = static_cast<std::size_t>(left < count ? left : count);
      const std::size_t copied = static_cast<std::size_t>(held_ > offset ? (held_ - offset < got ? held_ - offset : got) : 0);
      if (copied != 0) std::memcpy(buffer, bytes_ + offset, copied);
      std::memset(static_cast<std::uint8_t*>(buffer) + copied, 0, got - copied);
      return got;
    }
    return file_->readAt(offset, buffer, count);
  }

  std::vector<std::uint8_t> readBytes(std::uint64_t offset, std::uint64_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    bytes.resize(read(offset, bytes.data(), bytes.size()));
    return bytes;
  }

 private:
  const ReadOnlyFile* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> head_;
  const std::uint8_t* bytes_ = nullptr;  // the first held_ bytes
  std::uint64_t held_ = 0;
};

std::uint32_t sizeField(const std::uint8_t* bytes, bool bigEndian) { return bigEndian ? be32(bytes) : le32(bytes); }

// The sizes an RF64 file's ds64 chunk gives: the RIFF chunk's, the data chunk's, and
// those of the other chunks its table names.
struct Ds64Sizes {
  std::uint64_t riff = 0;
  std::uint64_t data = 0;
  std::vector<std::pair<std::string, std::uint64_t>> table;
};

std::optional<Ds64Sizes> readDs64(FileBytes& file, const RiffChunk& chunk) {
  if (chunk.present < 28) return std::nullopt;
  const std::vector<std::uint8_t> body = file.readBytes(chunk.bodyOffset(), chunk.present < 28 + 12 * 64 ? chunk.present : 28 + 12 * 64);
  Ds64Sizes sizes;
  sizes.riff = le64(body.data());
  sizes.data = le64(body.data() + 8);
  const std::uint32_t entries = le32(body.data() + 24);
  for (std::uint64_t i = 0, at = 28; i < entries && at + 12 <= body.size(); ++i, at += 12)
    sizes.table.emplace_back(std::string(reinterpret_cast<const char*>(body.data() + at), 4), le64(body.data() + at + 4));
  return sizes;
}

std::uint64_t presentOf(std::uint64_t body, std::uint64_t size, std::uint64_t fileSize) {
  if (body >= fileSize) return 0;
  const std::uint64_t left = fileSize - body;
  return left < size ? left : size;
}

// An INFO text or a label: the bytes from `from` up to the first zero.
FileText textOf(const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
  if (from >= bytes.size()) return {};
  std::size_t end = from;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  return FileText::fromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, end - from));
}

// The sub-chunks of a LIST chunk, laid out as RIFF lays out chunks: each padded to an
// even size.
std::vector<RiffChunk> listEntries(FileBytes& file, const RiffChunk& list, RiffWalk& walk, std::size_t& budget) {
  std::vector<RiffChunk> entries;
  const std::uint64_t end = list.bodyOffset() + list.present;
  std::uint64_t at = list.bodyOffset() + 4;
  while (at + 8 <= end) {
    if (budget == 0) {
      walk.entryLimitReached = true;
      break;
    }
    --budget;
    std::uint8_t header[8];
    if (file.read(at, header, 8) != 8) break;
    RiffChunk entry;
    entry.id.assign(reinterpret_cast<const char*>(header), 4);
    entry.offset = at;
    entry.size = sizeField(header + 4, list.bigEndian);
    entry.bigEndian = list.bigEndian;
    entry.depth = list.depth + 1;
    entry.present = presentOf(entry.bodyOffset(), entry.size, end);
    const std::uint64_t shown = entry.present < kLargestInfoText ? entry.present : kLargestInfoText;
    if (list.form == "INFO") {
      entry.infoEntry = true;
      entry.text = textOf(file.readBytes(entry.bodyOffset(), shown));
    }
    // A label or note: the cue point's id, then its text; a labelled text (ltxt)
    // holds 16 bytes of figures before its text.
    if (list.form == "adtl" && (entry.is("labl") || entry.is("note") || entry.is("ltxt")) && entry.present >= 4) {
      const std::vector<std::uint8_t> body = file.readBytes(entry.bodyOffset(), shown);
      entry.cuePoint = list.bigEndian ? be32(body.data()) : le32(body.data());
      entry.text = textOf(body, entry.is("ltxt") ? 20 : 4);
      // A labelled text's figures (its length in frames, its purpose) for its cue point.
      if (entry.is("ltxt")) entry.body.assign(body.begin(), body.begin() + (body.size() < 20 ? body.size() : 20));
    }
    if ((entry.size & 1) != 0) entry.pad = entry.declaredEnd() < end ? PadByte::Present : PadByte::AtEnd;
    entries.push_back(entry);
    at = entry.declaredEnd() + (entry.size & 1);
  }
  return entries;
}

void walkBytes(FileBytes& file, RiffWalk& walk) {
  walk.fileSize = file.size();
  std::size_t entryBudget = kMostListEntries;
  std::uint8_t head[4];
  walk.head.assign(reinterpret_cast<const char*>(head), file.read(0, head, 4));
  walk.form = riffFormOf(walk.head);
  const bool bigEndian = walk.form == RiffForm::Rifx;
  std::optional<Ds64Sizes> ds64;
  walk.chunks.reserve(8);  // a plain file's RIFF, fmt and data, and a few more, without growing

  std::uint64_t at = 0;
  std::uint64_t riffEnd = 0;  // the declared end of the last RIFF chunk met
  RiffChunk* oddChunk = nullptr;
  while (at < walk.fileSize) {
    // A chunk of odd size is followed by a pad byte, which is zero: no chunk id
    // begins with a zero byte.
    if (oddChunk != nullptr) {
      std::uint8_t next = 1;
      file.read(at, &next, 1);
      oddChunk->pad = next == 0 ? PadByte::Present : PadByte::Missing;
      if (next == 0) ++at;
      oddChunk = nullptr;
      continue;
    }
    std::uint8_t header[8];
    if (walk.fileSize - at < 8) {
      walk.trailingBytes = walk.fileSize - at;
      break;
    }
    if (walk.chunks.size() == kMostChunks) {
      walk.chunkLimitReached = true;
      break;
    }
    file.read(at, header, 8);
    RiffChunk chunk;
    chunk.id.assign(reinterpret_cast<const char*>(header), 4);
    chunk.offset = at;
    chunk.size = sizeField(header + 4, bigEndian);
    chunk.bigEndian = bigEndian;
    chunk.depth = at < riffEnd ? 1 : 0;
    if (ds64 && chunk.size == kSizeInDs64) {
      if (chunk.is("data")) chunk.size64 = ds64->data;
      for (const auto& [id, size] : ds64->table)
        if (chunk.id == id) chunk.size64 = size;
    }
    chunk.present = presentOf(chunk.bodyOffset(), chunk.bodySize(), walk.fileSize);
    chunk.pastRiffEnd = chunk.depth == 1 && chunk.declaredEnd() > riffEnd;
    // The file's own header, in whichever of the three forms, holds the chunks after
    // its form type; so does any later RIFF chunk.
    if (chunk.is("RIFF") || (at == 0 && walk.form != RiffForm::None)) {
      // The walk goes on inside the RIFF chunk, right after its form type.
      std::uint8_t form[4];
      const std::size_t got = file.read(chunk.bodyOffset(), form, 4);
      chunk.form.assign(reinterpret_cast<const char*>(form), got);
      riffEnd = chunk.declaredEnd();
      walk.chunks.push_back(chunk);
      if (got < 4) break;
      at = chunk.bodyOffset() + 4;
      continue;
    }
    // The bodies info's fields read, as far as the table of kept chunks says.
    if (const std::uint32_t kept = keptBytes(chunk.id); kept != 0)
      chunk.body = file.readBytes(chunk.bodyOffset(), chunk.present < kept ? chunk.present : kept);
    // An RF64 file's ds64 chunk, first inside the header, gives the 64-bit sizes.
    if (walk.form == RiffForm::Rf64 && chunk.is("ds64") && !ds64 && walk.chunks.size() == 1) {
      ds64 = readDs64(file, chunk);
      if (ds64 && walk.chunks[0].size == kSizeInDs64) {
        walk.chunks[0].size64 = ds64->riff;
        walk.chunks[0].present = presentOf(walk.chunks[0].bodyOffset(), ds64->riff, walk.fileSize);
        riffEnd = walk.chunks[0].declaredEnd();
      }
    }
    if (chunk.is("LIST") && chunk.present >= 4) {
      std::uint8_t form[4];
      file.read(chunk.bodyOffset(), form, 4);
      chunk.form.assign(reinterpret_cast<const char*>(form), 4);
      chunk.entries = listEntries(file, chunk, walk, entryBudget);
    }
    walk.chunks.push_back(chunk);
    // Beyond such a chunk there is no next header to read.
    // (RF64 sizes reach past it: such a file is walked on in 64 bits.)
    if (chunk.pastEnd() || (walk.form != RiffForm::Rf64 && chunk.pastLastPosition())) break;
    at = chunk.declaredEnd();
    if ((chunk.bodySize() & 1) != 0) {
      if (at == walk.fileSize)
        walk.chunks.back().pad = PadByte::AtEnd;
      else
        oddChunk = &walk.chunks.back();
    }
  }
}

}  // namespace

RiffWalk walkRiff(const ReadOnlyFile& opened, const std::string& path) {
  RiffWalk walk;
  walk.path = path;
  FileBytes file;
  walk.openError = file.open(opened);
  if (walk.opened()) {
    walkBytes(file, walk);
    walk.wholeFile = file.takeWholeFile();
  }
  return walk;
}

RiffWalk walkRiff(const std::string& path) {
  ReadOnlyFile file;
  if (const Outcome opened = file.open(path); !opened) {
    RiffWalk walk;
    walk.path = path;
    walk.openError = opened.failure().words;
    return walk;
  }
  return walkRiff(file, path);
}

RiffWalk walkRiffBytes(const std::uint8_t* bytes, std::size_t held, std::uint64_t size, const std::string& path) {
  RiffWalk walk;
  walk.path = path;
  FileBytes file;
  file.hold(bytes, held, size);
  walkBytes(file, walk);
  return walk;
}

std::string walkLimitWords(const RiffWalk& walk) {
  if (walk.chunkLimitReached)
    return "wavhost's own walk stopped after " + std::to_string(kMostChunks) +
           " chunks; what it tells of the file covers only those";
  if (walk.entryLimitReached)
    return "wavhost's own walk kept only the first " + std::to_string(kMostListEntries) + " LIST entries";
  return std::string();
}

const char* riffFormName(RiffForm form) {
  switch (form) {
    case RiffForm::Riff: return "RIFF";
    case RiffForm::Rifx: return "RIFX";
    case RiffForm::Rf64: return "RF64";
    default: return "none";
  }
}

const char* riffFormWords(RiffForm form) {
  switch (form) {
    case RiffForm::Rifx: return "RIFX, big-endian";
    case RiffForm::Rf64: return "RF64, 64-bit sizes";
    default: return "RIFF";
  }
}

RiffForm riffFormOf(const std::string& head) {
  if (head == "RIFF") return RiffForm::Riff;
  if (head == "RIFX") return RiffForm::Rifx;
  if (head == "RF64" || head == "BW64") return RiffForm::Rf64;
  return RiffForm::None;
}

FormatFields decodeFormat(const RiffChunk& chunk) {
  const auto u16 = [&](const std::uint8_t* bytes) { return chunk.bigEndian ? be16(bytes) : le16(bytes); };
  const auto u32 = [&](const std::uint8_t* bytes) { return chunk.bigEndian ? be32(bytes) : le32(bytes); };
  FormatFields format;
  std::uint8_t fields[18] = {};
  const std::size_t known = chunk.body.size() < 18 ? chunk.body.size() : 18;
  // An empty body has no data pointer to copy from.
  if (known != 0) std::memcpy(fields, chunk.body.data(), known);
  format.tag = u16(fields);
  format.channels = u16(fields + 2);
  format.sampleRate = u32(fields + 4);
  format.bytesPerSecond = u32(fields + 8);
  format.blockAlign = u16(fields + 12);
  format.bitsPerSample = u16(fields + 14);
  format.hasBits = chunk.size >= 16 && chunk.body.size() >= 16;
  if (chunk.size >= 18 && chunk.body.size() >= 18) {
    format.extensionSize = u16(fields + 16);
    format.extension.assign(chunk.body.begin() + 18, chunk.body.end());
  }
  if (format.tag == 0xFFFE && format.extension.size() >= 22) {
    const std::uint8_t* extra = format.extension.data();
    format.extensible = true;
    format.validBits = u16(extra);
    format.channelMask = u32(extra + 2);
    format.subFormat.data1 = u32(extra + 6);
    format.subFormat.data2 = u16(extra + 10);
    format.subFormat.data3 = u16(extra + 12);
    std::memcpy(format.subFormat.data4, extra + 14, 8);
  }
  return format;
}

std::string printableId(const std::string& id) {
  std::string text;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

std::optional<std::uint32_t> factFrames(const RiffChunk& chunk) {
  if (chunk.body.size() < 4) return std::nullopt;
  return chunk.bigEndian ? be32(chunk.body.data()) : le32(chunk.body.data());
}

}  // namespace wavhost
