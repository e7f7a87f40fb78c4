// info's record of a file, field by field, made through the real module: what the
// module reads, what the tool reads of files the module refuses (RIFX, RF64, BW64,
// 48 kHz extensible PCM), the frames of every kind of coding, cue points and the
// coding history; and that no text of a file reaches the text, JSON or --field
// output with a control in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "rf64_file.h"
#include "scratch_files.h"
#include "tests/support/module_test.h"
#include "tests/support/wav_fixture.h"
#include "tools/commands/info_output.h"
#include "tools/commands/info_record.h"
#include "tools/picture/waveform.h"
#include "common/guid_text.h"
#include "tools/report/status_words.h"
#include "tools/report/utf8_text.h"
#include "tools/wav/format_names.h"

namespace wavtools_test {
namespace {

using namespace wavread_test;
using wavhost::FramesFrom;
using wavhost::InfoField;
using wavhost::InfoRecord;

Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }

// A LIST chunk's body of form `form` with the entries, each padded to an even size.
Bytes listBody(const char* form, const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes body = text(form);
  for (const auto& [id, bytes] : entries) {
    body.insert(body.end(), id.begin(), id.end());
    putLe32(body, static_cast<std::uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2 != 0) body.push_back(0);
  }
  return body;
}

// A label or note of an adtl list: the cue point's id, then the text and its zero.
Bytes cueText(std::uint32_t id, const std::string& words) {
  Bytes body;
  putLe32(body, id);
  body.insert(body.end(), words.begin(), words.end());
  body.push_back(0);
  return body;
}

// A cue chunk's body: each point's id and sample offset.
Bytes cueBody(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& points) {
  Bytes body;
  putLe32(body, static_cast<std::uint32_t>(points.size()));
  for (const auto& [id, frame] : points) {
    putLe32(body, id);
    putLe32(body, 0);
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    putLe32(body, 0);
    putLe32(body, 0);
    putLe32(body, frame);
  }
  return body;
}

// A bext chunk: the description, the originator and the coding history.
Bytes bextBody(const std::string& description, const std::string& originator, const std::string& history) {
  Bytes body(602, 0);
  std::memcpy(body.data(), description.data(), std::min<std::size_t>(description.size(), 256));
  std::memcpy(body.data() + 256, originator.data(), std::min<std::size_t>(originator.size(), 32));
  body.insert(body.end(), history.begin(), history.end());
  return body;
}

// The canonical file's RIFX form: the head and every size and field big-endian.
Bytes rifxOf(Bytes file) {
  file[3] = 'X';
  const auto swap = [&](std::size_t at, std::size_t width) { std::reverse(file.begin() + at, file.begin() + at + width); };
  for (const std::size_t at : {4, 16, 24, 28, 40}) swap(at, 4);
  for (const std::size_t at : {20, 22, 32, 34}) swap(at, 2);
  return file;
}

Bytes rf64Of(const char* head, const Bytes& samples, std::uint64_t dataSize) {
  Rf64Layout layout;
  layout.head = head;
  layout.dataSize = dataSize;
  return rf64File(layout, samples);
}

class InfoRecordTest : public ModuleTest {
 protected:
  InfoRecord record(const Bytes& file) { return wavhost::infoRecord(host, folder.file("record.wav", file)); }
  ScratchFolder folder;
};

TEST_F(InfoRecordTest, AFileTheModuleReadsHasBothReadingsFieldByField) {
  const Bytes file = WavBuilder().riff().fmt(pcm(2, 44100, 16)).data(pattern(400)).bytes();
  const InfoRecord r = record(file);
  ASSERT_FALSE(r.failed()) << r.failure->message();
  ASSERT_TRUE(r.module && r.own && r.own->format);
  EXPECT_EQ(r.module->sound.frameCount, 100u);
  EXPECT_EQ(r.module->sound.sampleRate, 44100u);
  EXPECT_EQ(r.own->form, wavhost::RiffForm::Riff);
  EXPECT_EQ(r.own->format->channels, 2u);
  EXPECT_EQ(r.own->dataOffset, 44u);
  EXPECT_EQ(r.own->length.declaredBytes, 400u);
  EXPECT_EQ(r.own->length.presentBytes, 400u);
  EXPECT_EQ(r.own->length.frames, 100u);
  EXPECT_EQ(r.own->length.from, FramesFrom::Bytes);
  EXPECT_EQ(r.own->fileSize, file.size());
  EXPECT_TRUE(r.own->tags.empty());
  EXPECT_TRUE(r.own->warnings.empty());
  EXPECT_EQ(r.frames(), 100u);
  EXPECT_FALSE(r.framesDiffer());
  EXPECT_DOUBLE_EQ(r.seconds(), 100.0 / 44100);
  EXPECT_EQ(wavhost::infoField(r, "presentFrames"), "100");
  EXPECT_EQ(wavhost::infoField(r, "frameCount"), "100");
  EXPECT_EQ(wavhost::infoField(r, "layout"), "stereo");
  EXPECT_EQ(wavhost::infoField(r, "presentSeconds"), "0.002268");
  EXPECT_EQ(wavhost::infoField(r, "warnings"), "[]");
  EXPECT_EQ(wavhost::infoField(r, "error"), std::nullopt);
}

// The module refuses these; the tool still tells what they hold, and the record
// carries the refusal and its reason.
TEST_F(InfoRecordTest, AWaveFileTheModuleRefusesIsDescribedFromTheToolsOwnReading) {
  const Bytes samples = pattern(600);
  const struct {
    const char* name;
    Bytes file;
    wavhost::RiffForm form;
    std::uint32_t rate;
    std::uint64_t frames;
    const char* reason;
  } cases[] = {
      {"48 kHz 24-bit extensible PCM", WavBuilder().riff().fmt(extensibleFormat(2, 48000, 24, 24, 3)).data(samples).bytes(),
       wavhost::RiffForm::Riff, 48000, 100, "the samples are PCM, but this module takes every format tag other than 1"},
      {"RIFX", rifxOf(canonicalWav(pcm(2, 22050, 16), samples)), wavhost::RiffForm::Rifx, 22050, 150,
       "the file is RIFX"},
      {"RF64", rf64Of("RF64", samples, samples.size()), wavhost::RiffForm::Rf64, 22050, 300, "the file is RF64"},
      {"BW64", rf64Of("BW64", samples, samples.size()), wavhost::RiffForm::Rf64, 22050, 300, "the file is BW64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InfoRecord r = record(c.file);
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.failure->status, wavread::kErrBadWaveFile);
    EXPECT_NE(r.failure->reason.find(c.reason), std::string::npos) << r.failure->reason;
    EXPECT_FALSE(r.module);
    ASSERT_TRUE(r.own && r.own->format);
    EXPECT_EQ(r.own->form, c.form);
    EXPECT_EQ(r.own->format->sampleRate, c.rate);
    EXPECT_EQ(r.own->length.presentBytes, samples.size());
    EXPECT_EQ(r.own->length.frames, c.frames);
    EXPECT_EQ(r.frames(), c.frames);
    EXPECT_EQ(wavhost::infoField(r, "sampleRate"), std::to_string(c.rate));
    EXPECT_EQ(wavhost::infoField(r, "presentFrames"), std::to_string(c.frames));
    EXPECT_EQ(wavhost::infoField(r, "statusName"), "badWaveFile");
    EXPECT_EQ(wavhost::infoField(r, "frameCount"), std::nullopt);  // the module's, and it read nothing
    const std::string shown = wavhost::infoText(r);
    EXPECT_NE(shown.find("  module           refuses the file: not a usable WAV file: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("  frames           " + std::to_string(c.frames) + "\n"), std::string::npos) << shown;
  }
  // What is not WAVE gets the refusal alone.
  const InfoRecord text = record(Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  ASSERT_TRUE(text.failed());
  EXPECT_FALSE(text.own);
  EXPECT_EQ(wavhost::infoText(text), "");
  const InfoRecord avi = record(WavBuilder().riff("AVI ").fmt(pcm(1, 8000, 8)).data(samples).bytes());
  EXPECT_FALSE(avi.own);
}

// RF64 sizes come from the ds64 chunk, also past 4 GiB and up to 2^64 - 1, without
// wrapping the end they declare.
TEST_F(InfoRecordTest, AnRf64DataSizeOfTheDs64ChunkStandsWhereverItReaches) {
  const Bytes samples = pattern(600);
  for (const std::uint64_t declared : {std::uint64_t{600}, std::uint64_t{1} << 33, UINT64_MAX}) {
    SCOPED_TRACE(declared);
    const InfoRecord r = record(rf64Of("RF64", samples, declared));
    ASSERT_TRUE(r.own && r.own->format);
    EXPECT_EQ(r.own->length.declaredBytes, declared);
    EXPECT_EQ(r.own->length.presentBytes, samples.size());
    EXPECT_EQ(r.own->length.frames, 300u);
    const bool cut = declared != samples.size();
    EXPECT_EQ(r.own->warnings.size(), cut ? 1u : 0u);
    if (cut) {
      EXPECT_EQ(r.own->warnings[0], "the data chunk declares " + std::to_string(declared) +
                                        " bytes and the file holds 600 of them: frames and duration count the bytes present");
    }
  }
}

TEST_F(InfoRecordTest, FramesAreCountedAsEachCodingStoresThem) {
  WaveFormat twelve = pcm(4, 8000, 12);  // scipy's test file: 2 bytes a sample, 8 a frame
  WaveFormat oddAlign = pcm(2, 22050, 16);
  oddAlign.blockAlign = 6;
  WaveFormat smallAlign = pcm(2, 22050, 16);
  smallAlign.blockAlign = 2;
  WaveFormat mp3 = withTag(pcm(2, 44100, 0), 0x0055);
  mp3.blockAlign = 1;
  mp3.bytesPerSecond = 16000;
  Bytes fact;
  putLe32(fact, 23155);
  const struct {
    const char* name;
    Bytes file;
    std::uint64_t frames;
    FramesFrom from;
    std::uint32_t moduleFrames;
    const char* warning;  // the start of a warning the record must carry, or null for none
  } cases[] = {
      {"12-bit, 4 channels", canonicalWav(twelve, pattern(72)), 9, FramesFrom::Bytes, 12, nullptr},
      {"20-bit mono", canonicalWav(pcm(1, 8000, 20), pattern(30)), 10, FramesFrom::Bytes, 12, nullptr},
      {"5-bit mono", canonicalWav(pcm(1, 8000, 5), pattern(10)), 10, FramesFrom::Bytes, 16, nullptr},
      {"a block align that disagrees", canonicalWav(oddAlign, pattern(400)), 66, FramesFrom::Bytes, 100,
       "the block align is 6 bytes, but 2 channels of 16 bits make 4: frames count 6 bytes each"},
      {"a block align too small for the samples", canonicalWav(smallAlign, pattern(400)), 100, FramesFrom::Bytes, 100,
       "the block align is 2 bytes, but 2 channels of 16 bits make 4: frames count 4 bytes each"},
      {"MPEG Layer 3 with a fact chunk",
       WavBuilder().riff().fmt(formatWithExtension(mp3, pattern(12))).chunk("fact", fact).data(pattern(1000)).bytes(),
       23155, FramesFrom::Fact, 0, "0 bits per sample"},
      {"an unknown coding by its bits", canonicalWav(withTag(pcm(1, 8000, 4), 0x1234), pattern(100)), 200,
       FramesFrom::Bits, 200, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InfoRecord r = record(c.file);
    ASSERT_FALSE(r.failed()) << r.failure->message();
    ASSERT_TRUE(r.own && r.module);
    EXPECT_EQ(r.own->length.frames, c.frames);
    EXPECT_EQ(r.own->length.from, c.from);
    EXPECT_EQ(r.module->sound.frameCount, c.moduleFrames);
    EXPECT_EQ(r.frames(), c.frames);
    EXPECT_EQ(r.framesDiffer(), c.frames != c.moduleFrames);
    if (c.warning != nullptr) {
      ASSERT_EQ(r.own->warnings.size(), 1u);
      EXPECT_EQ(r.own->warnings[0].rfind(c.warning, 0), 0u) << r.own->warnings[0];
    } else {
      EXPECT_TRUE(r.own->warnings.empty()) << r.own->warnings[0];
    }
  }
}

// plot and levels read as many frames as info counts, by the same unit, from the one
// frame arithmetic: also where the block align disagrees with the format, and where
// a block codec has two fact chunks.
TEST_F(InfoRecordTest, InfoCountsTheFramesPlotDraws) {
  WaveFormat oddAlign = pcm(2, 22050, 16);
  oddAlign.blockAlign = 6;
  WaveFormat smallAlign = pcm(2, 22050, 16);
  smallAlign.blockAlign = 2;
  WaveFormat wide = pcm(1, 22050, 24);
  wide.blockAlign = 4;
  WaveFormat packedTwelve = pcm(4, 8000, 12);
  packedTwelve.blockAlign = 6;
  WaveFormat ima = withTag(pcm(1, 8000, 4), 0x11);
  ima.blockAlign = 256;
  Bytes fact1500, fact1400;
  putLe32(fact1500, 1500);
  putLe32(fact1400, 1400);
  const Bytes twoFacts = WavBuilder()
                             .riff()
                             .fmt(formatWithExtension(ima, Bytes{0xF9, 0x01}))
                             .chunk("fact", fact1500)
                             .data(pattern(768))
                             .chunk("fact", fact1400)
                             .bytes();
  for (const Bytes& file : {canonicalWav(oddAlign, pattern(400)), canonicalWav(smallAlign, pattern(402)),
                            canonicalWav(wide, pattern(401)), canonicalWav(packedTwelve, pattern(800)),
                            canonicalWav(pcm(3, 8000, 8), pattern(100)), twoFacts}) {
    const std::string path = folder.file("record.wav", file);
    const InfoRecord r = wavhost::infoRecord(host, path);
    ASSERT_TRUE(r.own && r.own->format);
    const wavhost::RiffWalk walk = wavhost::walkRiff(path);
    const wavhost::Expected<wavhost::FileSamples> samples = wavhost::fileSamples(walk, wavhost::judgeScan(walk));
    ASSERT_TRUE(samples) << samples.failure().words;
    EXPECT_EQ(samples->frames, r.own->length.frames);
    if (r.own->format->tag == 1) {
      EXPECT_EQ(samples->layout.unitBytes, wavhost::frameBytes(*r.own->format));
    }
  }
}

TEST_F(InfoRecordTest, AMaskThatNamesFewerSpeakersThanChannelsGivesNoLayout) {
  const InfoRecord r = record(WavBuilder().riff().fmt(extensibleFormat(4, 44100, 16, 16, 0x3)).data(pattern(80)).bytes());
  ASSERT_TRUE(r.own && r.own->format);
  EXPECT_EQ(wavhost::infoField(r, "layout"), "unknown (mask 0x3)");
  EXPECT_NE(wavhost::infoText(r).find("  channels         4 (unknown (mask 0x3))\n"), std::string::npos);
}

TEST_F(InfoRecordTest, TagsCuePointsAndTheCodingHistory) {
  const Bytes info = listBody("INFO", {{"INAM", text("First")}, {"INAM", text("Second")}, {"ICMT", text("It\x92s \x93" "done\x94")},
                                       {"IPRT", text("7")}, {"ITRK", text("8")}});
  const Bytes adtl = listBody("adtl", {{"labl", cueText(1, "Verse")}, {"note", cueText(2, "Loud here")},
                                       {"labl", cueText(1, "Not the first")}, {"labl", cueText(9, "No such point")}});
  const Bytes file = WavBuilder()
                         .riff()
                         .fmt(pcm(1, 8000, 8))
                         .chunk("LIST", info)
                         .chunk("bext", bextBody("Take 3", "Desk", "A=PCM,F=48000,W=24\r\nA=PCM,F=8000,W=8\r\n"))
                         .data(pattern(8000))
                         .chunk("cue ", cueBody({{1, 0}, {2, 4000}}))
                         .chunk("LIST", adtl)
                         .bytes();
  const InfoRecord r = record(file);
  ASSERT_TRUE(r.own);
  // One value a key: the first title, the first of the two track ids.
  ASSERT_EQ(r.own->tags.size(), 6u);
  EXPECT_EQ(r.own->tags[0].key, "title");
  EXPECT_EQ(r.own->tags[0].value, "First");
  EXPECT_EQ(r.own->tags[1].key, "comment");
  EXPECT_EQ(r.own->tags[1].value, "It\xE2\x80\x99s \xE2\x80\x9C" "done\xE2\x80\x9D");  // Windows-1252
  EXPECT_EQ(r.own->tags[2].key, "track");
  EXPECT_EQ(r.own->tags[2].value, "7");
  EXPECT_EQ(r.own->tags[3].key, "description");
  EXPECT_EQ(r.own->tags[4].key, "originator");
  EXPECT_EQ(r.own->tags[5].key, "timeReference");
  ASSERT_EQ(r.own->cuePoints.size(), 2u);
  EXPECT_EQ(r.own->cuePoints[0].id, 1u);
  EXPECT_EQ(r.own->cuePoints[0].frame, 0u);
  EXPECT_EQ(r.own->cuePoints[0].label, "Verse");
  EXPECT_TRUE(r.own->cuePoints[0].note.empty());
  EXPECT_EQ(r.own->cuePoints[1].frame, 4000u);
  EXPECT_EQ(r.own->cuePoints[1].note, "Loud here");
  ASSERT_EQ(r.own->codingHistory.size(), 2u);
  EXPECT_EQ(r.own->codingHistory[0], "A=PCM,F=48000,W=24");
  EXPECT_EQ(r.own->codingHistory[1], "A=PCM,F=8000,W=8");

  // Each key once in JSON, and Windows-1252 text as the characters it means.
  const std::string json = wavhost::infoJson(r);
  EXPECT_EQ(json.find("\"title\""), json.rfind("\"title\""));
  EXPECT_EQ(json.find("\"track\""), json.rfind("\"track\""));
  EXPECT_EQ(wavhost::infoField(r, "tags"),
            "{\"title\":\"First\",\"comment\":\"It\xE2\x80\x99s \xE2\x80\x9C" "done\xE2\x80\x9D\",\"track\":\"7\","
            "\"description\":\"Take 3\",\"originator\":\"Desk\",\"timeReference\":0}");
  EXPECT_EQ(wavhost::infoField(r, "cuePoints"),
            "[{\"id\":1,\"frame\":0,\"label\":\"Verse\"},{\"id\":2,\"frame\":4000,\"note\":\"Loud here\"}]");
  EXPECT_EQ(wavhost::infoField(r, "codingHistory"), "[\"A=PCM,F=48000,W=24\",\"A=PCM,F=8000,W=8\"]");
  const std::string shown = wavhost::infoText(r);
  EXPECT_NE(shown.find("\n  cue point        1 at frame 0 (0.000 s): Verse\n"
                       "  cue point        2 at frame 4000 (0.500 s) (note: Loud here)\n"
                       "  coding history   A=PCM,F=48000,W=24\n"
                       "                   A=PCM,F=8000,W=8\n"),
            std::string::npos)
      << shown;
}

// What may reach a terminal or a JSON reader from a file's text: no C0 control but the
// line ends the tool writes, no DEL, no C1 control, no control of direction or lines,
// and valid UTF-8.
void expectNoControls(const std::string& out, bool lineEnds, const std::string& what) {
  EXPECT_TRUE(wavhost::isUtf8(out)) << what << ": " << out;
  for (std::size_t at = 0; at < out.size(); ++at) {
    const auto byte = static_cast<unsigned char>(out[at]);
    const auto next = at + 1 < out.size() ? static_cast<unsigned char>(out[at + 1]) : 0;
    const auto third = at + 2 < out.size() ? static_cast<unsigned char>(out[at + 2]) : 0;
    const bool control = (byte < 0x20 && !(lineEnds && byte == '\n')) || byte == 0x7F ||
                         (byte == 0xC2 && next >= 0x80 && next <= 0x9F) ||  // C1
                         (byte == 0xD8 && next == 0x9C) ||                  // U+061C
                         (byte == 0xE2 && next == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE))) ||
                         (byte == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9);  // the isolates
    if (control) {
      ADD_FAILURE() << what << ": a control at byte " << at << " of " << out;
      return;
    }
  }
}

// Controls in every text a file can carry into info's record: every INFO name, an id
// of controls, the bext fields and coding history, labels and notes.
TEST_F(InfoRecordTest, NoTextOfAFileReachesAnyOutputWithAControl) {
  // Well-formed UTF-8 with ESC sequences, BEL, CR LF, a C1 CSI, U+202E and U+2066; and
  // bytes that are not UTF-8 around the same controls.
  const std::string utf8 = "\x1B[2J\x1B]0;t\x07\r\n\xC2\x9B" "1m\xE2\x80\xAE" "evil\xE2\x81\xA6\xE2\x80\xA8\xD8\x9C" "x";
  const std::string eightBit = "\x1B[31m\x9B" "2J\r\n\x85\xFF";
  std::vector<std::pair<std::string, Bytes>> entries;
  int i = 0;
  for (const char* id : {"INAM", "IART", "IPRD", "ITRK", "ICRD", "IGNR", "ICMT", "ICOP", "ISFT", "IENG", "ITCH", "IKEY",
                         "ISBJ", "ISRC", "ICMS", "ILNG", "IMED", "I\x1B[m", "\x9B\x1B]\x07"})
    entries.push_back({id, text(i++ % 2 == 0 ? utf8 : eightBit)});
  const std::string bextFields = utf8 + std::string(256 - utf8.size(), 'a') + eightBit;
  const Bytes file = WavBuilder()
                         .riff()
                         .fmt(pcm(1, 8000, 8))
                         .chunk("LIST", listBody("INFO", entries))
                         .chunk("bext", bextBody(bextFields, eightBit, utf8 + "\r\n" + eightBit))
                         .chunk("\x1B[2J", pattern(2))
                         .data(pattern(100))
                         .chunk("cue ", cueBody({{1, 10}, {2, 20}}))
                         .chunk("LIST", listBody("adtl", {{"labl", cueText(1, utf8)}, {"note", cueText(1, eightBit)},
                                                         {"ltxt", cueText(2, std::string(16, 'x') + utf8)}}))
                         .bytes();
  const InfoRecord r = record(file);
  ASSERT_TRUE(r.own);
  ASSERT_EQ(r.own->tags.size(), entries.size() + 3);  // description, originator, time reference
  ASSERT_EQ(r.own->cuePoints.size(), 2u);
  EXPECT_FALSE(r.own->cuePoints[1].label.empty());  // ltxt's text
  ASSERT_EQ(r.own->codingHistory.size(), 4u);  // the CR LF inside each text ends a line

  const std::string shown = wavhost::infoText(r);
  expectNoControls(shown, true, "the text report");
  // The file's texts add no line: the report has its fixed lines and one a tag, point
  // and history line.
  const std::size_t lines = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n'));
  EXPECT_EQ(lines, 15 + r.own->tags.size() + 2 + 4) << shown;
  const std::string json = wavhost::infoJson(r);
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.find('\n'), json.size() - 1);
  expectNoControls(json.substr(0, json.size() - 1), false, "the JSON line");
  for (const std::string_view name : wavhost::infoFieldNames())
    if (const std::optional<std::string> value = wavhost::infoField(r, name))
      expectNoControls(*value, false, "--field " + std::string(name));
  expectNoControls(wavhost::infoFailureLine(wavhost::failedRecord(utf8, wavhost::failure(utf8, eightBit))), true,
                   "a failure's line");
}

// Names and words reach the JSON line escaped as JSON requires, whichever way the line
// writes them: quotes and backslashes escaped, controls as \u escapes, a name that is not
// UTF-8 with U+FFFD and its bytes in hex beside.
TEST(InfoJson, NamesAndWordsAreEscaped) {
  const struct {
    std::string name;
    const char* path;  // the path member as the line writes it
  } cases[] = {
      {"plain.wav", "\"path\":\"plain.wav\""},
      {"back\\slash.wav", "\"path\":\"back\\\\slash.wav\""},
      {"a \"quoted\" name.wav", "\"path\":\"a \\\"quoted\\\" name.wav\""},
      {"tab\there.wav", "\"path\":\"tab\\there.wav\""},
      {"bell\x07.wav", "\"path\":\"bell\\u0007.wav\""},
      {"caf\xC3\xA9.wav", "\"path\":\"caf\xC3\xA9.wav\""},
      {"bad\xFF.wav", "\"path\":\"bad\\uFFFD.wav\",\"pathHex\":\"626164ff2e776176\""},
  };
  for (const auto& c : cases) {
    const InfoRecord r = wavhost::failedRecord(c.name, wavhost::failure(c.name, "no such file \\ \"here\""));
    const std::string json = wavhost::infoJson(r);
    EXPECT_EQ(json.rfind(std::string("{") + c.path + ",", 0), 0u) << json;
    EXPECT_NE(json.find("\"error\":\""), std::string::npos) << json;
    EXPECT_NE(json.find("no such file \\\\ \\\"here\\\""), std::string::npos) << json;
  }
}

// Every GUID is written as it is, also where the files before it on the same thread had
// GUIDs that differ from it only in their last bytes, and each status as it is.
TEST(InfoJson, EachGuidAndStatusIsWrittenAsItIs) {
  for (int round = 0; round < 2; ++round) {
    for (std::uint8_t last = 0; last < 6; ++last) {
      InfoRecord r;
      r.path = "x.wav";
      r.module.emplace();
      const wavread::Guid guid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, static_cast<std::uint8_t>(round), last}};
      r.module->sound.encodingId = guid;
      r.module->compressionId = guid;
      r.module->sound.transferFormatId = wavread::Guid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, last}};
      EXPECT_EQ(wavhost::infoField(r, "encodingId"), common::guidText(guid));
      EXPECT_EQ(wavhost::infoField(r, "compressionId"), common::guidText(guid));
      EXPECT_EQ(wavhost::infoField(r, "transferFormatId"), common::guidText(r.module->sound.transferFormatId));
      const InfoRecord failed = wavhost::failedRecord("y.wav", wavhost::statusFailure("y.wav", 0x80041000u + last));
      EXPECT_EQ(wavhost::infoField(failed, "status"), wavhost::statusHex(0x80041000u + last));
    }
  }
}

