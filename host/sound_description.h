// The instance record of the class: the host's header, the description of the sound
// that receptors are handed, where the sample data lies in the file, the transfer mode
// and the file's compression id. All interface objects of an instance share this one
// record; it is public because a host allocates it and may read its fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"

namespace wavread {

// modeFlags bit: positions count from the file's first byte (whole-file mode) rather
// than from the first sample byte (sample-data mode). Other bits are kept as found.
inline constexpr std::uint32_t kModeWholeFile = 0x2;

struct ReaderInstance {
  InstanceHeader header;         // filled by the host
  SoundDescription sound;        // handed to receptors by address
  std::uint32_t fileDataOffset;  // absolute position of the first sample byte
  std::uint32_t fileDataLength;  // number of sample bytes
  std::uint32_t modeFlags;
  Guid compressionId;            // null for PCM, kCompressedWaveId otherwise
};

// The layout the host relies on: on 32-bit targets exactly the 408-byte record with
// a 24-byte header; on 64-bit targets the header's six words are pointer-sized and
// everything after it keeps its order and widths.
inline constexpr std::size_t kHeaderSize = 6 * sizeof(void*);
static_assert(offsetof(ReaderInstance, header) == 0);
static_assert(offsetof(ReaderInstance, sound) == kHeaderSize);
static_assert(offsetof(ReaderInstance, fileDataOffset) == kHeaderSize + 356);
static_assert(offsetof(ReaderInstance, fileDataLength) == kHeaderSize + 360);
static_assert(offsetof(ReaderInstance, modeFlags) == kHeaderSize + 364);
static_assert(offsetof(ReaderInstance, compressionId) == kHeaderSize + 368);
static_assert(sizeof(ReaderInstance) == kHeaderSize + 384);
static_assert(sizeof(void*) != 4 || sizeof(ReaderInstance) == 408);
static_assert(sizeof(void*) != 4 || offsetof(ReaderInstance, fileDataOffset) == 380);
static_assert(sizeof(void*) != 8 || sizeof(ReaderInstance) == 432);

inline bool wholeFileMode(const ReaderInstance& instance) {
  return (instance.modeFlags & kModeWholeFile) != 0;
}

}  // namespace wavread
