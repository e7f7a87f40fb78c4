// Positions counted exactly: whole seconds times the rate, plus the fraction's
// frames rounded, in 64-bit integers (a fraction of 9 digits times a 32-bit rate fits).
#include "tools/commands/frame_range.h"

namespace wavhost {
namespace {

// Turns the text of the range options into positions, and positions into bytes. parseFrameRange
// checks the texts through optionalPosition and parsePosition without knowing the sound;
// FrameRange::bytes converts later, when the rate and frame size are at hand. Sums and products
// that would overflow stop at the largest 64-bit value, which is also ByteRange's open end, so a
// huge position cannot wrap round to a small one.
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMost / a) return kMost;
  return a * b;
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) { return b > kMost - a ? kMost : a + b; }

Expected<std::optional<SoundPosition>> optionalPosition(const std::optional<std::string>& text, const char* option) {
  if (!text) return std::optional<SoundPosition>();
  const std::optional<SoundPosition> position = parsePosition(*text);
  if (!position)
    return failure("", std::string(option) + " needs a frame number or seconds with s (such as 44100 or 1.5s), not '" +
                           *text + "'");
  return position;
}

}  // namespace

std::uint64_t SoundPosition::frames(std::uint32_t rate) const {
  if (!inSeconds) return whole;
  std::uint64_t scale = 1;
  for (unsigned i = 0; i < digits; ++i) scale *= 10;
  // Half the scale is added so that the division rounds to the nearest frame: 1.5s at 44100 has
  // fraction 5 and scale 10, so (5 * 44100 + 5) / 10 = 22050, and 66150 frames in all.
  const std::uint64_t part = (fraction * rate + scale / 2) / scale;
  return saturatingSum(saturatingProduct(whole, rate), part);
}

std::optional<SoundPosition> parsePosition(const std::string& text) {
  SoundPosition position;
  std::string digits = text;
  if (!digits.empty() && digits.back() == 's') {
    position.inSeconds = true;
    digits.pop_back();
  }
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
  // Any 19 digits fit in 64 bits, so stoull below cannot throw; ".5s" is refused for want of a
  // whole part.
  if (whole.empty() || whole.size() > 19) return std::nullopt;
  if (point != std::string::npos && (!position.inSeconds || fraction.empty() || fraction.size() > 9)) return std::nullopt;
  for (const char c : whole + fraction)
    if (c < '0' || c > '9') return std::nullopt;
  position.whole = std::stoull(whole);
  position.fraction = fraction.empty() ? 0 : std::stoull(fraction);
  // The count keeps the leading zeros that the number loses: "0.05s" gives fraction 5 with 2
  // digits, that is 5 / 100.
  position.digits = static_cast<unsigned>(fraction.size());
  return position;
}

Expected<ByteRange> FrameRange::bytes(std::uint32_t rate, std::uint32_t frameBytes) const {
  const bool seconds = (start && start->inSeconds) || (end && end->inSeconds) || (frames && frames->inSeconds);
  if (seconds && rate == 0) return failure("", "the file has no sample rate to count seconds by");
  const std::uint64_t first = start ? start->frames(rate) : 0;
  std::optional<std::uint64_t> last;
  if (end) last = end->frames(rate);
  // A length counts from the start: start 100 and length 50 end at frame 150.
  if (frames) last = saturatingSum(first, frames->frames(rate));
  // A short time can also end here by rounding: 0.00001s at 44100 is 0 frames.
  if (last && *last <= first)
    return failure("", "the range is empty: it ends at frame " + std::to_string(*last) + ", not after its start at frame " +
                           std::to_string(first));
  ByteRange range;
  range.first = saturatingProduct(first, frameBytes);
  // Without an end, range.end keeps its default, the largest value.
  if (last) range.end = saturatingProduct(*last, frameBytes);
  return range;
}

Expected<FrameRange> parseFrameRange(const std::optional<std::string>& start, const std::optional<std::string>& end,
                                     const std::optional<std::string>& frames) {
  if (end && frames) return failure("", "--end and --frames both say where the range ends: give one");
  FrameRange range;
  const Expected<std::optional<SoundPosition>> from = optionalPosition(start, "--start");
  if (!from) return from.failure();
  const Expected<std::optional<SoundPosition>> to = optionalPosition(end, "--end");
  if (!to) return to.failure();
  const Expected<std::optional<SoundPosition>> length = optionalPosition(frames, "--frames");
  if (!length) return length.failure();
  range.start = *from;
  range.end = *to;
  range.frames = *length;
  return range;
}

}  // namespace wavhost