// The names --field accepts and the unknown-name message lists are the names the JSON
// writes: each one written is listed, and each one listed is written for some file.
TEST_F(InfoRecordTest, TheFieldNamesAreTheNamesTheJsonWrites) {
  // Records each field written, and whether each file's fields came in the table's order.
  struct Keys final : wavhost::InfoMembers {
    void number(InfoField field, std::uint64_t) override { add(field); }
    void seconds(InfoField field, double) override { add(field); }
    void word(InfoField field, std::string_view) override { add(field); }
    void name(InfoField field, const std::string& value) override {
      (void)value;
      add(field);
      add(InfoField::PathHex);  // written where the name is not UTF-8
    }
    void text(InfoField field, const wavhost::FileText&) override { add(field); }
    void json(InfoField field, const std::string&) override { add(field); }
    void add(InfoField field) {
      const int index = static_cast<int>(field);
      EXPECT_GT(index, last) << wavhost::infoKey(field) << " out of the table's order";
      last = index;
      seen.insert(std::string(wavhost::infoKey(field)));
    }
    std::set<std::string> seen;
    int last = -1;
  } keys;
  Bytes fact;
  putLe32(fact, 1000);
  WaveFormat ima = withTag(pcm(1, 22050, 4), 0x11);
  ima.blockAlign = 256;
  const Bytes files[] = {
      WavBuilder().riff().fmt(extensibleFormat(2, 44100, 24, 24, 3)).chunk("fact", fact).data(pattern(60))
          .chunk("LIST", listBody("INFO", {{"INAM", text("t")}})).chunk("bext", bextBody("d", "o", "A=PCM"))
          .chunk("cue ", cueBody({{1, 0}})).chunk("smpl", Bytes(36, 0)).chunk("inst", Bytes(8, 1))
          .chunk("acid", Bytes(24, 0)).chunk("iXML", text("<x/>")).chunk("axml", text("<y/>")).bytes(),
      WavBuilder().riff().fmt(formatWithExtension(ima, {0xF9, 0x01})).chunk("fact", fact).data(pattern(512)).bytes(),
      Bytes{'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Bytes& file : files) {
    keys.last = -1;
    InfoRecord r = record(file);
    r.soundMd5 = "d41d8cd98f00b204e9800998ecf8427e";
    wavhost::writeMembers(r, keys);
  }
  const std::vector<std::string_view>& names = wavhost::infoFieldNames();
  for (const std::string& key : keys.seen)
    EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << key << " is written but not listed";
  for (const std::string_view name : names)
    EXPECT_EQ(keys.seen.count(std::string(name)), 1u) << name << " is listed but never written";
}

// A big-endian (RIFX) file of IMA ADPCM with a fact chunk, laid out by hand: every
// size and field in the big-endian order.
Bytes rifxImaWithFact() {
  Bytes file;
  const auto be = [&](std::uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  const auto id = [&](const char* four) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(four[i]));
  };
  id("RIFX");
  be(4 + 28 + 12 + 8 + 512, 4);
  id("WAVE");
  id("fmt ");
  be(20, 4);
  be(0x11, 2);     // IMA ADPCM
  be(1, 2);        // channels
  be(8000, 4);     // rate
  be(4055, 4);     // bytes per second
  be(256, 2);      // block align
  be(4, 2);        // bits
  be(2, 2);        // extension size
  be(505, 2);      // samples per block
  id("fact");
  be(4, 4);
  be(1000, 4);
  id("data");
  be(512, 4);
  file.resize(file.size() + 512, 0x11);
  return file;
}

