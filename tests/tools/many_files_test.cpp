// The pure pieces of working with many files: extract's ranges turned into bytes,
// a JSON line read back, and the names of a list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/json_member.h"
#include "tools/commands/frame_range.h"
#include "tools/files/file_list.h"
#include "tools/report/json_line.h"

namespace wavtools_test {
namespace {

// Tests pure helpers without touching a file: frame ranges read from text and turned into bytes,
// one member picked out of a JSON line, and names taken from a list. A range goes in two steps.
// parseFrameRange judges the words alone, then bytes() applies the sound's rate and bytes per
// frame, so some ranges fail only at the second step. The tables write an option that was not
// given as a null pointer, which becomes an empty optional here and so stays distinct from an
// empty string.
std::optional<std::string> text(const char* value) { return value != nullptr ? std::optional<std::string>(value) : std::nullopt; }

TEST(FrameRange, PositionsInFramesOrSecondsBecomeWholeFramesOfBytes) {
  const struct {
    const char* start;
    const char* end;
    const char* frames;
    std::uint32_t rate;
    std::uint32_t frameBytes;
    std::uint64_t first;
    std::uint64_t last;  // 0: to the end
  } cases[] = {
      {"100", "300", nullptr, 22050, 4, 400, 1200},
      {nullptr, nullptr, "10", 44100, 2, 0, 20},
      {"5", nullptr, "10", 44100, 2, 10, 30},           // --frames counts from the start
      {"1.5s", nullptr, nullptr, 44100, 4, 66150 * 4, 0},
      {"0.25s", nullptr, "1s", 22050, 1, 5513, 5513 + 22050},  // 5512.5 frames: to the nearest
      {"0.00001s", nullptr, nullptr, 44100, 1, 0, 0},   // 0.441 of a frame
      {"0.000011337s", nullptr, nullptr, 44100, 1, 0, 0},  // 0.49996 of a frame
      {"0.000011338s", nullptr, nullptr, 44100, 1, 1, 0},  // 0.50001
      {"0", "2s", nullptr, 8000, 1, 0, 16000},
      {"3600s", nullptr, nullptr, 4294967295u, 8, 3600ull * 4294967295u * 8, 0},
      // A time without an s: a point, milliseconds, a clock.
      {"1.5", nullptr, nullptr, 44100, 4, 66150 * 4, 0},
      {"100ms", "250ms", nullptr, 8000, 1, 800, 2000},
      {"2.5ms", nullptr, "1500ms", 8000, 1, 20, 20 + 12000},
      {"1234.000501ms", nullptr, nullptr, 1000000, 1, 1234001, 0},
      {"0:00.1", "1:00", nullptr, 8000, 1, 800, 480000},
      {"1:02:03.5", nullptr, nullptr, 1000, 1, 3723500, 0},
      {"10:00", nullptr, nullptr, 48000, 2, 600ull * 48000 * 2, 0},  // minutes, not frames
      {".5", nullptr, ".25s", 8000, 2, 4000 * 2, (4000 + 2000) * 2},  // no digit before the point, as sox takes it
      {"9999999999999999999", nullptr, nullptr, 8000, 1, 9999999999999999999ull, 0},  // a 64-bit offset still
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start ? c.start : "-") + " " + (c.end ? c.end : "-") + " " + (c.frames ? c.frames : "-"));
    const wavhost::Expected<wavhost::FrameRange> range = wavhost::parseFrameRange(text(c.start), text(c.end), text(c.frames));
    ASSERT_TRUE(range) << range.failure().words;
    EXPECT_TRUE(range->given());
    const wavhost::Expected<wavhost::ByteRange> bytes = range->bytes(c.rate, c.frameBytes);
    ASSERT_TRUE(bytes) << bytes.failure().words;
    EXPECT_EQ(bytes->first, c.first);
    EXPECT_EQ(bytes->end, c.last != 0 ? c.last : wavhost::ByteRange().end);
  }
  const wavhost::Expected<wavhost::FrameRange> none = wavhost::parseFrameRange({}, {}, {});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->given());
}

