// The chunk scan through IWavReader's ScanWaveChunks, on files written by the chunk
// fixture: what it accepts and refuses, what it fills, and exactly what it reads.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/road_fixture.h"

namespace wavread_test {
namespace {

// Filler byte that stands for "never written". The word below repeats it four times, so any 32-bit
// field the scan skips still compares equal to kUntouchedWord after the memset in scan().
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::uint32_t kUntouchedWord = 0xA5A5A5A5;
// The highest 32-bit position, and the highest frame count the cases expect. A declared size that
// would carry a chunk's end past it must not wrap round to a low position.
constexpr std::uint32_t kLast = 0xFFFFFFFF;

// Holds what the scan cases share. Each call of scan() opens a stream of its own and fills a fresh
// description, but the reader behind it lasts for the whole test, so whatever it keeps in state()
// carries over from one call to the next.
class ScanTest : public RoadTest {
 protected:
  // Everything one call leaves behind: its answer, the description with the filler still in the
  // fields it skipped, and the stream calls it made in order.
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
    // The stream was opened before logOf runs, so the log begins with the scan's own first read
    // and the cases can compare it whole.
    result.log = logOf([&] { result.status = reader->ScanWaveChunks(stream.get(), &result.description); });
    return result;
  }

  // The compression id lives in the reader's state and not in the description, so scan() does not
  // refill it. A case that wants to see whether it changes has to set it first.
  Guid compressionId() const { return state().compressionId; }
};

// The values a case expects, in the order in which the rows of the table give them. The sound's
// start and end have no entry, because the test derives them from the data offset and length.
struct Fields {
  std::uint32_t dataOffset;
  std::uint32_t dataLength;
  std::uint32_t channels;
  std::uint32_t sampleRate;
  std::uint32_t bitsPerSample;
  std::uint32_t bytesPerSample;
  std::uint32_t frameCount;
  // Picks the id expected in the reader's state: kCompressedWaveId when true, the null id when
  // false. It has no counterpart in the description.
  bool compressed;
};

struct AcceptedCase {
  const char* name;
  Bytes file;
  Fields expected;
};

// A format body of 40 bytes: 16 of fields, 2 for the extension's size and 22 of extension. With
// the 12 bytes of RIFF and two chunk headers of 8, the data behind it starts at 12 + 8 + 40 + 8 =
// 68.
Bytes fmtWithExtension22() { return formatWithExtension(pcm(2, 44100, 16), pattern(22, 7)); }

// The offsets are sums of what lies in front of the data. A canonical file gives 12 for RIFF and
// its form, 8 + 16 for the format and 8 for the data header, 44 in all. An odd LIST chunk of 3
// bytes moves that to 44 + 11 = 55, and its pad byte to 56.
std::vector<AcceptedCase> acceptedCases() {
  // Where these 100 bytes are the data, the frame count is easy to check: 2 channels of 16 bits
  // take 4 bytes a frame, which gives 25 frames, and 8-bit mono gives 100.
  const Bytes samples = pattern(100);
  // Bytes per sample are the bits divided by 8, rounded down, but frames are counted in bits: 30
  // bytes of 20-bit mono have 2 bytes per sample and 30 * 8 / 20 = 12 frames, not 15. With 0 bits
  // both are 0. The length is the declared one even when no data follows, as with 176400 / 4 =
  // 44100 frames, and is cut to kLast - 44 where 44 plus the size would pass the last position.
  return {
      {"canonical", canonicalWav(pcm(2, 44100, 16), samples), {44, 100, 2, 44100, 16, 2, 25, false}},
      {"data before the format", WavBuilder().riff().data(samples).fmt(pcm(1, 8000, 8)).bytes(),
       {20, 100, 1, 8000, 8, 1, 100, false}},
      {"a chunk before RIFF",
       WavBuilder().chunk("JUNK", pattern(6)).riff().fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {58, 100, 1, 8000, 8, 1, 100, false}},
      {"format of 14 bytes has no bits per sample",
       WavBuilder().riff().fmt(firstBytes(formatFields(pcm(2, 22050, 16)), 14)).data(samples).bytes(),
       {42, 100, 2, 22050, 0, 0, 0, false}},
      {"2 channels of 16 bits, 176400 bytes",
       WavBuilder().riff().fmt(pcm(2, 44100, 16)).data({}).declare(176400).bytes(),
       {44, 176400, 2, 44100, 16, 2, 44100, false}},
      {"12-bit mono divides by 1.5 bytes", WavBuilder().riff().fmt(pcm(1, 8000, 12)).data(pattern(300)).bytes(),
       {44, 300, 1, 8000, 12, 1, 200, false}},
      {"20 bits", WavBuilder().riff().fmt(pcm(1, 8000, 20)).data(pattern(30)).bytes(),
       {44, 30, 1, 8000, 20, 2, 12, false}},
      {"24 bits", WavBuilder().riff().fmt(pcm(2, 8000, 24)).data(pattern(60)).bytes(),
       {44, 60, 2, 8000, 24, 3, 10, false}},
      {"0 bits", WavBuilder().riff().fmt(pcm(2, 8000, 0)).data(samples).bytes(), {44, 100, 2, 8000, 0, 0, 0, false}},
      {"PCM at 48000", canonicalWav(pcm(1, 48000, 16), samples), {44, 100, 1, 48000, 16, 2, 50, false}},
      {"PCM at 96000", canonicalWav(pcm(1, 96000, 16), samples), {44, 100, 1, 96000, 16, 2, 50, false}},
      {"float at 44100", canonicalWav(withTag(pcm(1, 44100, 32), kFloatTag), samples),
       {44, 100, 1, 44100, 32, 4, 25, true}},
      {"extensible at 44100",
       WavBuilder().riff().fmt(extensibleFormat(2, 44100, 24, 24, 3)).data(pattern(60)).bytes(),
       {68, 60, 2, 44100, 24, 3, 10, true}},
      {"a RIFF form that is not WAVE, then one that is",
       WavBuilder().riff("AVI ").riff().fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {56, 100, 1, 8000, 8, 1, 100, false}},
      {"a second data chunk replaces the first",
       WavBuilder().riff().data(pattern(10)).data(pattern(20)).fmt(pcm(1, 8000, 8)).bytes(),
       {38, 20, 1, 8000, 8, 1, 20, false}},
      {"a second format chunk replaces the first",
       WavBuilder().riff().fmt(pcm(2, 44100, 16)).fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {68, 100, 1, 8000, 8, 1, 100, false}},
      {"a second, shorter format chunk leaves none of the first one's bits per sample",
       WavBuilder().riff().fmt(pcm(2, 44100, 16)).fmt(firstBytes(formatFields(pcm(2, 22050, 16)), 14))
           .data(samples).bytes(),
       {66, 100, 2, 22050, 0, 0, 0, false}},
      // 50 bytes: the format's 18 bytes end at 50, and its extension is skipped to
      // the last position exactly; the data came before it.
      {"a skipped extension that ends at the last position",
       WavBuilder().riff().data(pattern(4)).fmt(formatWithExtension(pcm(1, 8000, 8), {})).declare(kLast - 32)
           .bytes(),
       {20, 4, 1, 8000, 8, 1, 4, false}},
      {"odd chunk without pad byte",
       WavBuilder().riff().chunk("LIST", pattern(3, 1), kNoPad).fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {55, 100, 1, 8000, 8, 1, 100, false}},
      {"odd chunk with pad byte",
       WavBuilder().riff().chunk("LIST", pattern(3, 1), kPad).fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {56, 100, 1, 8000, 8, 1, 100, false}},
      {"odd data chunk with pad byte before the format",
       WavBuilder().riff().data(pattern(101), kPad).fmt(pcm(1, 8000, 8)).bytes(),
       {20, 101, 1, 8000, 8, 1, 101, false}},
      {"odd format chunk with pad byte",
       WavBuilder().riff().fmt(formatWithExtension(pcm(1, 8000, 8), {0x5A}), kPad).data(samples).bytes(),
       {48, 100, 1, 8000, 8, 1, 100, false}},
      {"two odd chunks in a row, both padded",
       WavBuilder().riff().chunk("JUNK", pattern(1, 1), kPad).chunk("LIST", pattern(5, 1), kPad)
           .fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {68, 100, 1, 8000, 8, 1, 100, false}},
      {"extension of 22 bytes",
       WavBuilder().riff().fmt(fmtWithExtension22()).data(samples).bytes(),
       {68, 100, 2, 44100, 16, 2, 25, false}},
      {"format of 40 bytes with extension size 0 is skipped",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(22), 0)).data(samples).bytes(),
       {68, 100, 2, 44100, 16, 2, 25, false}},
      {"extension larger than 256 bytes is skipped",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(300))).data(samples).bytes(),
       {346, 100, 2, 44100, 16, 2, 25, false}},
      {"data of 2^31 bytes counts frames from the unsigned length",
       WavBuilder().riff().fmt(pcm(2, 44100, 16)).data({}).declare(0x80000000).bytes(),
       {44, 0x80000000, 2, 44100, 16, 2, 0x20000000, false}},
      {"channels times bits is an unsigned product",
       WavBuilder().riff().fmt(pcm(65535, 8000, 65535)).data({}).declare(0xFFFF0000).bytes(),
       {44, 0xFFFF0000, 65535, 8000, 65535, 8191, 8, false}},
      {"more frames than 32 bits hold stop at the largest count",
       WavBuilder().riff().fmt(pcm(1, 8000, 1)).data({}).declare(0xFFFFFF00).bytes(),
       {44, 0xFFFFFF00, 1, 8000, 1, 0, kLast, false}},
      {"data size 0xFFFFFFFF ends at the last position",
       WavBuilder().riff().fmt(pcm(2, 44100, 16)).data(samples).declare(kLast).bytes(),
       {44, kLast - 44, 2, 44100, 16, 2, (kLast - 44) / 4, false}},
      {"data size that would wrap ends at the last position",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).data(samples).declare(0xFFFFFFF0).bytes(),
       {44, kLast - 44, 1, 8000, 8, 1, kLast - 44, false}},
  };
}

