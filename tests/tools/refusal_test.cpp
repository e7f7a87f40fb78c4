// The tool's judgement of a walk by the module's rules, and the drift check that ties
// it to the module: every file of the module's scan table is read by the real module
// through wavhost's delivery road, and wherever the module refuses, the tool must name
// the reason; wherever it accepts, the tool's judgement must accept too.
#include <gtest/gtest.h>

#include <set>

#include "scratch_files.h"
#include "tests/support/module_test.h"
#include "tests/support/scan_cases.h"
#include "tools/files/input_file.h"
#include "tools/session/sound_delivery.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavtools_test {
namespace {

using namespace wavread_test;
using wavhost::judgeScan;
using wavhost::RiffChunk;
using wavhost::RiffWalk;
using wavhost::ScanVerdict;

ScanVerdict judged(const ScratchFolder& folder, const Bytes& file) {
  return judgeScan(wavhost::walkRiff(folder.file("judged.wav", file)));
}

TEST(ScanJudgement, NamesTheReasonForEachWayAFileFails) {
  ScratchFolder folder;
  const Bytes samples = pattern(100);
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "the file is empty"},
      {"RIFX", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "RIFX, the big-endian form"},
      {"RF64", {'R', 'F', '6', '4', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "RF64, RIFF with 64-bit sizes"},
      {"BW64", {'B', 'W', '6', '4', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "the file is BW64, RIFF with 64-bit sizes"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
       "no RIFF header: the file begins with 'hell' (68 65 6C 6C)"},
      {"form AVI", WavBuilder().riff("AVI ").fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       "the RIFF form type is 'AVI ', not 'WAVE'"},
      {"no format", WavBuilder().riff().data(samples).bytes(), "no format chunk ('fmt ')"},
      {"no data", WavBuilder().riff().fmt(pcm(1, 8000, 8)).bytes(), "no data chunk"},
      {"data past the end of the file",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("JUNK", pattern(4)).declare(500).data(samples).bytes(),
       "no data chunk: chunk 'JUNK' at offset 36 declares 500 bytes and runs past the end of the file (112 present)"},
      {"float at 48 kHz", canonicalWav(withTag(pcm(1, 48000, 32), kFloatTag), samples),
       "format tag 3 (IEEE float) at 48000 Hz: this module reads formats other than PCM only up to 44100 Hz"},
      {"13-byte format", WavBuilder().riff().fmt(firstBytes(formatFields(pcm(2, 22050, 16)), 13), kPad).data(samples).bytes(),
       "holds 13 bytes, too few for the fields up to the block alignment (14)"},
      {"0 channels", WavBuilder().riff().fmt(pcm(0, 8000, 8)).data(samples).bytes(), "names 0 channels"},
      {"a skipped chunk past 4 GiB",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("JUNK", {}).declare(0xFFFFFFF0).data(samples).bytes(),
       "past the last 32-bit position (4 GiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScanVerdict verdict = judged(folder, c.file);
    EXPECT_FALSE(verdict.accepted);
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
  }
  const ScanVerdict good = judged(folder, canonicalWav(pcm(2, 44100, 16), samples));
  EXPECT_TRUE(good.accepted);
  EXPECT_EQ(good.dataLength, 100u);
}

// A walk as it would stand in a file of 4 GiB and more: a JUNK chunk that ends exactly
// at the last 32-bit position, the data chunk's header after it. The module cannot
// read that header, so it finds no data chunk; the judgement must not take the data
// chunk (whose length would wrap).
TEST(ScanJudgement, ADataChunkAfterAJunkChunkEndingAtTheLastPositionIsNotMet) {
  RiffWalk walk;
  walk.fileSize = 0x100000100ull;
  walk.head = "RIFF";
  RiffChunk riff;
  riff.id = "RIFF";
  riff.size = 0xFFFFFFF0;
  riff.form = "WAVE";
  riff.present = riff.size;
  RiffChunk format;
  format.id = "fmt ";
  format.offset = 12;
  format.size = 16;
  format.present = 16;
  format.depth = 1;
  format.body = formatFields(pcm(1, 8000, 8));
  RiffChunk junk;
  junk.id = "JUNK";
  junk.offset = 36;
  junk.size = static_cast<std::uint32_t>(wavhost::kLastPosition32 - 44);
  junk.present = junk.size;
  junk.depth = 1;
  RiffChunk data;
  data.id = "data";
  data.offset = wavhost::kLastPosition32;
  data.size = 100;
  data.present = 100;
  data.depth = 1;
  walk.chunks = {riff, format, junk, data};
  ASSERT_FALSE(junk.pastLastPosition());
  const ScanVerdict verdict = judgeScan(walk);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.status, wavread::kErrBadWaveFile);
  EXPECT_NE(verdict.reason.find("no data chunk: chunk 'data' at offset 4294967295 begins past the last 32-bit position"),
            std::string::npos)
      << verdict.reason;
}

class ScanDrift : public ModuleTest {
 protected:
  // Has the module describe `file` as info does; the failure when it refuses.
  std::optional<wavhost::Failure> describe(const std::string& path) {
    wavhost::InputFile input(path);
    EXPECT_TRUE(input.open());
    wavhost::DeliveryPlan plan;
    plan.piece = 0;
    plan.mapFile = false;
    const wavhost::Expected<wavhost::Delivery> delivery =
        wavhost::deliverSound(host, input, plan, [](const wavhost::SoundState&) { return false; });
    if (delivery) return std::nullopt;
    return delivery.failure();
  }

