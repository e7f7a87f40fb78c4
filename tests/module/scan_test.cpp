// The chunk scan through IWavReader's ScanWaveChunks, on files written by the chunk
// fixture: what it accepts and refuses, what it fills, and exactly what it reads.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/road_fixture.h"
#include "support/scan_cases.h"

namespace wavread_test {
namespace {

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::uint32_t kUntouchedWord = 0xA5A5A5A5;

class ScanTest : public RoadTest {
 protected:
  struct Scan {
    Status status = 0;
    SoundDescription description;
    std::vector<std::string> log;
  };

  // Scans `file` into a description filled with a pattern, so that what the scan
  // leaves alone shows.
  Scan scan(const Bytes& file) {
    Scan result;
    std::memset(&result.description, kUntouched, sizeof(result.description));
    Ref<standin::MemoryStream> stream = openedStream(file);
    result.log = logOf([&] { result.status = reader->ScanWaveChunks(stream.get(), &result.description); });
    return result;
  }

  Guid compressionId() const { return state().compressionId; }
};


TEST_F(ScanTest, AcceptedFilesFillTheDescription) {
  for (const AcceptedCase& c : acceptedCases()) {
    SCOPED_TRACE(c.name);
    const Scan result = scan(c.file);
    ASSERT_EQ(result.status, kStatusOk);
    const SoundDescription& d = result.description;
    const Fields& e = c.expected;
    EXPECT_EQ(d.dataOffset, e.dataOffset);
    EXPECT_EQ(d.dataLength, e.dataLength);
    EXPECT_EQ(d.soundStart, e.dataOffset);
    EXPECT_EQ(d.soundEnd, e.dataOffset + e.dataLength);
    EXPECT_EQ(d.channelCount, e.channels);
    EXPECT_EQ(d.sampleRate, e.sampleRate);
    EXPECT_EQ(d.bitsPerSample, e.bitsPerSample);
    EXPECT_EQ(d.bytesPerSample, e.bytesPerSample);
    EXPECT_EQ(d.frameCount, e.frameCount);
    EXPECT_EQ(d.reservedB, 0u);
    EXPECT_EQ(d.reservedD, 0u);
    // The reserved words the scan never writes, and the negotiated ids, cleared.
    EXPECT_EQ(d.reservedA, kUntouchedWord);
    EXPECT_EQ(d.reservedC, kUntouchedWord);
    EXPECT_EQ(d.reservedE, kUntouchedWord);
    EXPECT_EQ(d.reservedF, kUntouchedWord);
    EXPECT_TRUE(isNullGuid(d.encodingId));
    EXPECT_TRUE(isNullGuid(d.transferFormatId));
    EXPECT_TRUE(sameGuid(compressionId(), e.compressed ? kCompressedWaveId : kNullGuid));
  }
}

TEST_F(ScanTest, FormatFieldsAreDecodedLittleEndian) {
  WaveFormat format = pcm(3, 0x00012345, 24);
  format.bytesPerSecond = 0x01020304;
  format.blockAlign = 0x0A0B;
  const Scan result = scan(canonicalWav(format, pattern(18)));
  ASSERT_EQ(result.status, kStatusOk);
  EXPECT_EQ(result.description.sampleRate, 0x00012345u);
  EXPECT_EQ(result.description.bytesPerSecond, 0x01020304u);
  EXPECT_EQ(result.description.blockAlign, 0x0A0Bu);
  EXPECT_EQ(result.description.channelCount, 3u);
}

TEST_F(ScanTest, RefusedFilesWriteNothingAfterTheWalk) {
  for (const RefusedScanCase& c : refusedScanCases()) {
    SCOPED_TRACE(c.name);
    state().compressionId = kTransferProposalId;  // any earlier value stays
    const Scan result = scan(c.file);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.description.soundStart, kUntouchedWord);
    EXPECT_EQ(result.description.soundEnd, kUntouchedWord);
    EXPECT_EQ(result.description.frameCount, kUntouchedWord);
    EXPECT_EQ(result.description.sampleRate, kUntouchedWord);
    EXPECT_TRUE(sameGuid(compressionId(), kTransferProposalId));
  }
}

TEST_F(ScanTest, AFailedWalkKeepsWhatItWrote) {
  // No format chunk: the data chunk was recorded before the walk ran out.
  const Scan noFormat = scan(WavBuilder().riff().data(pattern(10)).bytes());
  EXPECT_EQ(noFormat.status, kErrBadWaveFile);
  EXPECT_EQ(noFormat.description.dataOffset, 20u);
  EXPECT_EQ(noFormat.description.dataLength, 10u);
  // No data chunk: dataOffset is reset, dataLength keeps its earlier value.
  const Scan noData = scan(WavBuilder().riff().fmt(pcm(1, 8000, 8)).bytes());
  EXPECT_EQ(noData.description.dataOffset, 0u);
  EXPECT_EQ(noData.description.dataLength, kUntouchedWord);
}

TEST_F(ScanTest, TheCanonicalFileReadsOnlyItsHeaders) {
  const Bytes file = WavBuilder().riff().fmt(pcm(2, 44100, 16)).data(pattern(100)).chunk("LIST", pattern(30)).bytes();
  const Scan result = scan(file);
  ASSERT_EQ(result.status, kStatusOk);
  EXPECT_EQ(result.description.dataOffset, 44u);
  // 12 + 8 + 16 + 8 bytes; nothing of the data, nothing of the chunk after it.
  EXPECT_EQ(result.log, (std::vector<std::string>{
                            "stream.Read(8)", "stream.GetPosition", "stream.Read(4)",
                            "stream.Read(8)", "stream.GetPosition", "stream.Read(16)",
                            "stream.Read(8)", "stream.GetPosition", "stream.SetPosition(144)"}));
}

TEST_F(ScanTest, DataBeforeTheFormatEndsTheWalkAfterTheFormat) {
  const Scan result = scan(WavBuilder().riff().data(pattern(100)).fmt(pcm(1, 8000, 8)).chunk("LIST", pattern(4)).bytes());
  ASSERT_EQ(result.status, kStatusOk);
  EXPECT_EQ(readsIn(result.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 16}));
}

