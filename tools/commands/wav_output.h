// The header that makes a range of sample data a WAV file of its own: the source's
// format chunk as it stands (extensible included), a fact chunk where the coding
// needs one, and the data chunk's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/files/native_file.h"
#include "tools/report/failure.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

struct WavOutputFormat {
  std::vector<std::uint8_t> formatBody;  // the format chunk's body, byte for byte
  std::uint16_t tag = 0;                 // the coding's tag (the sub-format's when extensible)
  // The frames to put into a fact chunk; nothing writes no fact chunk (PCM needs none).
  std::optional<std::uint32_t> factFrames;
  // Whole chunks (headers, bodies, pad bytes) written between the fact and the data
  // chunk: the metadata --keep-metadata carries over (keptMetadata).
  std::vector<std::uint8_t> metadata;
};

// The metadata of the file that a cut keeps, as whole chunks for WavOutputFormat: the
// first bext chunk (its time reference moved on by `firstFrame`), the first cue chunk
// with the points in [firstFrame, endFrame) moved to the cut (the others dropped, and
// the chunk too when none is left), the LIST adtl entries of the points kept, and every
// LIST INFO chunk. Without `endFrame` (a coding without whole frames, not cut) every
// point is kept as it stands. The bodies are read from `file`, which the walk read.
std::vector<std::uint8_t> keptMetadata(const RiffWalk& walk, const ReadOnlyFile& file, std::uint64_t firstFrame,
                                       std::optional<std::uint64_t> endFrame);

// The bytes that come before `dataBytes` of sample data: RIFF header, format chunk,
// fact chunk, data chunk header. A failure when the file would pass 32-bit sizes.
Expected<std::vector<std::uint8_t>> wavHeader(const WavOutputFormat& format, std::uint64_t dataBytes);

// The format an OUT's extension names where it is another than WAV or raw sample data
// ("MP3" for song.mp3, in any case), else nullptr: extract writes neither, and a
// player would take the bytes for what the name says.
const char* otherFormatOf(const std::string& out);

// The pad byte that ends a data chunk of odd size: empty, or one zero byte.
std::vector<std::uint8_t> wavTrailer(std::uint64_t dataBytes);

}  // namespace wavhost