  void expectAgreement(const char* name, const std::string& path) {
    SCOPED_TRACE(name);
    const std::optional<wavhost::Failure> refused = describe(path);
    const ScanVerdict verdict = judgeScan(wavhost::walkRiff(path));
    if (!refused) {
      EXPECT_TRUE(verdict.accepted) << "the module reads the file, the tool's judgement refuses it: " << verdict.reason;
      return;
    }
    EXPECT_FALSE(refused->reason.empty()) << "the module refuses the file, the tool names no reason: "
                                          << refused->message();
  }
};

TEST_F(ScanDrift, EveryRefusalOfTheModuleGetsAReasonAndEveryAcceptanceIsShared) {
  ScratchFolder folder;
  int refusals = 0;
  for (const RefusedScanCase& c : refusedScanCases()) {
    expectAgreement(c.name, folder.file("refused.wav", c.file));
    refusals += describe(folder.file("refused.wav", c.file)).has_value() ? 1 : 0;
  }
  // The table is the module's: each of its refusals is one here.
  EXPECT_EQ(refusals, static_cast<int>(refusedScanCases().size()));
  for (const AcceptedCase& c : acceptedCases()) expectAgreement(c.name, folder.file("accepted.wav", c.file));
}

// The same case as a real file past 4 GiB (sparse): the module itself refuses it.
TEST_F(ScanDrift, TheModuleAndTheToolAgreeOnADataChunkPastTheLastPosition) {
  ScratchFolder folder;
  Bytes head = WavBuilder().riff().fmt(pcm(1, 8000, 8)).bytes();  // 36 bytes
  Bytes junk = {'J', 'U', 'N', 'K'};
  putLe32(junk, static_cast<std::uint32_t>(wavhost::kLastPosition32 - 44));
  head.insert(head.end(), junk.begin(), junk.end());
  Bytes data = {'d', 'a', 't', 'a'};
  putLe32(data, 100);
  const std::string path =
      folder.sparse("junk4g.wav", wavhost::kLastPosition32 + 8 + 100, {{0, head}, {wavhost::kLastPosition32, data}});
  const std::optional<wavhost::Failure> refused = describe(path);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, wavread::kErrBadWaveFile);
  EXPECT_NE(refused->reason.find("no data chunk"), std::string::npos) << refused->message();
}

