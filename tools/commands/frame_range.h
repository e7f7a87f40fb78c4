// extract's range: --start, --end or --frames, each in frames ("44100") or as a time
// ("1.5", "1.5s", "100ms", "0:01.5"), turned into a range of the delivered bytes cut at
// whole frames once the sound's rate and frame size are known.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "tools/report/failure.h"

namespace wavhost {

// A point or a length of the sound: frames, or seconds as whole + fraction / 10^digits.
struct SoundPosition {
  bool inSeconds = false;
  std::uint64_t whole = 0;     // frames, or whole seconds
  std::uint64_t fraction = 0;  // the digits after the point, in seconds
  unsigned digits = 0;         // how many there are (at most 9)
  const char* option = "";     // the option that gave it ("--start"), and as it was typed,
  std::string typed;           // for messages

  // In frames at `rate`, a second's fraction rounded to the nearest frame.
  std::uint64_t frames(std::uint32_t rate) const;
};

// Frames: "44100", "0". A time: seconds with a point or an s ("1.5", ".5", "2s", "0.25s"),
// milliseconds ("100ms", "2.5ms"), or a clock ("0:00.1", "1:02:03.5": minutes and
// seconds below 60 after the first field). Nothing for anything else.
std::optional<SoundPosition> parsePosition(const std::string& text);
// The same, and where the text is no position, the part that is wrong in `why`
// ("the clock's seconds, 75, are not below 60").
std::optional<SoundPosition> parsePosition(const std::string& text, std::string* why);

// Bytes [first, end) of the delivered sample data.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
};

struct FrameRange {
  std::optional<SoundPosition> start;
  std::optional<SoundPosition> end;     // where it ends (not included)
  std::optional<SoundPosition> frames;  // or how long it is

  bool given() const { return start || end || frames; }
  // The bytes for a sound of `rate` frames a second and `frameBytes` bytes a frame;
  // a failure when it is empty (a usage error: kExitUsage), or in seconds with no rate
  // to count them by.
  Expected<ByteRange> bytes(std::uint32_t rate, std::uint32_t frameBytes) const;
};

// The range the three options give (each may be missing); a failure in words (for a
// usage error) when one is not a position or --end and --frames are both given.
Expected<FrameRange> parseFrameRange(const std::optional<std::string>& start, const std::optional<std::string>& end,
                                     const std::optional<std::string>& frames);

}  // namespace wavhost
