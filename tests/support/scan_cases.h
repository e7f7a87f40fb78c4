// The chunk scan's table of cases: files the module accepts, with what it makes of
// them, and files it refuses. scan_test drives the module with them; the tool's drift
// test has the module read each one through wavhost's library and checks that every
// refusal gets a reason from the tool's own judgement.
#pragma once

#include <cstdint>
#include <vector>

#include "wav_fixture.h"

namespace wavread_test {

// The largest 32-bit value, which serves the table in three ways: the last position a chunk may
// reach, the count at which frameCount stops, and the highest sample rate a PCM case uses. A data
// chunk starting at 44 that is declared to run past this position gets the length kLast - 44.
inline constexpr std::uint32_t kLast = 0xFFFFFFFF;

// What the scan should report for an accepted file. The rows fill it by position, and the first
// seven members share one type, so reordering them would still compile while every row silently
// changed its meaning.
struct Fields {
  // Counted from the file's first byte to the first byte after the data chunk's 8-byte header. A
  // canonical file gives 12 (RIFF) + 8 + 16 (format) + 8 = 44; data placed straight after RIFF
  // gives 12 + 8 = 20. A chunk ahead of RIFF counts too, and so does a pad byte: a 3-byte LIST
  // moves the data to 55 without one and to 56 with one.
  std::uint32_t dataOffset;
  // The size the chunk declares, not the bytes present: 100 bytes declared as 1000 give 1000. It
  // is shortened only when offset plus size would pass kLast. A pad byte is not counted, so 101
  // bytes and their pad stay 101.
  std::uint32_t dataLength;
  // Not 0 in an accepted file; a format naming 0 channels is among the refused cases.
  std::uint32_t channels;
  // Also not 0. With format tag 1 it may go up to kLast; with another tag 44100 is still accepted
  // and 44101 is refused.
  std::uint32_t sampleRate;
  // Stands at bytes 14 and 15 of the format chunk, so a 14-byte chunk leaves it 0, even when an
  // earlier, longer format chunk had set it.
  std::uint32_t bitsPerSample;
  // Whole bytes only, bits / 8 rounded down: 12 bits give 1, 20 give 2, and 4 give 0. Too coarse
  // to count frames with.
  std::uint32_t bytesPerSample;
  // dataLength * 8 / (channels * bitsPerSample), rounded down, so that sizes which are not whole
  // bytes come out right: 300 bytes of 12-bit mono are 2400 / 12 = 200 frames, where
  // bytesPerSample would give 300. It is 0 when there are no bits per sample. The dividend needs
  // more than 32 bits, and a result too large for 32 bits stops at kLast, as with 0xFFFFFF00 bytes
  // of 1-bit mono.
  std::uint32_t frameCount;
  // Depends on the format tag alone: true for anything but 1, so float and extensible count as
  // compressed too, and so does a 14-byte format that has no bits per sample.
  bool compressed;
};

// One file and the fields expected from it. The case owns its bytes, while the name is a bare
// pointer that the table fills with string literals, so it outlives the vector.
struct AcceptedCase {
  const char* name;
  Bytes file;
  Fields expected;
};

// A 40-byte format chunk: 16 bytes of fields, 2 for the extension's size and 22 of extension. Data
// that follows it directly behind a RIFF header starts at 12 + 8 + 40 + 8 = 68.
inline Bytes fmtWithExtension22() { return formatWithExtension(pcm(2, 44100, 16), pattern(22, 7)); }

// The rows together fix the rules of the walk. Chunks may come in any order, and a later format or
// data chunk replaces an earlier one, but only until RIFF/WAVE, format and data have all been met,
// because the walk stops there. A case with a repeated chunk must therefore put the repeat before
// the last of the three. The table is built anew on each call, so keep the vector while using
// references into it.
inline std::vector<AcceptedCase> acceptedCases() {
  // 100 bytes is even, so no question of padding arises, and it divides without remainder in the
  // rows that use it: 25 frames of 16-bit stereo, 50 of 16-bit mono, 100 of 8-bit mono.
  const Bytes samples = pattern(100);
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
      // The rate limit is for tags other than 1 alone, with 44100 itself allowed.
      {"a 14-byte format chunk with tag 3 is accepted",
       WavBuilder().riff().fmt(firstBytes(formatFields(withTag(pcm(1, 44100, 32), kFloatTag)), 14)).data(samples)
           .bytes(),
       {42, 100, 1, 44100, 0, 0, 0, true}},
      {"any tag other than 1 is compressed",
       canonicalWav(withTag(pcm(1, 22050, 4), 2), samples), {44, 100, 1, 22050, 4, 0, 200, true}},
      {"PCM at the largest rate", canonicalWav(pcm(1, kLast, 8), samples), {44, 100, 1, kLast, 8, 1, 100, false}},
      {"format of 18 bytes whose extension size says 22 reads no further",
       WavBuilder().riff().fmt(formatWithExtension(pcm(1, 8000, 8), {}, 22)).data(samples).bytes(),
       {46, 100, 1, 8000, 8, 1, 100, false}},
      {"an extension of exactly 256 bytes is copied",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(256))).data(samples).bytes(),
       {302, 100, 2, 44100, 16, 2, 25, false}},
      {"an extension of 257 bytes is skipped",
       WavBuilder().riff().fmt(formatWithExtension(pcm(2, 44100, 16), pattern(257))).data(samples).bytes(),
       {303, 100, 2, 44100, 16, 2, 25, false}},
      {"the RIFF chunk's size is not used",
       WavBuilder().riff().declare(4).fmt(pcm(1, 8000, 8)).data(samples).bytes(), {44, 100, 1, 8000, 8, 1, 100, false}},
      {"a RIFF form that is not WAVE after one that is leaves WAVE met",
       WavBuilder().riff().riff("AVI ").fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {56, 100, 1, 8000, 8, 1, 100, false}},
      {"a chunk of 0 bytes is skipped",
       WavBuilder().riff().chunk("JUNK", {}).fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {52, 100, 1, 8000, 8, 1, 100, false}},
      {"chunk ids are compared as bytes: FMT is not a format chunk",
       WavBuilder().riff().chunk("FMT ", formatFields(pcm(2, 44100, 16))).fmt(pcm(1, 8000, 8)).data(samples).bytes(),
       {68, 100, 1, 8000, 8, 1, 100, false}},
      {"nothing after the last of the three is read",
       concat(canonicalWav(pcm(1, 8000, 8), samples), Bytes{'L', 'I', 'S'}), {44, 100, 1, 8000, 8, 1, 100, false}},
      {"a data chunk declared past the file's end is taken as declared",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).data(samples).declare(1000).bytes(),
       {44, 1000, 1, 8000, 8, 1, 1000, false}},
  };
}