TEST_F(ScanTest, AcceptedFilesFillTheDescription) {
  for (const AcceptedCase& c : acceptedCases()) {
    SCOPED_TRACE(c.name);
    const Scan result = scan(c.file);
    // An ASSERT leaves the whole test, so the first file refused also ends the loop. The fields
    // below would hold only filler and say nothing about that case.
    ASSERT_EQ(result.status, kStatusOk);
    const SoundDescription& d = result.description;
    const Fields& e = c.expected;
    EXPECT_EQ(d.dataOffset, e.dataOffset);
    EXPECT_EQ(d.dataLength, e.dataLength);
    EXPECT_EQ(d.soundStart, e.dataOffset);
    // The end is exclusive. For a data chunk cut at the last position the sum is 44 + (kLast - 44)
    // = kLast, so it does not overflow.
    EXPECT_EQ(d.soundEnd, e.dataOffset + e.dataLength);
    EXPECT_EQ(d.channelCount, e.channels);
    EXPECT_EQ(d.sampleRate, e.sampleRate);
    EXPECT_EQ(d.bitsPerSample, e.bitsPerSample);
    EXPECT_EQ(d.bytesPerSample, e.bytesPerSample);
    EXPECT_EQ(d.frameCount, e.frameCount);
    // These two reserved words are written as 0. Had the scan left them alone they would show the
    // filler, like the four checked below.
    EXPECT_EQ(d.reservedB, 0u);
    EXPECT_EQ(d.reservedD, 0u);
    // The reserved words the scan never writes, and the negotiated ids, cleared.
    EXPECT_EQ(d.reservedA, kUntouchedWord);
    EXPECT_EQ(d.reservedC, kUntouchedWord);
    EXPECT_EQ(d.reservedE, kUntouchedWord);
    EXPECT_EQ(d.reservedF, kUntouchedWord);
    EXPECT_TRUE(isNullGuid(d.encodingId));
    EXPECT_TRUE(isNullGuid(d.transferFormatId));
    // The reader is the same for every case, so this also checks that the id is set back: the
    // extensible file leaves kCompressedWaveId, and the PCM file in the next row must end with the
    // null id.
    EXPECT_TRUE(sameGuid(compressionId(), e.compressed ? kCompressedWaveId : kNullGuid));
  }
}

