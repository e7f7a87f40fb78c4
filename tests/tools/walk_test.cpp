// The tool's own RIFF walk on files written here: what it finds chunk by chunk, pad
// bytes, INFO texts as UTF-8, where it stops, and offsets past 2 and 4 GiB.
#include <gtest/gtest.h>

#include "rf64_file.h"
#include "scratch_files.h"
#include "tests/support/wav_fixture.h"
#include "tools/wav/riff_walk.h"

namespace wavtools_test {
namespace {

using namespace wavread_test;
using wavhost::PadByte;
using wavhost::RiffWalk;
using wavhost::walkRiff;

// The ids the walk met, in order, with their offsets.
std::vector<std::pair<std::string, std::uint64_t>> idsOf(const RiffWalk& walk) {
  // Offsets go in beside the ids so that one ASSERT_EQ checks count, order and place together; the
  // tests then index walk.chunks by fixed numbers, which only holds once that comparison has
  // passed.
  std::vector<std::pair<std::string, std::uint64_t>> ids;
  for (const wavhost::RiffChunk& chunk : walk.chunks) ids.emplace_back(chunk.id, chunk.offset);
  return ids;
}

// A LIST INFO chunk with one entry of `text` (no terminating zero).
Bytes infoList(const std::string& text) {
  // The body starts at the form type, so the caller supplies the LIST id and size. The entry size
  // leaves out the pad byte: "After" gives size 5 but takes 6 bytes, which makes the body 4 + 4 +
  // 4 + 6 = 18 bytes.
  Bytes body = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M'};
  putLe32(body, static_cast<std::uint32_t>(text.size()));
  body.insert(body.end(), text.begin(), text.end());
  if (text.size() % 2 != 0) body.push_back(0);
  return body;
}

TEST(RiffWalk, FindsTheChunksInsideRiffWithTheirDepthSizeAndPresence) {
  ScratchFolder folder;
  const Bytes file = WavBuilder().riff().fmt(pcm(2, 44100, 16)).data(pattern(100)).bytes();
  const RiffWalk walk = walkRiff(folder.file("canonical.wav", file));
  ASSERT_TRUE(walk.opened()) << walk.openError;
  EXPECT_EQ(walk.fileSize, file.size());
  EXPECT_EQ(walk.head, "RIFF");
  // The RIFF header takes 12 bytes, and fmt takes 8 + 16 from there, so data starts at 36. The
  // RIFF chunk itself is listed first, at depth 0, and shifts the index of its children by one.
  ASSERT_EQ(idsOf(walk), (std::vector<std::pair<std::string, std::uint64_t>>{{"RIFF", 0}, {"fmt ", 12}, {"data", 36}}));
  EXPECT_EQ(walk.chunks[0].form, "WAVE");
  EXPECT_EQ(walk.chunks[0].depth, 0);
  EXPECT_EQ(walk.chunks[1].depth, 1);
  EXPECT_EQ(walk.chunks[1].body.size(), 16u);
  EXPECT_EQ(walk.chunks[2].size, 100u);
  EXPECT_EQ(walk.chunks[2].present, 100u);
  EXPECT_EQ(walk.trailingBytes, 0u);
}

TEST(RiffWalk, TellsEachPadByteAndStopsAtAChunkPastTheEnd) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    Bytes file;
    // Index 0 is the RIFF chunk, so index 1 is the JUNK chunk in every case.
    PadByte pad;  // of the chunk at index 1
    // Counts the RIFF chunk too: 3 means the walk reached data after JUNK, 2 that it ended at
    // JUNK.
    std::size_t chunks;
  } cases[] = {
      {"pad present", WavBuilder().riff().chunk("JUNK", pattern(3), kPad).data(pattern(4)).bytes(), PadByte::Present, 3},
      {"pad missing", WavBuilder().riff().chunk("JUNK", pattern(3), kNoPad).data(pattern(4)).bytes(), PadByte::Missing, 3},
      {"the file ends after the odd chunk", WavBuilder().riff().chunk("JUNK", pattern(3), kNoPad).bytes(),
       PadByte::AtEnd, 2},
      {"even size", WavBuilder().riff().chunk("JUNK", pattern(4)).data(pattern(4)).bytes(), PadByte::NotNeeded, 3},
      // The JUNK chunk runs past the end: nothing after it is a header.
      {"past the end", WavBuilder().riff().chunk("JUNK", pattern(4)).declare(1000).data(pattern(4)).bytes(),
       PadByte::NotNeeded, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RiffWalk walk = walkRiff(folder.file("pad.wav", c.file));
    // With 3 bytes of JUNK at offset 12 the body ends at 23, so data is expected at 24 with a pad
    // byte and at 23 without one. The count shows that the walk found it in both places.
    ASSERT_EQ(walk.chunks.size(), c.chunks);
    EXPECT_EQ(walk.chunks[1].pad, c.pad);
  }
}

// One invalid sequence makes the whole text Windows-1252, byte by byte: ED A0 80 becomes U+00ED,
// U+00A0 and the euro sign. 0x90 has no character there and is shown as U+FFFD. In the table,
// "\x9F" "e" is split because e is a hex digit and would otherwise be read into the escape.
TEST(RiffWalk, InfoTextsAreUtf8AndAnythingElseIsWindows1252) {
  ScratchFolder folder;
  const struct {
    const char* name;
    // A std::string with an explicit length can hold the zero inside "ab\0cd"; all five bytes
    // reach the file, and the cut after "ab" is left to the walk.
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"ASCII", "Tone", "Tone"},
      {"UTF-8 stays", "S\xC3\xBC\xC3\x9F" "e", "S\xC3\xBC\xC3\x9F" "e"},
      {"e acute", "Caf\xE9", "Caf\xC3\xA9"},
      {"the upper half", "\xFF\xC0", "\xC3\xBF\xC3\x80"},
      {"a right quote and a euro sign", "It\x92s \x80", "It\xE2\x80\x99s \xE2\x82\xAC"},
      {"an overlong slash is not UTF-8", "a\xC0\xAF", "a\xC3\x80\xC2\xAF"},
      {"a surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"past U+10FFFF is not UTF-8", "\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
      {"the text ends at its first zero", std::string("ab\0cd", 5), "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("LIST", infoList(c.bytes)).data(pattern(2)).bytes();
    const RiffWalk walk = walkRiff(folder.file("info.wav", file));
    ASSERT_EQ(walk.chunks.size(), 4u);
    ASSERT_EQ(walk.chunks[2].form, "INFO");
    ASSERT_EQ(walk.chunks[2].entries.size(), 1u);
    EXPECT_TRUE(walk.chunks[2].entries[0].infoEntry);
    EXPECT_EQ(walk.chunks[2].entries[0].text, c.shown);
  }
}

// The labels, notes and labelled texts of a LIST adtl chunk name their cue point.
TEST(RiffWalk, AdtlEntriesCarryTheirCuePointAndText) {
  ScratchFolder folder;
  Bytes adtl = {'a', 'd', 't', 'l'};
  // The size counts the cue point, the words and the terminating zero, but not the pad byte. With
  // 5 fixed bytes, an even word count gives an odd size: "Verse" makes 10 and needs no pad,
  // "Caf\xE9" makes 9 and gets one. Each call appends to adtl, so the order of the calls is the
  // order of the entries.
  const auto entry = [&](const char* id, std::uint32_t point, const std::string& words) {
    adtl.insert(adtl.end(), id, id + 4);
    putLe32(adtl, static_cast<std::uint32_t>(4 + words.size() + 1));
    putLe32(adtl, point);
    adtl.insert(adtl.end(), words.begin(), words.end());
    adtl.push_back(0);
    if (words.size() % 2 == 0) adtl.push_back(0);
  };
  entry("labl", 1, "Verse");
  entry("note", 2, "Caf\xE9");
  // An ltxt entry has 16 bytes of other fields between its cue point and its text. They are filled
  // with 0x01 rather than zero, so text read from the wrong place would show them instead of
  // "Chorus".
  entry("ltxt", 3, std::string(16, '\x01') + "Chorus");
  // Laid out like the others, yet the walk is expected to list this entry with neither cue point
  // nor text: only the three text kinds are interpreted.
  entry("file", 4, "not a text");
  const RiffWalk walk =
      walkRiff(folder.file("adtl.wav", WavBuilder().riff().fmt(pcm(1, 8000, 8)).data(pattern(2)).chunk("LIST", adtl).bytes()));
  ASSERT_EQ(walk.chunks.size(), 4u);
  const std::vector<wavhost::RiffChunk>& entries = walk.chunks[3].entries;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].cuePoint, 1u);
  EXPECT_EQ(entries[0].text, "Verse");
  EXPECT_EQ(entries[1].cuePoint, 2u);
  EXPECT_EQ(entries[1].text, "Caf\xC3\xA9");
  EXPECT_EQ(entries[2].cuePoint, 3u);
  EXPECT_EQ(entries[2].text, "Chorus");
  EXPECT_FALSE(entries[3].cuePoint);
  EXPECT_TRUE(entries[3].text.empty());
  for (const wavhost::RiffChunk& adtlEntry : entries) EXPECT_FALSE(adtlEntry.infoEntry);
}

