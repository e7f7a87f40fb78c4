// The RIFF chunk walk: chunk headers, the form type and the format chunk are read
// into local byte arrays and decoded little-endian; every other byte is passed by
// moving the stream's position. Positions are unsigned 32-bit and no sum is allowed
// to wrap, so the walk never moves backwards.
#include "module/reader/wav_scan.h"

#include <cstring>

#include "host/ids.h"
#include "host/scan_limits.h"
#include "host/status.h"

namespace wavread {
namespace {

// Chunk ids and the form type, as the four characters read in file order.
constexpr std::uint32_t kRiffChunk = 0x46464952;   // "RIFF"
constexpr std::uint32_t kFormatChunk = 0x20746D66; // "fmt "
constexpr std::uint32_t kDataChunk = 0x61746164;   // "data"
constexpr std::uint32_t kWaveForm = 0x45564157;    // "WAVE"

constexpr std::uint32_t kChunkHeaderSize = 8;
constexpr std::uint32_t kFormTypeSize = 4;
constexpr std::uint32_t kLastPosition = 0xFFFFFFFF;
constexpr std::uint16_t kPcmTag = 1;

std::uint16_t le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
std::uint32_t le32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Judges a read: fewer bytes than asked are the end of the stream, whatever the
// stream answered; otherwise its status stands.
Status judgeRead(Status status, std::uint32_t delivered, std::uint32_t asked) {
  return delivered < asked ? kErrEndOfStream : status;
}

Status readExactly(IHostStream& stream, void* buffer, std::uint32_t count) {
  std::uint32_t delivered = 0;
  const Status status = stream.Read(buffer, count, &delivered);
  return judgeRead(status, delivered, count);
}

// Moves the position from `from` past `count` bytes; a move that would carry it
// past the last 32-bit position means a size that cannot be, and the file is refused.
Status skip(IHostStream& stream, std::uint32_t from, std::uint32_t count) {
  if (count > kLastPosition - from) return kErrBadWaveFile;
  return stream.SetPosition(from + count);
}

// Frames in `length` bytes: length divided by the exact bytes of one frame,
// channels x bits / 8 (1.5 for 12-bit mono), with the fraction dropped. Worked in
// integers, so lengths of 2^31 bytes and more count like any other; the product of
// two 16-bit fields always fits 32 unsigned bits. Fewer than 8 bits per frame can
// give more frames than 32 bits hold: the count then stops at the largest value.
std::uint32_t framesIn(std::uint32_t length, std::uint32_t channels, std::uint32_t bits) {
  const std::uint32_t bitsPerFrame = channels * bits;
  if (bitsPerFrame == 0) return 0;
  const std::uint64_t frames = static_cast<std::uint64_t>(length) * 8 / bitsPerFrame;
  return frames > kLastPosition ? kLastPosition : static_cast<std::uint32_t>(frames);
}

}  // namespace

Status scanWaveChunks(IHostStream& stream, SoundDescription& description, Guid& compressionId) {
  description.dataOffset = 0;
  // The record keeps no length of the extension, so bytes left from an earlier file
  // or an earlier format chunk would pass for this one's: the area is cleared here
  // and at every format chunk.
  std::memset(description.formatExtension, 0, sizeof(description.formatExtension));
  // What the walk has met, one bit each; it ends when all three are in.
  constexpr unsigned kMetWave = 1, kMetFormat = 2, kMetData = 4, kMetAll = 7;
  unsigned met = 0;
  std::uint8_t format[kFormatBufferSize] = {};
  std::uint32_t formatSize = 0;
  // RIFF pads a chunk of odd size with one byte that its size does not count.
  bool padMayFollow = false;
  Status walk = kStatusOk;
  // Every pass reads a header, so a body position that does not move past the last
  // pass's belongs to a stream that does not move forward: the walk would never end.
  // The least position the next body may have, one past the last (64-bit, so that it
  // cannot wrap to 0 after a body at the last position).
  std::uint64_t nextBody = 0;

  while (met != kMetAll) {
    std::uint8_t header[kChunkHeaderSize];
    walk = readExactly(stream, header, kChunkHeaderSize);
    if (walk != kStatusOk) break;
    // No chunk id begins with a zero byte, so a zero here after an odd chunk is the
    // pad byte: the header starts one byte later. One more byte is read rather than
    // moving back, so a file without pad bytes costs the same reads.
    if (padMayFollow && header[0] == 0) {
      std::memmove(header, header + 1, kChunkHeaderSize - 1);
      walk = readExactly(stream, header + kChunkHeaderSize - 1, 1);
      if (walk != kStatusOk) break;
    }
    padMayFollow = false;

    std::uint32_t body;  // written when the stream answers, read only then
    walk = stream.GetPosition(&body);
    if (walk != kStatusOk) break;
    if (body < nextBody) {
      walk = kErrBadWaveFile;
      break;
    }
    nextBody = std::uint64_t{body} + 1;
    const std::uint32_t id = le32(header);
    const std::uint32_t size = le32(header + 4);

    if (id == kRiffChunk) {
      // The RIFF chunk is descended into: the walk goes on right after the form type.
      std::uint8_t form[kFormTypeSize];
      std::uint32_t delivered = 0;
      const Status status = stream.Read(form, kFormTypeSize, &delivered);
      if (delivered >= kFormTypeSize && le32(form) == kWaveForm) met |= kMetWave;
      walk = judgeRead(status, delivered, kFormTypeSize);
    } else if (id == kFormatChunk) {
      std::memset(format, 0, sizeof(format));
      std::memset(description.formatExtension, 0, sizeof(description.formatExtension));
      formatSize = size;
      met |= kMetFormat;
      walk = readExactly(stream, format, size < kFormatBufferSize ? size : kFormatBufferSize);
      if (walk == kStatusOk && size > kFormatBufferSize) {
        const std::uint32_t extension = size - kFormatBufferSize;
        if (le16(format + 16) == extension && extension <= kLargestExtension) {
          walk = readExactly(stream, description.formatExtension, extension);
        } else {
          std::uint32_t here = 0;
          walk = stream.GetPosition(&here);
          if (walk == kStatusOk) walk = skip(stream, here, extension);
        }
      }
      padMayFollow = (size & 1) != 0;
    } else if (id == kDataChunk) {
      // Streamed output declares 0xFFFFFFFF before it knows the length; a data
      // chunk whose size runs past the last position is taken to end there, so
      // that no end computed from it wraps.
      const std::uint32_t length = size > kLastPosition - body ? kLastPosition - body : size;
      description.dataOffset = body;
      description.dataLength = length;
      met |= kMetData;
      walk = stream.SetPosition(body + length);
      padMayFollow = (length & 1) != 0;
    } else {
      padMayFollow = (size & 1) != 0;
      walk = skip(stream, body, size);
    }
    if (walk != kStatusOk) break;
  }

  if (met != kMetAll) return kErrBadWaveFile;
  const std::uint16_t formatTag = le16(format);
  const std::uint32_t sampleRate = le32(format + 4);
  if (formatTag != kPcmTag && sampleRate > kCompressedRateLimit) return kErrBadWaveFile;
  // A format that names no channels or no rate describes no sound (and a receptor
  // would divide by either); one shorter than its fields up to the block alignment
  // names neither.
  const std::uint16_t channels = le16(format + 2);
  if (formatSize < kShortestFormat || channels == 0 || sampleRate == 0) return kErrBadWaveFile;
  if (walk != kStatusOk) return walk;

  compressionId = formatTag == kPcmTag ? kNullGuid : kCompressedWaveId;
  description.encodingId = kNullGuid;
  description.transferFormatId = kNullGuid;
  description.soundStart = description.dataOffset;
  description.soundEnd = description.dataOffset + description.dataLength;
  description.reservedB = 0;
  description.reservedD = 0;
  description.sampleRate = sampleRate;
  description.bytesPerSecond = le32(format + 8);
  description.channelCount = channels;
  description.blockAlign = le16(format + 12);
  description.bitsPerSample = le16(format + 14);
  description.bytesPerSample = description.bitsPerSample / 8;
  description.frameCount =
      framesIn(description.dataLength, description.channelCount, description.bitsPerSample);
  return kStatusOk;
}

}  // namespace wavread