// Crafted files and what info says of them, field by field: each row a file that
// shows one way of reading a field wrong.
TEST_F(InfoRecordTest, CraftedFilesAreDescribedAsTheyAre) {
  const auto subFormat = [](std::uint32_t data1) {
    wavread::Guid guid = kPcmSubFormat;
    guid.data1 = data1;
    return guid;
  };
  Bytes bext345(345, 0);
  Bytes bext346(346, 0);
  bext346[338] = 0x44;  // the 64-bit time reference at 338: 0x0102030405060744
  for (int i = 1; i < 8; ++i) bext346[338 + i] = static_cast<std::uint8_t>(8 - i);
  const std::uint64_t reference = 0x0102030405060744ull;
  const Bytes samples = pattern(240);
  const struct {
    const char* name;
    Bytes file;
    std::vector<std::pair<const char*, const char*>> fields;  // nullptr: the field is absent
  } cases[] = {
      {"sub-format tag 0xFFFF", WavBuilder().riff().fmt(extensibleFormat(2, 44100, 16, 16, 3, subFormat(0xFFFF))).data(samples).bytes(),
       {{"subFormat", "tag 0xFFFF (unknown)"}, {"formatName", "extensible"}}},
      {"sub-format past 16 bits", WavBuilder().riff().fmt(extensibleFormat(2, 44100, 16, 16, 3, subFormat(0x10000))).data(samples).bytes(),
       {{"subFormat", "{00010000-0000-0010-8000-00AA00389B71}"}}},
      {"sub-format 3", WavBuilder().riff().fmt(extensibleFormat(1, 44100, 32, 32, 4, subFormat(3))).data(samples).bytes(),
       {{"subFormat", "IEEE float"}, {"sampleFormat", "float 32-bit"}, {"layout", "mono"}}},
      {"mask 0x60F", WavBuilder().riff().fmt(extensibleFormat(6, 44100, 16, 16, 0x60F)).data(samples).bytes(),
       {{"layout", "5.1 (side)"}, {"channelMask", "1551"}}},
      {"mask 0x3F", WavBuilder().riff().fmt(extensibleFormat(6, 44100, 16, 16, 0x3F)).data(samples).bytes(),
       {{"layout", "5.1"}}},
      {"mask 0x63F", WavBuilder().riff().fmt(extensibleFormat(8, 44100, 16, 16, 0x63F)).data(pattern(256)).bytes(),
       {{"layout", "7.1"}}},
      {"mask 0x607", WavBuilder().riff().fmt(extensibleFormat(5, 44100, 16, 16, 0x607)).data(pattern(250)).bytes(),
       {{"layout", "5.0 (side)"}}},
      {"a 14-byte format chunk", WavBuilder().riff().fmt(firstBytes(formatFields(pcm(2, 22050, 16)), 14)).data(samples).bytes(),
       {{"sampleFormat", "PCM, bits unknown"}, {"channelCount", "2"}, {"blockAlign", "4"}}},
      {"a 16-byte format chunk", WavBuilder().riff().fmt(formatFields(pcm(2, 22050, 16))).data(samples).bytes(),
       {{"sampleFormat", "signed 16-bit"}, {"bitsPerSample", "16"}}},
      {"RIFX with a fact chunk", rifxImaWithFact(),
       {{"form", "RIFX"}, {"formatTag", "17"}, {"formatName", "IMA ADPCM"}, {"sampleRate", "8000"}, {"channelCount", "1"},
        {"bytesPerSecond", "4055"}, {"blockAlign", "256"}, {"bitsPerSample", "4"}, {"factFrames", "1000"},
        {"presentFrames", "1000"}, {"framesFrom", "fact"}}},
      {"a bext of 345 bytes", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("bext", bext345).data(samples).bytes(),
       {{"tags", nullptr}}},
      {"a bext of 346 bytes", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("bext", bext346).data(samples).bytes(),
       {{"tags", nullptr}}},  // filled in below
      {"a coding history padded with zeros and spaces",
       WavBuilder().riff().fmt(pcm(1, 8000, 8))
           .chunk("bext", concat(bextBody("", "", "A=PCM,F=8000  \r\nT=desk \r\n"), Bytes(10, 0))).data(samples).bytes(),
       {{"codingHistory", "[\"A=PCM,F=8000\",\"T=desk\"]"}}},
      {"a 1-byte iXML chunk", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("iXML", text("x")).data(samples).bytes(),
       {{"ixml", "x"}, {"axml", nullptr}}},
      {"a second cue point cut short by a byte",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("cue ", firstBytes(cueBody({{1, 10}, {2, 20}}), 51)).data(samples).bytes(),
       {{"cuePoints", "[{\"id\":1,\"frame\":10}]"}}},
      {"three cue points", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("cue ", cueBody({{5, 10}, {6, 20}, {7, 240}})).data(samples).bytes(),
       {{"cuePoints", "[{\"id\":5,\"frame\":10},{\"id\":6,\"frame\":20},{\"id\":7,\"frame\":240}]"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InfoRecord r = record(c.file);
    ASSERT_TRUE(r.own);
    for (const auto& [field, expected] : c.fields) {
      SCOPED_TRACE(field);
      std::optional<std::string> want = expected != nullptr ? std::optional<std::string>(expected) : std::nullopt;
      if (std::string(c.name) == "a bext of 346 bytes") want = "{\"timeReference\":" + std::to_string(reference) + "}";
      EXPECT_EQ(wavhost::infoField(r, field), want);
    }
  }
  // The walk keeps the first 1000 cue points and the first 1000 sampler loops, each
  // whole, and no part of the next.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> points;
  for (std::uint32_t i = 0; i < 1001; ++i) points.emplace_back(i + 1, i);
  Bytes smpl(36, 0);
  smpl[28] = 0xE9;  // 1001 loops
  smpl[29] = 0x03;
  for (std::uint32_t i = 0; i < 1001; ++i) {
    putLe32(smpl, i);
    for (int f = 0; f < 5; ++f) putLe32(smpl, i);
  }
  const InfoRecord many = record(
      WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("cue ", cueBody(points)).chunk("smpl", smpl).data(pattern(2000)).bytes());
  ASSERT_TRUE(many.own && many.own->sampler);
  EXPECT_EQ(many.own->cuePoints.size(), 1000u);
  EXPECT_EQ(many.own->cuePoints.back().frame, 999u);
  EXPECT_EQ(many.own->sampler->declaredLoops, 1001u);
  EXPECT_EQ(many.own->sampler->loops.size(), 1000u);
  EXPECT_EQ(many.own->sampler->loops.back().count, 999u);
  // Tags whose names differ by one character from their neighbours' (docs/wavhost.md's
  // format names).
  const struct {
    std::uint16_t tag;
    const char* name;
  } names[] = {{0x0092, "AC-3 (S/PDIF)"}, {0x2000, "AC-3"}, {0x0045, "G.726 ADPCM"}, {0x0064, "G.726 ADPCM"},
               {0x0065, "G.722 ADPCM"}, {0x0031, "GSM 6.10"}, {0x0055, "MPEG Layer 3"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.tag);
    ASSERT_NE(wavhost::formatTagName(n.tag), nullptr);
    EXPECT_STREQ(wavhost::formatTagName(n.tag), n.name);
  }
}

}  // namespace
}  // namespace wavtools_test