TEST_F(ScanTest, FormatFieldsAreDecodedLittleEndian) {
  // The bytes of the rate differ from one another, so a wrong byte order shows: 0x00012345 read
  // the other way round would be 0x45230100.
  WaveFormat format = pcm(3, 0x00012345, 24);
  // Neither this value nor the block alignment below fits the other fields: 3 channels of 24 bits
  // would make blocks of 9 bytes. The scan passes only if it takes both from the file instead of
  // working them out.
  format.bytesPerSecond = 0x01020304;
  format.blockAlign = 0x0A0B;
  const Scan result = scan(canonicalWav(format, pattern(18)));
  ASSERT_EQ(result.status, kStatusOk);
  EXPECT_EQ(result.description.sampleRate, 0x00012345u);
  EXPECT_EQ(result.description.bytesPerSecond, 0x01020304u);
  EXPECT_EQ(result.description.blockAlign, 0x0A0Bu);
  EXPECT_EQ(result.description.channelCount, 3u);
}

// No expected status is listed, because every case must end with the same kErrBadWaveFile,
// whichever check turned the file down.
struct RefusedCase {
  const char* name;
  Bytes file;
};

TEST_F(ScanTest, RefusedFilesWriteNothingAfterTheWalk) {
  const Bytes samples = pattern(100);
  // Some sizes are chosen for where they fall. A canonical file cut to 40 bytes keeps 4 of the 8
  // bytes of the data header, which starts at 36; cut to 30 it keeps 10 of the 16 format bytes,
  // which start at 20. The block alignment fills bytes 12 and 13 of the format, so 13 bytes are
  // one too few, while the accepted table has a format of 14.
  const RefusedCase cases[] = {
      {"empty", {}},
      {"no RIFF chunk", WavBuilder().fmt(pcm(1, 8000, 8)).data(samples).bytes()},
      {"RIFF form is not WAVE", WavBuilder().riff("AVI ").fmt(pcm(1, 8000, 8)).data(samples).bytes()},
      {"no format chunk", WavBuilder().riff().data(samples).bytes()},
      {"no data chunk", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("LIST", pattern(8)).bytes()},
      {"cut inside a chunk header", firstBytes(canonicalWav(pcm(1, 8000, 8), samples), 40)},
      {"cut inside the format chunk", firstBytes(canonicalWav(pcm(1, 8000, 8), samples), 30)},
      {"float at 48000", canonicalWav(withTag(pcm(1, 48000, 32), kFloatTag), samples)},
      {"extensible at 48000", WavBuilder().riff().fmt(extensibleFormat(2, 48000, 24, 24, 3)).data(samples).bytes()},
      {"a skipped chunk whose size would wrap",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("JUNK", {}).declare(0xFFFFFFF0).data(samples).bytes()},
      {"a format extension whose skip would wrap",
       WavBuilder().riff().fmt(formatFields(pcm(1, 8000, 8))).declare(0xFFFFFFF0).data(samples).bytes()},
      // The data runs to the last position, so the format after it is never reached.
      {"a wrapping data chunk before the format",
       WavBuilder().riff().data(samples).declare(0xFFFFFFF0).fmt(pcm(1, 8000, 8)).bytes()},
      {"a format chunk longer than the file",
       WavBuilder().riff().fmt(formatWithExtension(pcm(1, 8000, 8), pattern(4))).declare(40).bytes()},
      // A format without channels or rate describes no sound; before the block
      // alignment ends it names neither.
      {"a format chunk of 0 bytes", WavBuilder().riff().fmt(Bytes{}).data(samples).bytes()},
      {"a format chunk of 13 bytes",
       WavBuilder().riff().fmt(firstBytes(formatFields(pcm(2, 22050, 16)), 13), kPad).data(samples).bytes()},
      {"0 channels", WavBuilder().riff().fmt(pcm(0, 8000, 8)).data(samples).bytes()},
      {"a sample rate of 0", WavBuilder().riff().fmt(pcm(1, 0, 8)).data(samples).bytes()},
      {"a later format chunk of 0 bytes replaces a good one",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).fmt(Bytes{}).data(samples).bytes()},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again before each scan, so that every case starts from an id which is neither the null
    // id nor kCompressedWaveId. A refused scan that cleared or set it would show below.
    state().compressionId = kTransferProposalId;  // any earlier value stays
    const Scan result = scan(c.file);
    EXPECT_EQ(result.status, kErrBadWaveFile);
    // dataOffset and dataLength are left out here on purpose: the walk records them as it meets
    // the data chunk, before it is known whether the file will be accepted.
    EXPECT_EQ(result.description.soundStart, kUntouchedWord);
    EXPECT_EQ(result.description.soundEnd, kUntouchedWord);
    EXPECT_EQ(result.description.frameCount, kUntouchedWord);
    // Many of these files have a whole format chunk that was read, yet the rate is still filler.
    // The format must therefore reach the description only after the file has passed.
    EXPECT_EQ(result.description.sampleRate, kUntouchedWord);
    EXPECT_TRUE(sameGuid(compressionId(), kTransferProposalId));
  }
}

