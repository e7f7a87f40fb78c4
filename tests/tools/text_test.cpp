// The tool's texts: JSON escaping and names, the strict UTF-8 check, durations, and
// the counts the command line accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/cli/command_line.h"
#include "tools/report/duration_text.h"
#include "tools/report/file_text.h"
#include "tools/report/json_line.h"
#include "tools/report/md5_digest.h"
#include "tools/report/printable_text.h"
#include "tools/report/utf8_text.h"
#include "tools/wav/format_names.h"

namespace wavtools_test {
namespace {

// Checks how the tool writes and reads small texts: JSON strings, UTF-8 and its Latin-1 fallback,
// durations, counts and the names of sample formats. Nearly all of it is tables of input and exact
// expected output, with rows placed on both sides of a limit. The JSON and UTF-8 tests belong
// together, because the same kinds of malformed sequence that the strict check refuses must come
// out of the JSON writer as replacement characters.
TEST(JsonText, EscapesWhatJsonAsksAndReplacesEachByteThatIsNotUtf8) {
  const struct {
    // A std::string with an explicit length can hold the NUL byte of the control character row,
    // where a C string would end.
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"quote\" and a \\", "\"a \\\"quote\\\" and a \\\\\""},
      {"tab\tline\nreturn\r", "\"tab\\tline\\nreturn\\r\""},
      {std::string("\x01\x1F\0", 3), "\"\\u0001\\u001F\\u0000\""},
      {"\x7F", "\"\x7F\""},
      {"S\xC3\xBC\xC3\x9F" "e \xE9\x9F\xB3 \xF0\x9F\x8E\xB5", "\"S\xC3\xBC\xC3\x9F" "e \xE9\x9F\xB3 \xF0\x9F\x8E\xB5\""},
      {"bad-\xFF.wav", "\"bad-\\uFFFD.wav\""},
      {"\xC0\xAF", "\"\\uFFFD\\uFFFD\""},              // overlong
      {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},    // a surrogate
      {"\xF4\x90\x80\x80", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},  // past U+10FFFF
      {"cut \xE9\x9F", "\"cut \\uFFFD\\uFFFD\""},
  };
  // Each bad byte gets its own replacement, not each bad sequence: the cut E9 9F gives two, and
  // the four bytes past U+10FFFF give four.
  for (const auto& c : cases) EXPECT_EQ(wavhost::jsonString(c.text), c.json) << c.text;
}

TEST(JsonText, ANameThatIsNotUtf8AlsoCarriesItsBytesInHex) {
  // The replacement character loses the original byte, so pathHex spells out all nine bytes of the
  // name in 18 digits, with ff in the middle.
  EXPECT_EQ(wavhost::JsonObject().name("path", "bad-\xff.wav").number("n", 7).str(),
            "{\"path\":\"bad-\\uFFFD.wav\",\"pathHex\":\"6261642dff2e776176\",\"n\":7}");
  // Valid UTF-8 is written unescaped and gets no hex member.
  EXPECT_EQ(wavhost::JsonObject().name("path", "\xC3\xBCn.wav").str(), "{\"path\":\"\xC3\xBCn.wav\"}");
}

TEST(Utf8Text, TheStrictCheckAndLatin1ForTheRest) {
  EXPECT_TRUE(wavhost::isUtf8(""));
  EXPECT_TRUE(wavhost::isUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
  EXPECT_TRUE(wavhost::isUtf8("\xEF\xBF\xBD"));
  for (const char* bad : {"\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                          "\x80", "\xC3"})
    EXPECT_FALSE(wavhost::isUtf8(bad)) << bad;
  EXPECT_EQ(wavhost::utf8OrWindows1252("Caf\xE9"), "Caf\xC3\xA9");
  EXPECT_EQ(wavhost::utf8OrWindows1252("\xA9 \xFF"), "\xC2\xA9 \xC3\xBF");
  EXPECT_EQ(wavhost::utf8OrWindows1252("Caf\xC3\xA9"), "Caf\xC3\xA9");
  // The quotes and signs of Windows-1252, and U+FFFD for its five undefined bytes.
  EXPECT_EQ(wavhost::utf8OrWindows1252("\x93It\x92s\x94 \x80\x85\x81"),
            "\xE2\x80\x9CIt\xE2\x80\x99s\xE2\x80\x9D \xE2\x82\xAC\xE2\x80\xA6\xEF\xBF\xBD");
}

// A file's text goes out escaped for a terminal and encoded for JSON, the controls of
// direction and lines (which turn or break what follows unseen) among what is escaped.
TEST(FileText, PrintsEscapedAndWritesJsonThatStaysOnOneLine) {
  const struct {
    std::string bytes;
    std::string printable;
    std::string json;
  } cases[] = {
      {"plain", "plain", "\"plain\""},
      {"\x1B[2J\x1B]0;t\x07\r\n", "\\x1B[2J\\x1B]0;t\\x07\\x0D\\x0A", "\"\\u001B[2J\\u001B]0;t\\u0007\\r\\n\""},
      {"a\xE2\x80\xAE" "b\xE2\x81\xA6" "c\xE2\x80\x8F\xD8\x9C\xE2\x80\xA8", "a\\u202Eb\\u2066c\\u200F\\u061C\\u2028",
       "\"a\\u202Eb\\u2066c\\u200F\\u061C\\u2028\""},
      {"\xC2\x9B" "1m", "\\x9B1m", "\"\\u009B1m\""},                        // C1 CSI, as UTF-8
      {"It\x92s \x80", "It\xE2\x80\x99s \xE2\x82\xAC", "\"It\xE2\x80\x99s \xE2\x82\xAC\""},  // Windows-1252
      {"\x9B" "2J", "\xE2\x80\xBA" "2J", "\"\xE2\x80\xBA" "2J\""},          // 0x9B is a quotation mark there
      {"S\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5", "S\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5", "\"S\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printable);
    const wavhost::FileText text = wavhost::FileText::fromBytes(c.bytes);
    EXPECT_EQ(text.printable(), c.printable);
    EXPECT_EQ(text.json(), c.json);
  }
  // Names from the command line are escaped the same way.
  EXPECT_EQ(wavhost::printableText("x\xE2\x80\xAEvaw.exe"), "x\\u202Evaw.exe");
}

// Each control of direction and lines is escaped, in text and in JSON, and its
// neighbours are not.
TEST(FileText, EveryControlOfDirectionAndLinesAndNoOther) {
  const auto utf8 = [](char32_t code) {
    std::string text;
    wavhost::appendUtf8(text, code);
    return text;
  };
  for (const char32_t code : {0x061C, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                              0x2067, 0x2068, 0x2069}) {
    char escaped[8];
    std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(code));
    SCOPED_TRACE(escaped);
    EXPECT_TRUE(wavhost::isLayoutControl(code));
    EXPECT_EQ(wavhost::printableText(utf8(code)), escaped);
    EXPECT_EQ(wavhost::FileText::fromBytes(utf8(code)).json(), std::string("\"") + escaped + "\"");
  }
  for (const char32_t code : {0x061B, 0x061D, 0x200D, 0x2010, 0x2027, 0x202F, 0x2065, 0x206A}) {
    SCOPED_TRACE(static_cast<unsigned>(code));
    EXPECT_FALSE(wavhost::isLayoutControl(code));
    EXPECT_EQ(wavhost::printableText(utf8(code)), utf8(code));
    EXPECT_EQ(wavhost::FileText::fromBytes(utf8(code)).json(), "\"" + utf8(code) + "\"");
  }
}

TEST(DurationText, ClockAndSecondsRoundToTheMillisecond) {
  // Rounding has to come before the split into fields: 0.9995 s becomes 1000 ms and carries into
  // the seconds instead of showing as 0.1000. Hours are neither padded nor capped, so 360000 s
  // reads 100:00:00.000.
  const struct {
    double seconds;
    const char* clock;
    const char* text;
  } cases[] = {
      {0, "0:00:00.000", "0.000"},
      {1, "0:00:01.000", "1.000"},
      {0.9995, "0:00:01.000", "1.000"},
      {59.9994, "0:00:59.999", "59.999"},
      {3723.456, "1:02:03.456", "3723.456"},
      {48695.681, "13:31:35.681", "48695.681"},
      {360000, "100:00:00.000", "360000.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wavhost::clockDuration(c.seconds), c.clock) << c.seconds;
    EXPECT_EQ(wavhost::secondsText(c.seconds), c.text) << c.seconds;
  }
}

// The report's decimals are printf's, byte for byte: exact ties of the binary value
// round to even, and figures of every size keep all their digits.
TEST(DurationText, FixedDecimalsAreThoseOfPrintf) {
  const double values[] = {0, 0.5, 1.5, 2.5, 0.125, 0.375, 0.0005, 0.9995, 1.0005, 2.675, 1e-7, 0.1, 1.0 / 3,
                           4000.0 / 176400, 705.6, 1411.2, 48695.681, 1e15 + 0.5, 1.8446744073709552e19,
                           1e30, 1e300, 123456789.0625};
  for (const double value : values) {
    for (const int decimals : {0, 1, 2, 3, 6}) {
      char expected[400];
      std::snprintf(expected, sizeof(expected), "%.*f", decimals, value);
      std::string text = "x";
      wavhost::appendFixed(text, value, decimals);
      EXPECT_EQ(text, std::string("x") + expected) << value << " with " << decimals;
    }
  }
}

TEST(NumberParsing, ACountIsDecimalFromOneToTheLargest) {
  // The limit itself is accepted and one more is not. 18446744073709551616 is 2^64, which would
  // wrap to 0 in an unchecked sum. Leading zeros are fine up to 20 digits in total.
  const struct {
    const char* text;
    std::uint64_t maximum;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"1", 10, 1},
      {"10", 10, 10},
      {"11", 10, std::nullopt},
      {"0", 10, std::nullopt},
      {"007", 10, 7},
      {"", 10, std::nullopt},
      {"12k", 1000, std::nullopt},
      {"-1", 10, std::nullopt},
      {"+1", 10, std::nullopt},
      {" 1", 10, std::nullopt},
      {"268435456", 1u << 28, 1u << 28},
      {"268435457", 1u << 28, std::nullopt},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},
      {"000000000000000000001", UINT64_MAX, std::nullopt},  // more than 20 digits
  };
  for (const auto& c : cases) EXPECT_EQ(wavhost::parseCount(c.text, c.maximum), c.value) << c.text;
}

TEST(FormatNames, SampleFormatsInFullAndLayouts) {
  const auto format = [](std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
    wavhost::FormatFields fields;
    fields.tag = tag;
    fields.channels = channels;
    fields.bitsPerSample = bits;
    fields.hasBits = true;
    return fields;
  };
  wavhost::FormatFields extensible = format(0xFFFE, 6, 32);
  extensible.extensible = true;
  extensible.validBits = 24;
  extensible.channelMask = 0x3F;
  extensible.subFormat = wavread::guidFromRegistryForm("{00000001-0000-0010-8000-00AA00389B71}");
  const struct {
    wavhost::FormatFields fields;
    const char* sampleFormat;
    const char* layout;
    std::optional<std::uint32_t> blockAlign;
  } cases[] = {
      {format(1, 1, 8), "unsigned 8-bit", "mono", 1},
      {format(1, 2, 16), "signed 16-bit", "stereo", 4},
      {format(1, 1, 12), "signed 12-bit", "mono", 2},
      {format(3, 6, 32), "float 32-bit", "5.1", 24},
      {format(6, 1, 8), "A-law", "mono", 1},
      {format(7, 1, 8), "\xC2\xB5-law", "mono", 1},
      {format(0x11, 2, 4), "IMA ADPCM", "stereo", std::nullopt},
      {format(0x31, 1, 0), "GSM 6.10", "mono", std::nullopt},
      {format(1, 12, 16), "signed 16-bit", "", 24},
      {extensible, "signed 24-bit in 32-bit", "5.1", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampleFormat);
    EXPECT_EQ(wavhost::sampleFormatText(c.fields), c.sampleFormat);
    EXPECT_EQ(wavhost::layoutName(c.fields), c.layout);
    EXPECT_EQ(wavhost::expectedBlockAlign(c.fields), c.blockAlign);
  }
  // A mask that names no layout known here gives no name, whatever the count.
  extensible.channelMask = 0x3000F;
  EXPECT_EQ(wavhost::layoutName(extensible), "");
  // A mask that names fewer (or more) speakers than the channels tells no layout.
  wavhost::FormatFields four = format(0xFFFE, 4, 16);
  four.extensible = true;
  four.channelMask = 0x3;
  EXPECT_EQ(wavhost::layoutName(four), "unknown (mask 0x3)");
  four.channelMask = 0x3F;
  EXPECT_EQ(wavhost::layoutName(four), "unknown (mask 0x3F)");
  four.channelMask = 0x33;
  EXPECT_EQ(wavhost::layoutName(four), "quad");
}

TEST(FormatNames, TheCodingsWritersUseHaveNames) {
  const struct {
    std::uint16_t tag;
    const char* text;
  } cases[] = {
      {0x0020, "32 (Yamaha ADPCM)"},   {0x0045, "69 (G.726 ADPCM)"},  {0x0064, "100 (G.726 ADPCM)"},
      {0x0065, "101 (G.722 ADPCM)"},   {0x028F, "0x028F (G.722 ADPCM)"}, {0x0055, "85 (MPEG Layer 3)"},
      {0x0014, "20 (G.723 ADPCM)"},    {0x0161, "0x0161 (Windows Media Audio 2)"}, {0x1234, "0x1234 (unknown)"},
  };
  for (const auto& c : cases) EXPECT_EQ(wavhost::formatTagText(c.tag), c.text) << c.tag;
}

// MD5 against the digests RFC 1321 gives, and the same digest however the bytes are
// cut into pieces (across the 64-byte blocks and the 56-byte padding edge).
TEST(Md5Digest, TheRfcDigestsWhateverThePieces) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(55, 'x'), nullptr},  // the padding's edges: filled in from the one-piece digest
      {std::string(56, 'x'), nullptr},
      {std::string(64, 'x'), nullptr},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
    wavhost::Md5Digest whole;
    whole.add(bytes, c.text.size());
    const std::string digest = whole.finishHex();
    if (c.digest != nullptr) {
      EXPECT_EQ(digest, c.digest);
    }
    for (const std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 1000u}) {
      wavhost::Md5Digest pieces;
      for (std::size_t at = 0; at < c.text.size(); at += piece)
        pieces.add(bytes + at, std::min(piece, c.text.size() - at));
      EXPECT_EQ(pieces.finishHex(), digest) << "pieces of " << piece;
    }
  }
  // The padding edges against digests worked out apart (55, 56 and 64 times 'x').
  const auto of = [](const std::string& text) {
    wavhost::Md5Digest d;
    d.add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return d.finishHex();
  };
  EXPECT_EQ(of(std::string(55, 'x')), "04364420e25c512fd958a70738aa8f72");
  EXPECT_EQ(of(std::string(56, 'x')), "668a72d5ba17f08e62dabcafad6db14b");
  EXPECT_EQ(of(std::string(64, 'x')), "c1bb4f81d892b2d57947682aeb252456");
}

