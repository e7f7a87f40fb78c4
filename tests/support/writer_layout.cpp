// The tests' own RIFF walker: chunk by chunk inside the RIFF chunk, skipping each
// chunk's pad byte, recording the first format and data chunks.
#include "support/writer_layout.h"

#include <algorithm>

namespace wavread_test {
namespace {

// Little-endian read without a bounds check: the caller makes sure that at + 1 lies inside the
// file.
std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The low half comes first: the bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  return static_cast<std::uint32_t>(le16(bytes, at)) |
         static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

bool idIs(const std::vector<std::uint8_t>& bytes, std::uint64_t at, const char* id) {
  return std::equal(id, id + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void readFormat(const std::vector<std::uint8_t>& file, std::uint64_t body, std::uint32_t size,
                WriterLayout& layout) {
  // A body shorter than the 16 fixed bytes, or one running past the file's end, leaves hasFormat
  // false, so the walk goes on and a later format chunk can still be taken.
  if (size < 16 || body + size > file.size()) return;
  layout.hasFormat = true;
  layout.formatSize = size;
  layout.formatTag = le16(file, body);
  layout.channels = le16(file, body + 2);
  layout.sampleRate = le32(file, body + 4);
  layout.bytesPerSecond = le32(file, body + 8);
  layout.blockAlign = le16(file, body + 12);
  layout.bitsPerSample = le16(file, body + 14);
  // Bytes 16 and 17 hold the extension's size, which must agree with the chunk's: a 40-byte body
  // needs 22 there, and its last 22 bytes are copied. Otherwise the extension stays empty.
  if (size > 18 && le16(file, body + 16) == size - 18) {
    const auto first = file.begin() + static_cast<std::ptrdiff_t>(body + 18);
    layout.extension.assign(first, first + (size - 18));
  }
}

}  // namespace

WriterLayout walkWriterLayout(const std::vector<std::uint8_t>& file) {
  WriterLayout layout;
  if (file.size() < 12) return layout;
  layout.container.assign(file.begin(), file.begin() + 4);
  if (layout.container != "RIFF" || !idIs(file, 8, "WAVE")) return layout;
  layout.waveForm = true;

  // Streaming writers leave a placeholder in the RIFF size; the file's end bounds the walk.
  const std::uint64_t end = std::min<std::uint64_t>(8ull + le32(file, 4), file.size());
  bool oddChunkSeen = false;
  // The loop condition keeps the 8 header bytes inside the file, so both header reads and the
  // subtraction from file.size() below are in range. The offsets have 64 bits, so a declared size
  // near 2^32 cannot wrap them back.
  for (std::uint64_t at = 12; at + 8 <= end;) {
    const std::uint32_t size = le32(file, at + 4);
    const std::uint64_t body = at + 8;
    if (idIs(file, at, "fmt ") && !layout.hasFormat) {
      readFormat(file, body, size, layout);
      layout.oddChunkBeforeFormatOrData |= oddChunkSeen;
    } else if (idIs(file, at, "data") && !layout.hasData) {
      layout.hasData = true;
      layout.dataOffset = body;
      layout.declaredDataSize = size;
      layout.availableDataSize = std::min<std::uint64_t>(size, file.size() - body);
      layout.oddChunkBeforeFormatOrData |= oddChunkSeen;
    }
    if (layout.hasFormat && layout.hasData) break;
    oddChunkSeen |= (size % 2) != 0;
    // A chunk at 12 with size 5 has its body at 20 and one pad byte at 25, so the next header is
    // read at 26. Even an empty chunk moves the walk on by 8.
    at = body + size + size % 2;
  }
  return layout;
}

}  // namespace wavread_test