TEST_F(ScanTest, PadByteCostsOneByteAndAFileWithoutItReadsAsBefore) {
  const auto file = [](bool pad) {
    return WavBuilder().riff().chunk("LIST", pattern(3, 1), pad).fmt(pcm(1, 8000, 8)).data(pattern(100)).bytes();
  };
  const Scan withoutPad = scan(file(kNoPad));
  const Scan withPad = scan(file(kPad));
  ASSERT_EQ(withoutPad.status, kStatusOk);
  ASSERT_EQ(withPad.status, kStatusOk);
  EXPECT_EQ(readsIn(withoutPad.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 16, 8}));
  EXPECT_EQ(readsIn(withPad.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 1, 16, 8}));
  // After an even chunk a zero byte is no pad byte: the header is taken as it stands.
  const Scan even = scan(WavBuilder().riff().chunk("LIST", pattern(4, 1)).fmt(pcm(1, 8000, 8)).data(pattern(10)).bytes());
  EXPECT_EQ(readsIn(even.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 16, 8}));
  // Even when the byte after the even chunk is 0: it starts the next header.
  const Scan zeroAfterEven = scan(WavBuilder().riff().chunk("LIST", pattern(4, 1))
                                      .raw({0x00, 'a', 'b', 'c', 0, 0, 0, 0})
                                      .fmt(pcm(1, 8000, 8)).data(pattern(10)).bytes());
  ASSERT_EQ(zeroAfterEven.status, kStatusOk);
  EXPECT_EQ(readsIn(zeroAfterEven.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 8, 16, 8}));
}

// The record keeps no length of the extension: every byte past the ones copied
// from the format chunk that stands is 0, whatever the area held before.
TEST_F(ScanTest, ExtensionBytesAreCopiedOnlyWhenTheirSizeMatches) {
  const Bytes samples = pattern(10);
  const Bytes extensible = extensibleFormat(2, 44100, 24, 24, 3);
  const Bytes shortExtension = formatWithExtension(withTag(pcm(1, 8000, 4), 0x11), {0xF9, 0x01});
  struct Case {
    const char* name;
    Bytes file;
    Bytes copied;
  } cases[] = {
      {"16 bytes", WavBuilder().riff().fmt(formatFields(pcm(2, 44100, 16))).data(samples).bytes(), {}},
      {"18 bytes", WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), {})).data(samples).bytes(), {}},
      {"40 bytes, extension size 22", WavBuilder().riff().fmt(fmtWithExtension22()).data(samples).bytes(),
       pattern(22, 7)},
      {"40 bytes, extension size 0",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(22, 7), 0)).data(samples).bytes(), {}},
      {"extension of 256 bytes",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(256, 7))).data(samples).bytes(),
       pattern(256, 7)},
      {"extension of 257 bytes",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(257, 7))).data(samples).bytes(), {}},
      {"a second format chunk with a shorter extension replaces the first",
       WavBuilder().riff().fmt(extensible).fmt(shortExtension).data(samples).bytes(), {0xF9, 0x01}},
      {"a second format chunk without extension replaces the first",
       WavBuilder().riff().fmt(extensible).fmt(pcm(1, 8000, 8)).data(samples).bytes(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scan result = scan(c.file);
    ASSERT_EQ(result.status, kStatusOk);
    const std::uint8_t* extension = result.description.formatExtension;
    for (std::size_t i = 0; i < sizeof(result.description.formatExtension); ++i) {
      const std::uint8_t expected = i < c.copied.size() ? c.copied[i] : 0;
      ASSERT_EQ(extension[i], expected) << "byte " << i;
    }
  }
}

