// The tool's own walk of a file's RIFF chunks, independent of the module: what the
// file holds, chunk by chunk, so that wavhost can show it and say why the module
// refuses a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/guid.h"
#include "tools/files/native_file.h"
#include "tools/report/file_text.h"

namespace wavhost {

// The last byte position that 32-bit stream positions reach.
inline constexpr std::uint64_t kLastPosition32 = 0xFFFFFFFFu;

// The walk keeps at most this many chunks, and this many LIST entries in all, so that
// its memory stays bounded whatever the file (a file of nothing but 8-byte chunks, or
// a sparse file of zeros, which reads as chunks of size 0).
inline constexpr std::size_t kMostChunks = 10000;
inline constexpr std::size_t kMostListEntries = 1000;

// Whether a chunk of odd size is followed by the pad byte RIFF asks for.
enum class PadByte : std::uint8_t {
  NotNeeded,  // even size
  Present,    // a zero byte follows, and the next chunk begins after it
  Missing,    // the next chunk begins right after the last byte
  AtEnd,      // the file ends right after the chunk
};

// The kind of file the first four bytes name.
enum class RiffForm : std::uint8_t {
  Riff,  // "RIFF": little-endian sizes
  Rifx,  // "RIFX": the same layout with big-endian sizes and fields
  Rf64,  // "RF64" or "BW64": 64-bit sizes in a ds64 chunk for the sizes of 0xFFFFFFFF
  None,  // anything else
};

struct RiffChunk {
  std::string id;              // the four bytes as they stand in the file
  std::uint64_t offset = 0;    // of the 8-byte header
  std::uint32_t size = 0;      // the declared body size, as the header holds it
  // In an RF64 file, the 64-bit size that the ds64 chunk gives a chunk declaring
  // 0xFFFFFFFF.
  std::optional<std::uint64_t> size64;
  bool bigEndian = false;      // the chunk stands in a RIFX file
  std::string form;            // RIFF and LIST: the form type (empty when the file ends first)
  int depth = 0;               // 1 inside a RIFF chunk, 2 inside a LIST in it
  PadByte pad = PadByte::NotNeeded;
  std::uint64_t present = 0;   // body bytes the file holds
  std::vector<std::uint8_t> body;  // a kept chunk's first bytes (tools/wav/info_fields.h)
  bool infoEntry = false;      // an entry of a LIST INFO chunk
  // An entry of a LIST adtl chunk that labels a cue point (labl, note, ltxt), with
  // the cue point's id.
  std::optional<std::uint32_t> cuePoint;
  FileText text;               // the text of an INFO entry or a cue point's label
  std::vector<RiffChunk> entries;  // a LIST chunk's sub-chunks
  // Inside a RIFF chunk, and runs past the end that RIFF chunk declares.
  bool pastRiffEnd = false;

  std::uint64_t bodyOffset() const { return offset + 8; }
  // The size that counts: the ds64 chunk's where it gives one, else the header's.
  std::uint64_t bodySize() const { return size64 ? *size64 : size; }
  // A size of up to 2^64 - 1 (from a ds64 chunk) ends no earlier than it begins.
  std::uint64_t declaredEnd() const {
    return bodySize() > UINT64_MAX - bodyOffset() ? UINT64_MAX : bodyOffset() + bodySize();
  }
  bool pastEnd() const { return present < bodySize(); }
  bool pastLastPosition() const { return declaredEnd() > kLastPosition32; }
  bool is(const char* fourBytes) const { return id == fourBytes; }
};

// The format chunk decoded: the fields every WAV file has, the extension size when
// the chunk is long enough for it, and for an extensible file its three extra fields.
struct FormatFields {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  bool hasBits = false;                       // the chunk reaches the bits field
  std::optional<std::uint16_t> extensionSize;
  std::vector<std::uint8_t> extension;        // the bytes after the extension size
  bool extensible = false;                    // tag 0xFFFE with its 22 bytes
  std::uint16_t validBits = 0;
  std::uint32_t channelMask = 0;
  wavread::Guid subFormat{};
};

struct RiffWalk {
  std::string path;
  std::string openError;        // why the file could not be read; empty when it could
  std::uint64_t fileSize = 0;
  std::string head;             // the file's first (up to) four bytes
  RiffForm form = RiffForm::None;  // what the head names
  // In the order the walk meets them. The walk goes on after a RIFF chunk's form
  // type with the chunks inside it, and after any other chunk at its declared end
  // (and its pad byte); it stops at the end of the file, at a chunk that runs past
  // it, or at one that runs past the last 32-bit position.
  std::vector<RiffChunk> chunks;
  std::uint64_t trailingBytes = 0;  // too few for a chunk header at the end
  // The whole file, when it fits in the head that the walk reads at once (64 KiB):
  // info hands these bytes to the module, which then reads no file of its own.
  std::vector<std::uint8_t> wholeFile;
  // The walk stopped at kMostChunks chunks, before the end of the file.
  bool chunkLimitReached = false;
  // LIST entries past kMostListEntries were left out.
  bool entryLimitReached = false;

  bool opened() const { return openError.empty(); }
  bool cut() const { return chunkLimitReached || entryLimitReached; }
};

// Walks the open file `file`, named `path` in messages.
RiffWalk walkRiff(const ReadOnlyFile& file, const std::string& path);
// Opens the regular file at `path` and walks it; a file that cannot be read gives a
// walk with openError.
RiffWalk walkRiff(const std::string& path);

// Walks a file of `size` bytes of which the first `held` are in memory and the rest
// are zeros (as a sparse file reads), named `path` in messages.
RiffWalk walkRiffBytes(const std::uint8_t* bytes, std::size_t held, std::uint64_t size, const std::string& path);

// Words for a walk that stopped at a limit, or "" when it did not.
std::string walkLimitWords(const RiffWalk& walk);

// What the first four bytes of a file name.
RiffForm riffFormOf(const std::string& head);

// The form as a word for JSON ("RIFF", "RIFX", "RF64", "none"), and in a few words for
// a person ("RIFX, big-endian").
const char* riffFormName(RiffForm form);
const char* riffFormWords(RiffForm form);

// Decodes a format chunk's body bytes (as far as the file holds them), in the byte
// order of its file.
FormatFields decodeFormat(const RiffChunk& chunk);

// A chunk id for a person: the four characters, with bytes that are not printable
// ASCII as \xNN.
std::string printableId(const std::string& id);

// The fact chunk's sample length, when the chunk holds one.
std::optional<std::uint32_t> factFrames(const RiffChunk& chunk);

}  // namespace wavhost