// UTF-8 of code points at each length's edges, the planes past U+3FFFF among them.
TEST(Utf8Text, EachCodePointIsWrittenInItsBytes) {
  const struct {
    char32_t code;
    const char* bytes;
  } cases[] = {{0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
               {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"}, {0x3FFFF, "\xF0\xBF\xBF\xBF"},
               {0x40000, "\xF1\x80\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string out;
    wavhost::appendUtf8(out, c.code);
    EXPECT_EQ(out, c.bytes) << static_cast<unsigned>(c.code);
    EXPECT_TRUE(wavhost::isUtf8(out));
  }
}

// The oracle for one sequence: decoded by its lead byte's bit pattern alone, it is
// well formed when every continuation byte is 10xxxxxx and the value is a scalar value
// (no surrogate, at most U+10FFFF) written in the shortest form.
std::size_t wellFormedLength(const std::string& bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) length = 2, value = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) length = 3, value = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) length = 4, value = lead & 0x07;
  else return 0;
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  const std::size_t shortest = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
  if (shortest != length || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// Every lead byte with every second byte, and the third and fourth bytes at and just
// past the ends of the continuation range, against the oracle.
TEST(Utf8Sequence, EveryLeadAndSecondByteAgainstTheDecodedValue) {
  const unsigned char tails[] = {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
  int wrong = 0;
  for (unsigned lead = 0; lead < 256; ++lead)
    for (unsigned second = 0; second < 256; ++second)
      for (const unsigned char third : tails)
        for (const unsigned char fourth : tails)
          for (std::size_t size = 1; size <= 4; ++size) {
            const char all[] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                                static_cast<char>(fourth)};
            const std::string bytes(all, size);
            const std::size_t expected = wellFormedLength(bytes);
            if (common::utf8SequenceLength(bytes) != expected && ++wrong <= 10)
              ADD_FAILURE() << std::hex << lead << " " << second << " " << +third << " " << +fourth << " (" << size
                            << " bytes): " << common::utf8SequenceLength(bytes) << " for " << expected;
          }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace wavtools_test