TEST_F(ScanTest, ALaterFileWithoutExtensionShowsNoneOfTheEarlierExtension) {
  SoundDescription description;
  std::memset(&description, 0, sizeof(description));
  Ref<standin::MemoryStream> first = openedStream(WavBuilder().riff().fmt(fmtWithExtension22()).data(pattern(10)).bytes());
  ASSERT_EQ(reader->ScanWaveChunks(first.get(), &description), kStatusOk);
  ASSERT_EQ(Bytes(description.formatExtension, description.formatExtension + 22), pattern(22, 7));
  Ref<standin::MemoryStream> second = openedStream(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  ASSERT_EQ(reader->ScanWaveChunks(second.get(), &description), kStatusOk);
  EXPECT_EQ(Bytes(description.formatExtension, description.formatExtension + sizeof(description.formatExtension)),
            Bytes(sizeof(description.formatExtension), 0));
  EXPECT_EQ(description.channelCount, 1u);
}

TEST_F(ScanTest, AWrappingChunkNeverMovesTheWalkBackwards) {
  const Scan result =
      scan(WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("JUNK", {}).declare(0xFFFFFFF0).data(pattern(4)).bytes());
  EXPECT_EQ(result.status, kErrBadWaveFile);
  // The walk stops at the chunk: no seek, and no header read after it.
  EXPECT_EQ(result.log.back(), "stream.GetPosition");
  EXPECT_EQ(readsIn(result.log), (std::vector<std::uint32_t>{8, 4, 8, 16, 8}));
}

TEST_F(ScanTest, StreamFailuresReachTheCallerOnlyOnceAllThreeWereMet) {
  const Bytes file = canonicalWav(pcm(1, 8000, 8), pattern(10));
  struct Case {
    const char* name;
    standin::HostCall call;
    std::uint64_t nth;
    bool shortRead;
    Status expected;
  } cases[] = {
      // The seek past the data is the last step, after all three were met.
      {"the seek past the data fails", standin::HostCall::StreamSetPosition, 1, false, standin::kInjectedFailure},
      {"the first GetPosition fails", standin::HostCall::StreamGetPosition, 1, false, kErrBadWaveFile},
      {"the format read fails", standin::HostCall::StreamRead, 4, false, kErrBadWaveFile},
      {"the format read delivers short", standin::HostCall::StreamRead, 4, true, kErrBadWaveFile},
      {"the form type read fails", standin::HostCall::StreamRead, 2, false, kErrBadWaveFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.faults().reset();
    if (c.shortRead)
      host.faults().shortReadNth(c.nth);
    else
      host.faults().failNth(c.call, c.nth);
    EXPECT_EQ(scan(file).status, c.expected);
  }
  host.faults().reset();
  // A refused compressed rate wins over a failing walk.
  host.faults().failNth(standin::HostCall::StreamSetPosition, 1);
  EXPECT_EQ(scan(canonicalWav(withTag(pcm(1, 48000, 32), kFloatTag), pattern(8))).status, kErrBadWaveFile);
}

TEST_F(ScanTest, AShortReadOfTheLastChunkMetIsTheEndOfStream) {
  // The format chunk counts as met before its read is judged: a short read of it as
  // the last of the three ends the scan with kErrEndOfStream.
  const Bytes formatLast = WavBuilder().riff().data(pattern(10)).fmt(pcm(1, 8000, 8)).bytes();
  host.faults().shortReadNth(5);  // the format body
  EXPECT_EQ(scan(formatLast).status, kErrEndOfStream);
  // The WAVE form counts only when all four bytes came.
  const Bytes riffLast = WavBuilder().fmt(pcm(1, 8000, 8)).data(pattern(10)).riff().bytes();
  host.faults().reset();
  host.faults().shortReadNth(5);  // the form type
  EXPECT_EQ(scan(riffLast).status, kErrBadWaveFile);
  host.faults().reset();
  EXPECT_EQ(scan(riffLast).status, kStatusOk);
}

// A host stream that never moves: every read delivers the first bytes of `bytes`, a
// SetPosition changes nothing, and GetPosition answers `first`, then `step` more at
// every call (by default the position stays where it is). It gives up after many
// reads, so that a walk that would loop ends all the same.
class StuckStream final : public standin::HostObject<IHostStream> {
 public:
  static constexpr std::uint32_t kGiveUpAfter = 1000;
  explicit StuckStream(Bytes bytes, std::uint32_t first = 12, std::uint32_t step = 0)
      : bytes_(std::move(bytes)), position_(first), step_(step) {}
  std::uint32_t reads() const { return reads_; }

  Status WAVR_CALL Open(std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL Close() override { return kStatusOk; }
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    if (++reads_ > kGiveUpAfter || count > bytes_.size()) {
      *delivered = 0;
      return kErrEndOfStream;
    }
    std::memcpy(buffer, bytes_.data(), count);
    *delivered = count;
    return kStatusOk;
  }
  Status WAVR_CALL StreamOp4(std::uint32_t, std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL StreamOp5(std::uint32_t, std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL GetPosition(std::uint32_t* position) override {
    *position = position_;
    position_ += step_;
    return kStatusOk;
  }
  Status WAVR_CALL SetPosition(std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL GetEnd(std::uint32_t* end) override {
    *end = 0xFFFF;
    return kStatusOk;
  }
  Status WAVR_CALL Flush() override { return kStatusOk; }
  Status WAVR_CALL StreamOp10(std::uint32_t, std::uint32_t) override { return kStatusOk; }

 private:
  Bytes bytes_;
  std::uint32_t position_;
  std::uint32_t step_;
  std::uint32_t reads_ = 0;
};

TEST_F(ScanTest, AStreamThatDoesNotMoveForwardEndsTheWalk) {
  const struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t reads;  // before the second pass finds itself where the first was
  } cases[] = {
      {"an empty chunk, skipped", Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 0}, 2},
      {"a RIFF chunk, descended into", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = Ref<StuckStream>::adopt(new StuckStream(c.bytes));
    SoundDescription description;
    std::memset(&description, 0, sizeof(description));
    EXPECT_EQ(reader->ScanWaveChunks(stream.get(), &description), kErrBadWaveFile);
    EXPECT_EQ(stream->reads(), c.reads);
  }
}

// The rule at its edges: every body must lie past the last one, the first anywhere
// (0 too), one byte further is far enough, and a body at the last position is followed
// by none (the least next position does not wrap to 0).
TEST_F(ScanTest, EachBodyMustLiePastTheLastOne) {
  const Bytes emptyChunk{'J', 'U', 'N', 'K', 0, 0, 0, 0};
  const struct Case {
    const char* name;
    std::uint32_t first;
    std::uint32_t step;
    std::uint32_t reads;  // until the walk ends
  } cases[] = {
      {"the same body twice", 12, 0, 2},
      {"a first body at 0, then one byte further each time", 0, 1, StuckStream::kGiveUpAfter + 1},
      {"a body at the last position, then the same", 0xFFFFFFFF, 0, 2},
      {"a body at the last position, then 0", 0xFFFFFFFF, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = Ref<StuckStream>::adopt(new StuckStream(emptyChunk, c.first, c.step));
    SoundDescription description;
    std::memset(&description, 0, sizeof(description));
    EXPECT_EQ(reader->ScanWaveChunks(stream.get(), &description), kErrBadWaveFile);
    EXPECT_EQ(stream->reads(), c.reads);
  }
}

TEST_F(ScanTest, NullStreamOrDescriptionDoesNothing) {
  SoundDescription description;
  std::memset(&description, kUntouched, sizeof(description));
  Ref<standin::MemoryStream> stream = openedStream(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  EXPECT_EQ(reader->ScanWaveChunks(nullptr, &description), kStatusOk);
  EXPECT_EQ(description.dataOffset, kUntouchedWord);
  EXPECT_EQ(reader->ScanWaveChunks(stream.get(), nullptr), kStatusOk);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamRead), 0u);
}

}  // namespace
}  // namespace wavread_test