TEST_F(ScanTest, AFailedWalkKeepsWhatItWrote) {
  // No format chunk: the data chunk was recorded before the walk ran out.
  const Scan noFormat = scan(WavBuilder().riff().data(pattern(10)).bytes());
  EXPECT_EQ(noFormat.status, kErrBadWaveFile);
  // The RIFF chunk with its form takes 12 bytes and the data header 8, so the data starts at 20.
  EXPECT_EQ(noFormat.description.dataOffset, 20u);
  EXPECT_EQ(noFormat.description.dataLength, 10u);
  // No data chunk: dataOffset is reset, dataLength keeps its earlier value.
  const Scan noData = scan(WavBuilder().riff().fmt(pcm(1, 8000, 8)).bytes());
  // The description began as filler, so a 0 here was written by the scan. It marks that no data
  // was found, while the length next to it is no sign of that.
  EXPECT_EQ(noData.description.dataOffset, 0u);
  EXPECT_EQ(noData.description.dataLength, kUntouchedWord);
}

TEST_F(ScanTest, TheCanonicalFileReadsOnlyItsHeaders) {
  // The data runs from 44 to 144 and the LIST chunk starts right there, so a walk that went on
  // would show one more header read in the log.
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

// The walk ends once it has met the WAVE form, a format and the data, in whatever order they come.
TEST_F(ScanTest, DataBeforeTheFormatEndsTheWalkAfterTheFormat) {
  const Scan result = scan(WavBuilder().riff().data(pattern(100)).fmt(pcm(1, 8000, 8)).chunk("LIST", pattern(4)).bytes());
  ASSERT_EQ(result.status, kStatusOk);
  // In order: the RIFF header, its form, the data header, the format header and the format's 16
  // bytes. A sixth read of 8 would be the LIST header, which is no longer needed.
  EXPECT_EQ(readsIn(result.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 16}));
}

