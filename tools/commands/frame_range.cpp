// Positions counted exactly: whole seconds times the rate, plus the fraction's
// frames rounded, in 64-bit integers (a fraction of 9 digits times a 32-bit rate fits).
#include "tools/commands/frame_range.h"

#include <vector>

#include "tools/report/exit_codes.h"

namespace wavhost {
namespace {

// Option texts become positions first and byte offsets later, since the rate and frame size are
// not known when the options are read. parseFrameRange sends each text through optionalPosition to
// parsePosition, which checks every digit run before converting it. FrameRange::bytes then turns
// the positions into frames with SoundPosition::frames and into bytes. Arithmetic that would
// overflow stops at kMost, and bytes refuses a position that reached it.
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// The division tests for overflow before multiplying, and a == 0 is let through first because it
// cannot divide. With a and b both 2^32, kMost / a is 2^32 - 1, so the result is kMost.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMost / a) return kMost;
  return a * b;
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) { return b > kMost - a ? kMost : a + b; }

// A missing option is a success holding an empty optional, not a failure. The position keeps the
// `option` pointer itself, so the caller must pass text that outlives it, such as a literal.
Expected<std::optional<SoundPosition>> optionalPosition(const std::optional<std::string>& text, const char* option) {
  if (!text) return std::optional<SoundPosition>();
  std::string why;
  std::optional<SoundPosition> position = parsePosition(*text, &why);
  if (!position)
    return failure("", std::string(option) + " needs a frame number or a time (such as 44100, 1.5, 1.5s, 100ms or "
                                             "0:01.5), not '" + *text + "': " + why);
  position->option = option;
  position->typed = *text;
  return position;
}

}  // namespace

std::uint64_t SoundPosition::frames(std::uint32_t rate) const {
  if (!inSeconds) return whole;
  std::uint64_t scale = 1;
  for (unsigned i = 0; i < digits; ++i) scale *= 10;
  // Adding scale / 2 rounds halves up. For 1.5 at 44100, (5 * 44100 + 5) / 10 is 22050, and the
  // whole second makes 66150.
  const std::uint64_t part = (fraction * rate + scale / 2) / scale;
  return saturatingSum(saturatingProduct(whole, rate), part);
}

std::optional<SoundPosition> parsePosition(const std::string& text) { return parsePosition(text, nullptr); }

