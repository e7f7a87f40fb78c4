// Reading back the checking layer's report lines: escapes decoded to UTF-8, and
// nothing that could steer a terminal.
#include <gtest/gtest.h>

#include <string>

#include "tools/session/report_field.h"

namespace wavtools_test {
namespace {

TEST(ReportField, DecodesEveryEscapeTheLayerWrites) {
  const struct {
    std::string json;  // the field's text as it stands in the line
    std::string text;
  } cases[] = {
      {"plain words", "plain words"},
      {"C:\\\\Music\\\\take.wav", "C:\\Music\\take.wav"},
      {"a \\\"quote\\\" and a \\/", "a \"quote\" and a /"},
      {"bad-\\ufffd.wav", "bad-\xEF\xBF\xBD.wav"},
      {"bad-\\uFFFD.wav", "bad-\xEF\xBF\xBD.wav"},
      {"\\u00e9t\\u00E9", "\xC3\xA9t\xC3\xA9"},
      {"\\u266b", "\xE2\x99\xAB"},
      {"\\ud83c\\udfb5 tune", "\xF0\x9F\x8E\xB5 tune"},       // a surrogate pair
      {"\\ud83c tune", "\xEF\xBF\xBD tune"},                  // a high half alone
      {"\\ud83c\\u0041", "\xEF\xBF\xBD" "A"},                 // a high half and no low one
      {"\\udfb5", "\xEF\xBF\xBD"},                            // a low half alone
      {"S\xC3\xBC\xC3\x9F" "e", "S\xC3\xBC\xC3\x9F" "e"},     // UTF-8 as written
      {"\\u0001\\u001b[31m\\u007f\\u0085", "??[31m??"},       // controls, C1 too
      {"line\\nbreak\\ttab\\r", "line?break?tab?"},
      {"\\u12", "?12"},                                       // too short to be an escape
      {"\\uzzzz", "?zzzz"},
  };
  for (const auto& c : cases) {
    const std::string line = "{\"event\":\"violation\",\"message\":\"" + c.json + "\",\"thread\":1}";
    EXPECT_EQ(wavhost::reportField(line, "message"), c.text) << c.json;
  }
}

TEST(ReportField, FindsTheNamedFieldAndStopsAtItsEnd) {
  const std::string line = "{\"rule\":\"null-argument\",\"message\":\"said \\\"no\\\"\",\"guide\":\"g.md#x\"}";
  EXPECT_EQ(wavhost::reportField(line, "rule"), "null-argument");
  EXPECT_EQ(wavhost::reportField(line, "message"), "said \"no\"");
  EXPECT_EQ(wavhost::reportField(line, "guide"), "g.md#x");
  EXPECT_EQ(wavhost::reportField(line, "missing"), "");
  EXPECT_EQ(wavhost::reportField("{\"message\":\"cut \\", "message"), "cut \\");
  // An escape cut by the end of the line is read no further than the line.
  EXPECT_EQ(wavhost::reportField("{\"message\":\"cut \\u12", "message"), "cut ?12");
  EXPECT_EQ(wavhost::reportField("{\"message\":\"cut \\ud83c\\u", "message"), "cut \xEF\xBF\xBD?");
}

}  // namespace
}  // namespace wavtools_test