TEST_F(ScanTest, PadByteCostsOneByteAndAFileWithoutItReadsAsBefore) {
  // Both files come from the same calls and differ only in the byte after the 3-byte LIST chunk,
  // so any difference between the two logs comes from that byte.
  const auto file = [](bool pad) {
    return WavBuilder().riff().chunk("LIST", pattern(3, 1), pad).fmt(pcm(1, 8000, 8)).data(pattern(100)).bytes();
  };
  const Scan withoutPad = scan(file(kNoPad));
  const Scan withPad = scan(file(kPad));
  ASSERT_EQ(withoutPad.status, kStatusOk);
  ASSERT_EQ(withPad.status, kStatusOk);
  EXPECT_EQ(readsIn(withoutPad.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 16, 8}));
  // The header read after the LIST chunk starts on the pad byte, so its 8 bytes hold the pad and
  // only 7 bytes of the format header. The read of 1 fetches the missing last byte of the size.
  // Without a pad byte the 8 bytes are the whole header and nothing more is read.
  EXPECT_EQ(readsIn(withPad.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 1, 16, 8}));
  // After an even chunk a zero byte is no pad byte: the header is taken as it stands.
  const Scan even = scan(WavBuilder().riff().chunk("LIST", pattern(4, 1)).fmt(pcm(1, 8000, 8)).data(pattern(10)).bytes());
  EXPECT_EQ(readsIn(even.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 16, 8}));
  // Even when the byte after the even chunk is 0: it starts the next header.
  const Scan zeroAfterEven = scan(WavBuilder().riff().chunk("LIST", pattern(4, 1))
                                      .raw({0x00, 'a', 'b', 'c', 0, 0, 0, 0})
                                      .fmt(pcm(1, 8000, 8)).data(pattern(10)).bytes());
  ASSERT_EQ(zeroAfterEven.status, kStatusOk);
  // The extra read of 8 in the middle is the header of the raw chunk, whose id starts with a zero
  // byte and whose size is 0. Had that zero been taken for a pad byte, a read of 1 would follow
  // it.
  EXPECT_EQ(readsIn(zeroAfterEven.log), (std::vector<std::uint32_t>{8, 4, 8, 8, 8, 16, 8}));
}