// Each kind of refusal of the table is met by a file of its own, judged as that kind,
// and each file that is refused says one of the table's kinds.
TEST(ScanJudgement, EachKindOfRefusalIsMetByAFile) {
  using wavhost::Refusal;
  const Bytes samples = pattern(40);
  Bytes farFormat = WavBuilder().riff().data(samples).bytes();
  Bytes tail = {'f', 'm', 't', ' ', 0xF0, 0xFF, 0xFF, 0xFF};  // 0xFFFFFFF0 bytes: past the last position
  farFormat = concat(concat(farFormat, tail), formatFields(pcm(1, 8000, 8)));
  const struct {
    const char* name;
    Bytes file;
    Refusal kind;
  } cases[] = {
      {"empty", {}, Refusal::Empty},
      {"too short", {'R', 'I', 'F', 'F', 1}, Refusal::TooShort},
      {"RIFX", {'R', 'I', 'F', 'X', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, Refusal::Rifx},
      {"RF64", {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'}, Refusal::Rf64},
      {"BW64", {'B', 'W', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'}, Refusal::Rf64},
      {"no RIFF header", {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}, Refusal::NoRiffHeader},
      {"ends in the RIFF header", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, Refusal::EndsInRiffHeader},
      {"not WAVE", WavBuilder().riff("AVI ").fmt(pcm(1, 8000, 8)).data(samples).bytes(), Refusal::NotWave},
      {"no format", WavBuilder().riff().data(samples).bytes(), Refusal::NoFormat},
      {"no data", WavBuilder().riff().fmt(pcm(1, 8000, 8)).bytes(), Refusal::NoData},
      {"format cut short", firstBytes(WavBuilder().riff().data(samples).fmt(pcm(1, 8000, 8)).bytes(), 12 + 48 + 8 + 10),
       Refusal::FormatCut},
      {"format past the last position", farFormat, Refusal::FormatCut},
      {"float at 48000", WavBuilder().riff().fmt(withTag(pcm(1, 48000, 32), kFloatTag)).data(samples).bytes(),
       Refusal::CompressedRate},
      {"a 12-byte format", WavBuilder().riff().fmt(firstBytes(formatFields(pcm(1, 8000, 8)), 12)).data(samples).bytes(),
       Refusal::ShortFormat},
      {"0 channels", WavBuilder().riff().fmt(pcm(0, 8000, 8)).data(samples).bytes(), Refusal::NoChannels},
      {"rate 0", WavBuilder().riff().fmt(pcm(1, 0, 8)).data(samples).bytes(), Refusal::NoRate},
  };
  std::set<Refusal> met;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RiffWalk walk = wavhost::walkRiffBytes(c.file.data(), c.file.size(), c.file.size(), "x.wav");
    const ScanVerdict verdict = judgeScan(walk);
    EXPECT_FALSE(verdict.accepted);
    EXPECT_EQ(static_cast<int>(verdict.refusal), static_cast<int>(c.kind)) << verdict.reason;
    met.insert(verdict.refusal);
  }
  for (const wavhost::RefusalRow& row : wavhost::kRefusals)
    EXPECT_EQ(met.count(row.kind), 1u) << row.words << ": no file of the table is refused so";
  // The shared scan table: its accepted files have no kind, each refused one has one.
  for (const AcceptedCase& c : acceptedCases()) {
    SCOPED_TRACE(c.name);
    const ScanVerdict verdict = judgeScan(wavhost::walkRiffBytes(c.file.data(), c.file.size(), c.file.size(), "x.wav"));
    EXPECT_EQ(verdict.refusal, Refusal::None) << verdict.reason;
  }
  for (const RefusedScanCase& c : refusedScanCases()) {
    SCOPED_TRACE(c.name);
    const ScanVerdict verdict = judgeScan(wavhost::walkRiffBytes(c.file.data(), c.file.size(), c.file.size(), "x.wav"));
    if (!verdict.accepted) {
      EXPECT_NE(verdict.refusal, Refusal::None) << verdict.reason;
    }
  }
}

}  // namespace
}  // namespace wavtools_test