// A file the module must turn down, and the status it answers. Rows that leave the status out get
// the bad-file answer from the member's default.
struct RefusedScanCase {
  const char* name;
  Bytes file;
  // What the module answers: a bad file, or the end of the stream when the walk met
  // all three chunks and then ran short.
  wavread::Status status = wavread::kErrBadWaveFile;
};

// RIFF/WAVE and the data, then the format chunk last, cut `missing` bytes short.
inline Bytes formatLastCutShort(const Bytes& format, std::size_t missing) {
  // The cut is made after the builder has written the chunk sizes, so the format's header still
  // declares its full length. RIFF and the data come first, so all three chunks have been met when
  // the format's read runs short.
  const Bytes file = WavBuilder().riff().data(pattern(10)).fmt(format).bytes();
  // `missing` should stay within the format's own size: a larger cut reaches its header, so the
  // format would no longer be met, and one beyond the file's size would wrap the subtraction. With
  // 16 bytes of fields the file is 54 bytes long; cutting 2 leaves 14 of them, which still include
  // the tag and the rate, so the rate limit can be judged.
  return firstBytes(file, file.size() - missing);
}

// The counterpart of acceptedCases(), with several rows just across a limit from an accepted one.
// Sizes that would wrap differ by chunk: a data chunk is shortened to the last position, but any
// other chunk is refused. A JUNK body at 44 declared as 0xFFFFFFF0 bytes would otherwise wrap to
// position 28, back inside the format chunk. A format declared longer than the file is a bad file
// when no data came before it, and the end of the stream when the data did.
inline std::vector<RefusedScanCase> refusedScanCases() {
  const Bytes samples = pattern(100);
  return {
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
      {"float at 44101", canonicalWav(withTag(pcm(1, 44101, 32), kFloatTag), samples)},
      {"a 14-byte format chunk with tag 3 at 48000",
       WavBuilder().riff().fmt(firstBytes(formatFields(withTag(pcm(1, 48000, 32), kFloatTag)), 14)).data(samples)
           .bytes()},
      {"cut inside the RIFF form type", firstBytes(canonicalWav(pcm(1, 8000, 8), samples), 10)},
      {"a format chunk in upper case is not one",
       WavBuilder().riff().chunk("FMT ", formatFields(pcm(1, 8000, 8))).data(samples).bytes()},
      // The three were met, and the format's read ran short: the end of the stream,
      // unless the rate limit refuses the file first.
      {"a format met last and cut short", formatLastCutShort(formatFields(pcm(1, 8000, 8)), 2),
       wavread::kErrEndOfStream},
      {"a format met last and cut inside its extension",
       formatLastCutShort(formatWithExtension(pcm(1, 8000, 8), pattern(22)), 5), wavread::kErrEndOfStream},
      {"float at 48000 met last and cut short is a bad file",
       formatLastCutShort(formatFields(withTag(pcm(1, 48000, 32), kFloatTag)), 2)},
  };
}

}  // namespace wavread_test