TEST(RiffWalk, ACutFileAndAFileThatCannotBeReadSayWhat) {
  ScratchFolder folder;
  // After the 12-byte RIFF header only "fm" is left. Two bytes cannot hold an 8-byte chunk header,
  // so they are counted as trailing bytes and not listed as a chunk.
  const RiffWalk cut = walkRiff(folder.file("cut.wav", {'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}));
  ASSERT_EQ(cut.chunks.size(), 1u);
  EXPECT_EQ(cut.trailingBytes, 2u);
  // The suffix turns the path of a file just made into one that names nothing, still inside the
  // scratch folder.
  const RiffWalk missing = walkRiff(folder.file("x", {}) + "-not-there");
  EXPECT_FALSE(missing.opened());
}

// A chunk whose declared end lies past the last 32-bit position ends the walk, also
// when the file goes on: its end is no place a 32-bit reader reaches.
TEST(RiffWalk, StopsAtAChunkThatRunsPastFourGiB) {
  ScratchFolder folder;
  Bytes head = WavBuilder().riff().fmt(pcm(1, 8000, 8)).bytes();  // 36 bytes
  const Bytes junk = {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF};
  head.insert(head.end(), junk.begin(), junk.end());
  // The size 0xFFFFFFF0 still fits its 32-bit field, but the body starts at 44, so the chunk ends
  // at 2^32 + 28. The sum needs 64 bits, or it would come out as 28.
  const std::uint64_t junkEnd = 36 + 8 + 0xFFFFFFF0ull;
  // A complete data chunk, placed exactly where JUNK ends: a walk that went on would list it, and
  // the comparison of ids would fail.
  const Bytes after = {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
  const std::string path = folder.sparse("past4g.wav", junkEnd + after.size(), {{0, head}, {junkEnd, after}});
  const RiffWalk walk = walkRiff(path);
  ASSERT_TRUE(walk.opened()) << walk.openError;
  ASSERT_EQ(walk.fileSize, junkEnd + after.size());
  ASSERT_EQ(idsOf(walk), (std::vector<std::pair<std::string, std::uint64_t>>{{"RIFF", 0}, {"fmt ", 12}, {"JUNK", 36}}));
  // The two conditions are separate: the end is beyond 32-bit positions, but the file is 12 bytes
  // longer than that, so the chunk is not cut short.
  EXPECT_TRUE(walk.chunks[2].pastLastPosition());
  EXPECT_FALSE(walk.chunks[2].pastEnd());
}

// Offsets past 2 GiB reach the chunks there on every target (a long would not hold
// them on 32-bit targets).
TEST(RiffWalk, ReadsAListAfterADataChunkOfTwoAndAQuarterGiB) {
  ScratchFolder folder;
  const std::uint32_t dataSize = 0x90000000;  // 2.25 GiB
  Bytes head = WavBuilder().riff().fmt(pcm(2, 44100, 16)).bytes();
  const Bytes data = {'d', 'a', 't', 'a', 0x00, 0x00, 0x00, 0x90};
  head.insert(head.end(), data.begin(), data.end());
  // This gives 44 + 2415919104 = 2415919148, which is above the largest signed 32-bit value but
  // below 2^32. The walk of a plain RIFF file must therefore still go on here, unlike after a
  // chunk that ends past 4 GiB.
  const std::uint64_t listAt = head.size() + static_cast<std::uint64_t>(dataSize);
  Bytes list = {'L', 'I', 'S', 'T'};
  const Bytes body = infoList("Late");
  putLe32(list, static_cast<std::uint32_t>(body.size()));
  list.insert(list.end(), body.begin(), body.end());
  const RiffWalk walk = walkRiff(folder.sparse("big.wav", listAt + list.size(), {{0, head}, {listAt, list}}));
  ASSERT_TRUE(walk.opened()) << walk.openError;
  ASSERT_EQ(idsOf(walk), (std::vector<std::pair<std::string, std::uint64_t>>{
                             {"RIFF", 0}, {"fmt ", 12}, {"data", 36}, {"LIST", listAt}}));
  EXPECT_EQ(walk.chunks[3].form, "INFO");
  ASSERT_EQ(walk.chunks[3].entries.size(), 1u);
  EXPECT_EQ(walk.chunks[3].entries[0].text, "Late");
}

// An RF64 file's sizes come from its ds64 chunk: the data chunk's, and any chunk's that
// its table names, so that the walk goes on past them.
TEST(RiffWalk, TakesTheSizesOfAnRf64FileFromItsDs64Chunk) {
  ScratchFolder folder;
  Rf64Layout layout;
  layout.head = "BW64";
  layout.dataSize = 100;
  layout.table = {{"JUNK", 10}};
  // The size field of 0xFFFFFFFF refers the reader to the ds64 table, whose entry gives the 10
  // bytes that follow. Taken literally, it would end the walk at this chunk.
  layout.before = {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  layout.after = infoList("After");
  // size() is evaluated before the insertion, so the header gets the 18 bytes of the body alone. A
  // single byte is enough for a size below 256.
  layout.after.insert(layout.after.begin(), {'L', 'I', 'S', 'T', static_cast<std::uint8_t>(layout.after.size()), 0, 0, 0});
  const Bytes file = rf64File(layout, pattern(100));
  const RiffWalk walk = walkRiff(folder.file("rf64.wav", file));
  ASSERT_EQ(walk.form, wavhost::RiffForm::Rf64);
  // The table entry adds 12 bytes to the 28 fixed ones of ds64, so JUNK starts at 12 + 8 + 40 =
  // 60. From there 60 + 8 + 10 = 78, 78 + 8 + 16 = 102 and 102 + 8 + 100 = 210.
  ASSERT_EQ(idsOf(walk), (std::vector<std::pair<std::string, std::uint64_t>>{
                             {"BW64", 0}, {"ds64", 12}, {"JUNK", 60}, {"fmt ", 78}, {"data", 102}, {"LIST", 210}}));
  EXPECT_EQ(walk.chunks[0].bodySize(), file.size() - 8);
  EXPECT_EQ(walk.chunks[2].size64, 10u);
  EXPECT_EQ(walk.chunks[4].size64, 100u);
  EXPECT_EQ(walk.chunks[4].present, 100u);
  EXPECT_EQ(walk.chunks[5].entries.at(0).text, "After");
  for (std::size_t i = 1; i < walk.chunks.size(); ++i) EXPECT_EQ(walk.chunks[i].depth, 1) << i;
}

// Past 4 GiB an RF64 file goes on: the chunks after its data are walked.
TEST(RiffWalk, ListsTheChunksAfterAnRf64DataChunkPastFourGiB) {
  ScratchFolder folder;
  Rf64Layout layout;
  layout.dataSize = 0x100000010ull;
  // Built without samples, so the end of head is where the data body begins; the body itself is
  // only a gap in the sparse file.
  const Bytes head = rf64File(layout, {});
  const std::uint64_t listAt = head.size() + layout.dataSize;
  Bytes list = {'L', 'I', 'S', 'T'};
  const Bytes body = infoList("Late");
  putLe32(list, static_cast<std::uint32_t>(body.size()));
  list.insert(list.end(), body.begin(), body.end());
  Bytes patched = head;
  const std::uint64_t riffSize = listAt + list.size() - 8;
  // The RIFF size is the first field of ds64, at 12 + 8 = 20, as 64 bits in little-endian order.
  // It is written again here because head was built without the samples and the list, which it has
  // to count.
  for (int i = 0; i < 8; ++i) patched[20 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  const RiffWalk walk = walkRiff(folder.sparse("rf64big.wav", listAt + list.size(), {{0, patched}, {listAt, list}}));
  ASSERT_TRUE(walk.opened()) << walk.openError;
  ASSERT_EQ(walk.chunks.size(), 5u);
  EXPECT_EQ(walk.chunks[3].bodySize(), layout.dataSize);
  // True here as for the oversized JUNK chunk of the plain RIFF file, but in an RF64 file it does
  // not end the walk: LIST is still found behind it.
  EXPECT_TRUE(walk.chunks[3].pastLastPosition());
  EXPECT_FALSE(walk.chunks[3].pastEnd());
  EXPECT_EQ(walk.chunks[4].id, "LIST");
  EXPECT_EQ(walk.chunks[4].offset, listAt);
  EXPECT_EQ(walk.chunks[4].entries.at(0).text, "Late");
}

// Sizes of 2^64 - 1 end at the last 64-bit position rather than wrapping to the
// start of the file.
TEST(RiffWalk, Ds64SizesOfTwoToTheSixtyFourDoNotWrap) {
  ScratchFolder folder;
  Rf64Layout layout;
  layout.dataSize = UINT64_MAX;
  layout.riffSize = UINT64_MAX;
  const RiffWalk walk = walkRiff(folder.file("rf64max.wav", rf64File(layout, pattern(100))));
  ASSERT_EQ(walk.chunks.size(), 4u);
  // Added up in 64 bits, 8 + (2^64 - 1) would wrap to 7, and every chunk from offset 12 on would
  // seem to lie outside RIFF. The end is held at UINT64_MAX instead.
  EXPECT_EQ(walk.chunks[0].declaredEnd(), UINT64_MAX);
  EXPECT_EQ(walk.chunks[3].declaredEnd(), UINT64_MAX);
  for (std::size_t i = 1; i < walk.chunks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walk.chunks[i].depth, 1);
    // The ends of RIFF and data are both held at the same maximum, so data does not count as
    // running past RIFF.
    EXPECT_FALSE(walk.chunks[i].pastRiffEnd);
  }
  EXPECT_TRUE(walk.chunks[3].pastLastPosition());
  EXPECT_TRUE(walk.chunks[3].pastEnd());
  // The declared size does not affect what is counted as present: only the 100 bytes that the file
  // really has.
  EXPECT_EQ(walk.chunks[3].present, 100u);
}

}  // namespace
}  // namespace wavtools_test