// The record keeps no length of the extension: every byte past the ones copied
// from the format chunk that stands is 0, whatever the area held before.
TEST_F(ScanTest, ExtensionBytesAreCopiedOnlyWhenTheirSizeMatches) {
  const Bytes samples = pattern(10);
  const Bytes extensible = extensibleFormat(2, 44100, 24, 24, 3);
  // A format of 20 bytes with a tag that is not PCM and an extension of 2 bytes. It is shorter
  // than the 22 bytes of the extensible one, so leftovers of a longer extension would show from
  // the third byte on.
  const Bytes shortExtension = formatWithExtension(withTag(pcm(1, 8000, 4), 0x11), {0xF9, 0x01});
  // `copied` is what must stand at the front of the extension area. It is empty where nothing may
  // be copied: when the stated size differs from the bytes that follow, as 0 does from 40 - 18 =
  // 22, or when there are 257 bytes. One byte over 256 drops the whole extension; it is not cut to
  // fit.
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
    // The loop covers the whole area and not just the copied part. scan() filled it with 0xA5, so
    // each 0 behind the copied bytes is one the scan wrote.
    for (std::size_t i = 0; i < sizeof(result.description.formatExtension); ++i) {
      const std::uint8_t expected = i < c.copied.size() ? c.copied[i] : 0;
      // Stops at the first wrong byte; otherwise a shifted copy would report nearly every byte of
      // the area.
      ASSERT_EQ(extension[i], expected) << "byte " << i;
    }
  }
}

