// Reading and writing the six choice bytes at the head of an input.
#include "fuzz/road_choices.h"

#include <algorithm>

namespace wavread_fuzz {
namespace {

// Byte 0: flags.
constexpr std::uint8_t kSoundWholeFile = 0x01;
constexpr std::uint8_t kStreamWholeFile = 0x02;
constexpr std::uint8_t kForeignKindFirst = 0x04;
constexpr std::uint8_t kFaultByShortRead = 0x08;
constexpr std::uint8_t kShortReadsAnswerOk = 0x10;
constexpr std::uint8_t kFailingReadsDeliverAll = 0x20;
// Bytes 1 and 2: the piece capacity less one. Bytes 4 and 5: the failing call.
// Byte 3: the stream read size. With the high bit the size is 2^32 - 1 less the low
// seven bits; with the next bit a power of two (low four bits); otherwise byte + 1.
constexpr std::uint8_t kHugeRead = 0x80;
constexpr std::uint8_t kPowerOfTwoRead = 0x40;

// The index is checked before data is touched. An empty input thus gives capacity 1, read size 1
// and no failing call, not the 4096 defaults of RoadChoices.
std::uint8_t byteAt(const std::uint8_t* data, std::size_t size, std::size_t index) {
  return index < size ? data[index] : 0;
}

// The high bit is tested first, so it wins over the power-of-two bit. 0x80 gives 0xFFFFFFFF, 0xFF
// gives 0xFFFFFF80, 0x4C gives 4096 and 0x3F gives 64.
std::uint32_t streamReadSizeOf(std::uint8_t code) {
  if ((code & kHugeRead) != 0) return 0xFFFFFFFFu - (code & 0x7Fu);
  if ((code & kPowerOfTwoRead) != 0) return 1u << (code & 0x0Fu);
  return code + 1u;
}

// Inverse of streamReadSizeOf where a code exists. Other sizes round down to a power of two, 100
// becoming 64, and 0 comes back as 1.
std::uint8_t streamReadCodeOf(std::uint32_t size) {
  // From 0xFFFFFF80 up, the distance to 0xFFFFFFFF fits in seven bits and leaves the high bit
  // free.
  if (size >= 0xFFFFFFFFu - 0x7Fu)
    return static_cast<std::uint8_t>(kHugeRead | (0xFFFFFFFFu - size));
  if (size >= 1 && size <= 64) return static_cast<std::uint8_t>(size - 1);
  // The exponent stops at 15, the most its four bits hold, so sizes between 65536 and the huge
  // range come back as 32768.
  std::uint8_t power = 0;
  while (power < 15 && (1u << (power + 1)) <= size) ++power;
  return static_cast<std::uint8_t>(kPowerOfTwoRead | power);
}

}  // namespace

RoadChoices readChoices(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t flags = byteAt(data, size, 0);
  RoadChoices choices;
  choices.soundWholeFile = (flags & kSoundWholeFile) != 0;
  choices.streamWholeFile = (flags & kStreamWholeFile) != 0;
  choices.foreignKindFirst = (flags & kForeignKindFirst) != 0;
  // Low byte first: 0xFF then 0x0F is 0x0FFF, plus one is 4096. The added one keeps the capacity
  // within 1 to 65536.
  choices.pieceCapacity = (byteAt(data, size, 1) | (byteAt(data, size, 2) << 8)) + 1u;
  choices.streamReadSize = streamReadSizeOf(byteAt(data, size, 3));
  choices.failingCall =
      static_cast<std::uint16_t>(byteAt(data, size, 4) | (byteAt(data, size, 5) << 8));
  choices.faultByShortRead = (flags & kFaultByShortRead) != 0;
  // With both answer flags set, the short-answer one wins.
  if ((flags & kShortReadsAnswerOk) != 0)
    choices.readAnswer = standin::ReadAnswer::ShortAnswersOk;
  else if ((flags & kFailingReadsDeliverAll) != 0)
    choices.readAnswer = standin::ReadAnswer::FailureDeliversAll;
  return choices;
}

std::vector<std::uint8_t> encodeInput(const RoadChoices& choices,
                                      const std::vector<std::uint8_t>& file) {
  std::uint8_t flags = 0;
  if (choices.soundWholeFile) flags |= kSoundWholeFile;
  if (choices.streamWholeFile) flags |= kStreamWholeFile;
  if (choices.foreignKindFirst) flags |= kForeignKindFirst;
  if (choices.faultByShortRead) flags |= kFaultByShortRead;
  if (choices.readAnswer == standin::ReadAnswer::ShortAnswersOk) flags |= kShortReadsAnswerOk;
  if (choices.readAnswer == standin::ReadAnswer::FailureDeliversAll) flags |= kFailingReadsDeliverAll;
  // Unclamped, 0 would wrap in the subtraction below and read back as 65536, while 65537 would
  // lose its top bit and read back as 1.
  std::uint32_t capacity = choices.pieceCapacity;
  if (capacity < 1) capacity = 1;
  if (capacity > 65536) capacity = 65536;
  const std::uint32_t capacityCode = capacity - 1;
  const std::uint8_t head[kChoiceBytes] = {flags,
                                           static_cast<std::uint8_t>(capacityCode & 0xFF),
                                           static_cast<std::uint8_t>(capacityCode >> 8),
                                           streamReadCodeOf(choices.streamReadSize),
                                           static_cast<std::uint8_t>(choices.failingCall & 0xFF),
                                           static_cast<std::uint8_t>(choices.failingCall >> 8)};
  // The file starts right after the six choice bytes, so an empty file still yields a complete
  // head.
  std::vector<std::uint8_t> input(kChoiceBytes + file.size());
  std::copy(head, head + kChoiceBytes, input.begin());
  std::copy(file.begin(), file.end(), input.begin() + kChoiceBytes);
  return input;
}

}  // namespace wavread_fuzz