TEST(FrameRange, WhatIsNotAPositionOrNotARangeIsRefusedInWords) {
  for (const char* bad : {"", "1.5x", "-3", "1e3s", "s", "5.s", ".", ".s", "1.5ss", "0x10", " 4", "1.1234567890s",
                          "99999999999999999999", "ms", "1.5msx", "1.1234567ms", "1:60", "1:60:00", "1:2:3:4", ":30",
                          "1::30", "1:30s", "1:30ms", "1:-3", "1:300"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(wavhost::parsePosition(bad));
    const wavhost::Expected<wavhost::FrameRange> range = wavhost::parseFrameRange(std::string(bad), {}, {});
    ASSERT_FALSE(range);
    EXPECT_NE(range.failure().words.find("--start needs a frame number or a time"), std::string::npos);
  }
  EXPECT_FALSE(wavhost::parseFrameRange({}, std::string("5"), std::string("5")));
  // Empty ranges, and seconds without a rate, are known only with the sound's figures.
  const auto bytes = [](const char* start, const char* end, const char* frames, std::uint32_t rate) {
    const wavhost::Expected<wavhost::FrameRange> range = wavhost::parseFrameRange(text(start), text(end), text(frames));
    EXPECT_TRUE(range);
    return range->bytes(rate, 4);
  };
  EXPECT_FALSE(bytes("10", "10", nullptr, 8000));
  EXPECT_EQ(bytes("10", "10", nullptr, 8000).failure().exitCode, wavhost::kExitUsage);  // a usage error
  EXPECT_FALSE(bytes("0.5s", "0.25s", nullptr, 8000));
  EXPECT_FALSE(bytes(nullptr, nullptr, "0", 8000));
  EXPECT_FALSE(bytes(nullptr, nullptr, "0.00001s", 8000));  // rounds to no frame
  EXPECT_FALSE(bytes("1s", nullptr, nullptr, 0));
  EXPECT_TRUE(bytes("1", nullptr, nullptr, 0));  // frames need no rate
}

// A position that is not one names the part that is wrong; one past any 64-bit offset
// is refused as it was typed, not as the number it would saturate to.
TEST(FrameRange, AWrongPositionNamesItsWrongPart) {
  const struct {
    const char* typed;
    const char* why;
  } cases[] = {
      {"1:75", "the clock's seconds, 75, are not below 60"},
      {"1:60:00", "the clock's minutes, 60, are not below 60"},
      {"1:2:3:4", "a clock has at most three fields"},
      {"x:30", "the clock's minutes, 'x', are not a number"},
      {"1.1234567891", "the fraction '1234567891' has 10 digits; a time has at most 9"},
      {"1.1234567ms", "the fraction '1234567' has 7 digits; a time has at most 6 after milliseconds"},
      {"1.5x", "the fraction '5x' after the point is not all digits"},
      {"5.", "no digits follow the point"},
      {"99999999999999999999", "'99999999999999999999' has more than 19 digits"},
      {"-3", "'-3' is not a whole number"},
      {"1:30s", "a clock takes no unit after it"},
      {"", "it is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const wavhost::Expected<wavhost::FrameRange> range = wavhost::parseFrameRange(std::string(c.typed), {}, {});
    ASSERT_FALSE(range);
    EXPECT_NE(range.failure().words.find(std::string("not '") + c.typed + "': " + c.why), std::string::npos)
        << range.failure().words;
  }
  for (const char* far : {"9999999999999999999", "4611686018427387904", "5000000000000000000s"}) {
    SCOPED_TRACE(far);
    const wavhost::Expected<wavhost::FrameRange> range = wavhost::parseFrameRange(std::string(far), {}, {});
    ASSERT_TRUE(range);
    const wavhost::Expected<wavhost::ByteRange> bytes = range->bytes(44100, 4);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.failure().words, std::string("--start ") + far + " is past any sound a file can hold: its bytes lie beyond 64-bit offsets");
    EXPECT_EQ(bytes.failure().exitCode, wavhost::kExitUsage);
  }
  // The last frame whose bytes a 64-bit offset reaches is still a place.
  const wavhost::Expected<wavhost::FrameRange> edge = wavhost::parseFrameRange(std::string("4611686018427387903"), {}, {});
  ASSERT_TRUE(edge);
  EXPECT_TRUE(edge->bytes(44100, 4));
  EXPECT_FALSE(edge->bytes(44100, 5));
  EXPECT_TRUE(edge->bytes(44100, 1));
  EXPECT_TRUE(edge->bytes(44100, 0));  // a coding without whole frames: no byte offset to pass
}

TEST(JsonMember, ScriptsGetTheValueOfOneTopLevelField) {
  const std::string line =
      R"({"path":"a \"b\"\\c.wav","n":42,"d":"1.5","warnings":["x, \"y\"]",{"k":"}"}],"o":{"n":7},)"
      R"("u":"S\u00fc\u00dfe \uFFFD \ud83c\udfb5","t":true,"n2":0,"lone":"\udfb5-\ud83c"})";
  const struct {
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"path", "a \"b\"\\c.wav"},
      {"n", "42"},
      {"d", "1.5"},
      {"warnings", R"(["x, \"y\"]",{"k":"}"}])"},
      {"o", R"({"n":7})"},
      {"u", "S\xC3\xBC\xC3\x9F" "e \xEF\xBF\xBD \xF0\x9F\x8E\xB5"},
      {"t", "true"},
      {"n2", "0"},
      {"lone", "\xEF\xBF\xBD-\xEF\xBF\xBD"},  // a surrogate alone, as the layer's report reads it
      {"k", std::nullopt},  // only the top level
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(wavtest::jsonMember(line, c.key), c.value);
  }
  // What the writer makes, read back.
  wavhost::JsonObject object;
  object.name("path", "tab\there\n").number("frameCount", 22050).raw("warnings", wavhost::jsonArray({}));
  EXPECT_EQ(wavtest::jsonMember(object.str(), "path"), "tab\there\n");
  EXPECT_EQ(wavtest::jsonMember(object.str(), "frameCount"), "22050");
  EXPECT_EQ(wavtest::jsonMember(object.str(), "warnings"), "[]");
  for (const char* broken : {"", "{", "[1]", "{\"a\"}", "{\"a\":\"open", "{\"a\":[1,2", "{}", "{\"a\":\"\\u12\"}",
                             "{\"a\":\"\\x\"}"})
    EXPECT_FALSE(wavtest::jsonMember(broken, "a")) << broken;
}

TEST(FileList, ListsGiveOneNamePerLineAndFoldersTakeWavFiles) {
  // Both line endings are accepted, blank lines are dropped, spaces inside a name stay, and the
  // last name needs no newline. A lone "-" is passed on like any other name.
  EXPECT_EQ(wavhost::namesFromLines("a.wav\r\n\nb c.wav\n\r\n-\nlast"),
            (std::vector<std::string>{"a.wav", "b c.wav", "-", "last"}));
  EXPECT_TRUE(wavhost::namesFromLines("").empty());
  // Letter case does not matter, and the extension alone is enough.
  for (const char* name : {"a.wav", "A.WAV", "x.Wav", ".wav"}) EXPECT_TRUE(wavhost::hasWavExtension(name)) << name;
  for (const char* name : {"a.wave", "wav", "a.wav.txt", "a_wav", "a.wa"}) EXPECT_FALSE(wavhost::hasWavExtension(name)) << name;
}

}  // namespace
}  // namespace wavtools_test