TEST_F(ScanTest, ALaterFileWithoutExtensionShowsNoneOfTheEarlierExtension) {
  // One description serves both scans and is not refilled between them. This is why the test calls
  // the reader directly: scan() would start each file with a new one.
  SoundDescription description;
  std::memset(&description, 0, sizeof(description));
  Ref<standin::MemoryStream> first = openedStream(WavBuilder().riff().fmt(fmtWithExtension22()).data(pattern(10)).bytes());
  ASSERT_EQ(reader->ScanWaveChunks(first.get(), &description), kStatusOk);
  // The first extension has to be there, or the check for zeros after the second scan would pass
  // without anything having been cleared.
  ASSERT_EQ(Bytes(description.formatExtension, description.formatExtension + 22), pattern(22, 7));
  Ref<standin::MemoryStream> second = openedStream(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  ASSERT_EQ(reader->ScanWaveChunks(second.get(), &description), kStatusOk);
  EXPECT_EQ(Bytes(description.formatExtension, description.formatExtension + sizeof(description.formatExtension)),
            Bytes(sizeof(description.formatExtension), 0));
  // Shows that the second scan did fill the description: the first file had 2 channels.
  EXPECT_EQ(description.channelCount, 1u);
}

TEST_F(ScanTest, AWrappingChunkNeverMovesTheWalkBackwards) {
  // The body of the JUNK chunk starts at 44, and 44 + 0xFFFFFFF0 wraps to 28 in 32 bits, which
  // lies inside the format chunk already read. A walk that jumped there would take format bytes
  // for a chunk header.
  const Scan result =
      scan(WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("JUNK", {}).declare(0xFFFFFFF0).data(pattern(4)).bytes());
  EXPECT_EQ(result.status, kErrBadWaveFile);
  // The walk stops at the chunk: no seek, and no header read after it.
  EXPECT_EQ(result.log.back(), "stream.GetPosition");
  // The last 8 is the JUNK header. The data chunk behind it would need another 8, and the missing
  // read is why the file counts as one without data.
  EXPECT_EQ(readsIn(result.log), (std::vector<std::uint32_t>{8, 4, 8, 16, 8}));
}

TEST_F(ScanTest, StreamFailuresReachTheCallerOnlyOnceAllThreeWereMet) {
  // The failures below are placed by the reads of this file: 1 is the RIFF header, 2 the form, 3
  // the format header, 4 the format's 16 bytes and 5 the data header.
  const Bytes file = canonicalWav(pcm(1, 8000, 8), pattern(10));
  struct Case {
    const char* name;
    standin::HostCall call;
    // Counted from 1 and among calls of the same kind, so the first GetPosition is 1 although a
    // read comes before it.
    std::uint64_t nth;
    // When set, the read is cut short instead of failing and `call` plays no part, since
    // shortReadNth concerns reads only.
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
    // Each case plans its own failure against a count that starts afresh. Without the reset, the
    // calls of the earlier scans would move the nth call to another place.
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
  // The file is refused for float at 48000 although its seek past the data is set to fail as well.
  // The answer is kErrBadWaveFile and not the injected failure that the same seek gives for a PCM
  // file.
  EXPECT_EQ(scan(canonicalWav(withTag(pcm(1, 48000, 32), kFloatTag), pattern(8))).status, kErrBadWaveFile);
}

TEST_F(ScanTest, AShortReadOfTheLastChunkMetIsTheEndOfStream) {
  // The format chunk counts as met before its read is judged: a short read of it as
  // the last of the three ends the scan with kErrEndOfStream.
  const Bytes formatLast = WavBuilder().riff().data(pattern(10)).fmt(pcm(1, 8000, 8)).bytes();
  // With the data in front, the reads are 8, 4, 8, 8 and 16, so the fifth is the format body, and
  // the form and the data have been met by then.
  host.faults().shortReadNth(5);  // the format body
  EXPECT_EQ(scan(formatLast).status, kErrEndOfStream);
  // The WAVE form counts only when all four bytes came.
  const Bytes riffLast = WavBuilder().fmt(pcm(1, 8000, 8)).data(pattern(10)).riff().bytes();
  host.faults().reset();
  // Here the format and the data come first: two reads for the format, one for the data header,
  // one for the RIFF header, and the fifth is the form.
  host.faults().shortReadNth(5);  // the form type
  EXPECT_EQ(scan(riffLast).status, kErrBadWaveFile);
  host.faults().reset();
  // The same file is accepted when nothing fails, so the refusal above came from the short read
  // and not from the RIFF chunk standing last.
  EXPECT_EQ(scan(riffLast).status, kStatusOk);
}

// A host stream that never moves: every read delivers the first bytes of `bytes`, the
// position stays where it is and a SetPosition changes nothing. It gives up after
// many reads, so that a walk that would loop ends all the same.
class StuckStream final : public standin::HostObject<IHostStream> {
 public:
  // Far above the 2 or 3 reads a case expects, so a scan that is cut off by this limit cannot pass
  // for one that noticed by itself that the stream stands still.
  static constexpr std::uint32_t kGiveUpAfter = 1000;
  explicit StuckStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t reads() const { return reads_; }

  Status WAVR_CALL Open(std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL Close() override { return kStatusOk; }
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    // A count beyond the stored bytes is refused too, which keeps the memcpy below inside them.
    // The cases store 8 bytes, enough for a chunk header or a form type.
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
  // 12 is handed out no matter what was read or sought, so two passes of the walk find themselves
  // at the same place.
  Status WAVR_CALL GetPosition(std::uint32_t* position) override {
    *position = 12;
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
  std::uint32_t reads_ = 0;
};

TEST_F(ScanTest, AStreamThatDoesNotMoveForwardEndsTheWalk) {
  const struct Case {
    const char* name;
    Bytes bytes;
    // Skipping takes one header read per pass, so the second pass ends after 2. Descending into
    // RIFF adds a read of 4 for the form, which makes 3. That read delivers "RIFF" again, the
    // stream's first bytes, so no WAVE form is ever met.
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
    // The status alone would not be enough: a walk that looped until the stream gave up could end
    // with the same error. The count shows that the scan stopped by itself.
    EXPECT_EQ(stream->reads(), c.reads);
  }
}

TEST_F(ScanTest, NullStreamOrDescriptionDoesNothing) {
  SoundDescription description;
  std::memset(&description, kUntouched, sizeof(description));
  Ref<standin::MemoryStream> stream = openedStream(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  // A null argument is answered with kStatusOk, so a caller cannot tell from the status that
  // nothing was scanned.
  EXPECT_EQ(reader->ScanWaveChunks(nullptr, &description), kStatusOk);
  EXPECT_EQ(description.dataOffset, kUntouchedWord);
  EXPECT_EQ(reader->ScanWaveChunks(stream.get(), nullptr), kStatusOk);
  // With no description to fill, the scan returns before its first read. The count covers both
  // calls, and the first of them was not given this stream.
  EXPECT_EQ(stream->calls().read, 0u);
}

}  // namespace
}  // namespace wavread_test
