// Files cut at every length from nothing to the whole, driven through the whole
// reading road (fuzz/wav_road.h): a file cut before its sample data is refused, one
// cut inside it delivers what is left of it, and no cut ever delivers a byte the
// file does not hold.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz/road_choices.h"
#include "fuzz/wav_road.h"
#include "support/module_test.h"
#include "support/wav_fixture.h"

namespace wavread_test {
namespace {

using wavread_fuzz::RoadChoices;

struct CutFile {
  const char* name;
  Bytes bytes;
  std::size_t dataOffset;  // the first sample byte
  std::size_t dataEnd;     // one past the last
};

CutFile canonicalFile() {
  const Bytes samples = pattern(400);
  return {"canonical", canonicalWav(pcm(2, 44100, 16), samples), 44, 44 + samples.size()};
}

// An extensible format chunk with its 22 extension bytes, an odd LIST chunk with its
// pad byte before the data, and more after it.
CutFile extensibleFileWithList() {
  const Bytes samples = pattern(333, 5);
  WavBuilder builder;
  builder.riff()
      .fmt(extensibleFormat(1, 22050, 24, 20, 4))
      .chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 3, 0, 0, 0, 'c', 'u', 't'}, kPad)
      .data(samples, kPad)
      .chunk("LIST", {'I', 'N', 'F', 'O'});
  const std::size_t dataOffset = builder.bodyOffset(3);
  return {"extensible with LIST", builder.bytes(), dataOffset, dataOffset + samples.size()};
}

// The ways the cut files are driven: the sample data in small pieces and reads, and
// the whole file in odd pieces with reads of nearly 2^32 bytes.
std::vector<RoadChoices> drives() {
  RoadChoices samples;
  samples.pieceCapacity = 64;
  samples.streamReadSize = 100;
  RoadChoices whole;
  whole.soundWholeFile = true;
  whole.streamWholeFile = true;
  whole.pieceCapacity = 37;
  whole.streamReadSize = 0xFFFFFFFF;
  // The same drives once more with reads that answer 0 when they deliver short: the
  // count alone must tell the end.
  RoadChoices samplesShortOk = samples;
  samplesShortOk.readAnswer = standin::ReadAnswer::ShortAnswersOk;
  RoadChoices wholeShortOk = whole;
  wholeShortOk.readAnswer = standin::ReadAnswer::ShortAnswersOk;
  return {samples, whole, samplesShortOk, wholeShortOk};
}

class TruncationTest : public ModuleTest {};

TEST_F(TruncationTest, EveryCutIsRefusedOrDeliveredInPart) {
  std::size_t tried = 0;
  const std::string module = standin::moduleBesideExecutable();
  for (const CutFile& file : {canonicalFile(), extensibleFileWithList()}) {
    ASSERT_LE(file.dataEnd, file.bytes.size()) << file.name;
    for (const RoadChoices& drive : drives()) {
      for (std::size_t length = 0; length <= file.bytes.size(); ++length) {
        SCOPED_TRACE(std::string(file.name) + " cut at " + std::to_string(length) +
                     (drive.soundWholeFile ? ", whole file" : ", sample data") +
                     (drive.readAnswer == standin::ReadAnswer::ShortAnswersOk ? ", short reads answer 0" : ""));
        const Bytes input = wavread_fuzz::encodeInput(drive, firstBytes(file.bytes, length));
        const wavread_fuzz::RoadReport report =
            wavread_fuzz::runWavRoad(module, input.data(), input.size());
        ++tried;
        EXPECT_TRUE(report.findings.empty()) << wavread_fuzz::describeReport(report);
        if (length < file.dataOffset) {
          // The data chunk's header is not all there: the scan never meets it.
          EXPECT_FALSE(report.prepared);
          EXPECT_TRUE(report.soundStatus == kErrBadWaveFile ||
                      report.soundStatus == kErrEndOfStream)
              << std::hex << report.soundStatus;
          EXPECT_EQ(report.bytesPushed + report.bytesStreamed, 0u);
          continue;
        }
        EXPECT_TRUE(report.prepared);
        EXPECT_EQ(report.soundStatus, kStatusOk);
        EXPECT_EQ(report.streamStatus, kStatusOk);
        const std::size_t held = std::min(length, file.dataEnd);
        const std::size_t start = drive.soundWholeFile ? 0 : file.dataOffset;
        EXPECT_EQ(report.bytesPushed, held - start);
        EXPECT_EQ(report.bytesStreamed, held - start);
      }
    }
  }
  std::printf("truncations tried: %zu\n", tried);
}

}  // namespace
}  // namespace wavread_test