std::optional<SoundPosition> parsePosition(const std::string& text, std::string* why) {
  const auto refuse = [&](std::string words) {
    if (why != nullptr) *why = std::move(words);
    return std::nullopt;
  };
  SoundPosition position;
  std::string number = text;
  bool millis = false;
  // Tested before the plain "s", which also ends "100ms". A bare "ms" falls through to that branch
  // and is refused later for its "m".
  if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
    millis = true;
    number.resize(number.size() - 2);
  } else if (!number.empty() && number.back() == 's') {
    position.inSeconds = true;
    number.pop_back();
  }
  if (text.empty()) return refuse("it is empty");
  // A clock's fields before the seconds: hours and minutes, or minutes.
  std::vector<std::string> fields;
  // Takes fields off the front: "1:02:03.5" leaves "1" and "02" in `fields` and "03.5" in
  // `number`. A text with a unit keeps its colons, which is how "1:30s" is recognised and refused
  // below.
  for (std::size_t colon; !millis && !position.inSeconds && (colon = number.find(':')) != std::string::npos;) {
    fields.push_back(number.substr(0, colon));
    number.erase(0, colon + 1);
  }
  if (fields.size() > 2) return refuse("a clock has at most three fields (hours:minutes:seconds)");
  const std::size_t point = number.find('.');
  std::string whole = number.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
  const auto allDigits = [](const std::string& digits) {
    if (digits.empty()) return false;
    for (const char c : digits)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // ".5" is half a second, as sox takes it; "." alone and "5." are not times.
  if (whole.empty() && point != std::string::npos && fields.empty() && !fraction.empty()) whole = "0";
  if (whole.empty() && number.empty() && (millis || position.inSeconds)) return refuse("it has no number before its unit");
  if (!allDigits(whole)) {
    if (number.find(':') != std::string::npos) return refuse("a clock takes no unit after it");
    return refuse("'" + (whole.empty() ? number : whole) + "' is not a whole number");
  }
  // Nineteen digits stay below 2^64, so std::stoull cannot throw for range.
  if (whole.size() > 19) return refuse("'" + whole + "' has more than 19 digits, more than any sound holds");
  // Milliseconds keep 6 digits of fraction, so that a second's fraction has 9 at most.
  if (point != std::string::npos && !allDigits(fraction))
    return refuse(fraction.empty() ? std::string("no digits follow the point")
                                   : "the fraction '" + fraction + "' after the point is not all digits");
  if (fraction.size() > (millis ? 6u : 9u))
    return refuse("the fraction '" + fraction + "' has " + std::to_string(fraction.size()) + " digits; a time has at most " +
                  (millis ? "6 after milliseconds" : "9 (nanoseconds)"));
  position.inSeconds = position.inSeconds || millis || point != std::string::npos || !fields.empty();
  position.whole = std::stoull(whole);
  position.fraction = fraction.empty() ? 0 : std::stoull(fraction);
  position.digits = static_cast<unsigned>(fraction.size());
  // Moves the milliseconds below one second into the fraction. For "2.5ms", scale is 10, the
  // fraction becomes 5 + 2 * 10 = 25 with 4 digits, and whole becomes 0.
  if (millis) {
    std::uint64_t scale = 1;
    for (unsigned i = 0; i < position.digits; ++i) scale *= 10;
    position.fraction += position.whole % 1000 * scale;
    position.whole /= 1000;
    position.digits += 3;
  }
  if (!fields.empty()) {
    // Seconds and minutes after the first field count below 60; the first is as large as it likes.
    if (whole.size() > 2 || position.whole >= 60) return refuse("the clock's seconds, " + whole + ", are not below 60");
    std::uint64_t seconds = position.whole;
    std::uint64_t unit = 60;
    // Runs from the last field to the first, so unit is 60 for minutes and then 3600 for hours.
    // "1:02:03.5" gives 3 + 120 + 3600 = 3723 whole seconds; the fraction is left alone.
    for (std::size_t i = fields.size(); i-- > 0; unit *= 60) {
      const char* name = i + 1 == fields.size() ? "minutes" : "hours";
      if (!allDigits(fields[i])) return refuse("the clock's " + std::string(name) + ", '" + fields[i] + "', are not a number");
      if (fields[i].size() > (i == 0 ? 10u : 2u))
        return refuse("the clock's " + std::string(name) + ", " + fields[i] + ", have too many digits");
      const std::uint64_t value = std::stoull(fields[i]);
      // Only minutes that follow hours are limited; "90:00" is 5400 seconds.
      if (i != 0 && value >= 60) return refuse("the clock's minutes, " + fields[i] + ", are not below 60");
      seconds = saturatingSum(seconds, saturatingProduct(value, unit));
    }
    position.whole = seconds;
  }
  return position;
}

Expected<ByteRange> FrameRange::bytes(std::uint32_t rate, std::uint32_t frameBytes) const {
  const bool seconds = (start && start->inSeconds) || (end && end->inSeconds) || (frames && frames->inSeconds);
  if (seconds && rate == 0) return failure("", "the file has no sample rate to count seconds by");
  // A position whose bytes no 64-bit offset reaches is no place in any sound: said as
  // it was typed, not as the largest number it saturated to.
  for (const std::optional<SoundPosition>* given : {&start, &end, &frames}) {
    if (!*given) continue;
    const std::uint64_t at = (*given)->frames(rate);
    // Checks kMost first because frames() may have saturated. The division then ensures that each
    // given position's product with frameBytes fits.
    if (at == kMost || (frameBytes != 0 && at > kMost / frameBytes)) {
      Failure far = failure("", std::string((*given)->option) + " " + (*given)->typed +
                                    " is past any sound a file can hold: its bytes lie beyond 64-bit offsets");
      far.exitCode = kExitUsage;
      return far;
    }
  }
  const std::uint64_t first = start ? start->frames(rate) : 0;
  std::optional<std::uint64_t> last;
  if (end) last = end->frames(rate);
  // This sum is not covered by the loop above; if it saturates, the end becomes kMost.
  if (frames) last = saturatingSum(first, frames->frames(rate));
  // Also catches lengths that round to nothing: 0.00001 seconds at 44100 is 0 frames.
  if (last && *last <= first) {
    Failure empty = failure("", "the range is empty: it ends at frame " + std::to_string(*last) +
                                    ", not after its start at frame " + std::to_string(first));
    empty.exitCode = kExitUsage;
    return empty;
  }
  ByteRange range;
  range.first = saturatingProduct(first, frameBytes);
  // Without --end or --frames, `last` is empty and range.end keeps its default, the largest
  // offset.
  if (last) range.end = saturatingProduct(*last, frameBytes);
  return range;
}

Expected<FrameRange> parseFrameRange(const std::optional<std::string>& start, const std::optional<std::string>& end,
                                     const std::optional<std::string>& frames) {
  // Refused before any text is parsed, so this message comes ahead of one about a malformed
  // position.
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
