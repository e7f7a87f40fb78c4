// The seed files and the hand-made regression inputs, built chunk by chunk.
#include "fuzz/seed_files.h"

#include "support/wav_fixture.h"

namespace wavread_fuzz {
namespace {

using wavread_test::Bytes;
using wavread_test::kNoPad;
using wavread_test::kPad;
using wavread_test::pattern;
using wavread_test::pcm;
using wavread_test::WavBuilder;

struct SeedFile {
  std::string name;
  Bytes file;
};

// The ways of driving the road that every seed file is given with.
struct Drive {
  const char* name;
  RoadChoices choices;
};

std::vector<Drive> drives() {
  RoadChoices samples;  // sample data, 4096-byte pieces and reads
  RoadChoices whole;
  whole.soundWholeFile = true;
  whole.streamWholeFile = true;
  whole.pieceCapacity = 1;
  whole.streamReadSize = 3;
  RoadChoices mixed;
  mixed.foreignKindFirst = true;
  mixed.streamWholeFile = true;
  mixed.pieceCapacity = 7;
  mixed.streamReadSize = 0xFFFFFFFF;  // the view must cut it at its end
  RoadChoices wide;
  wide.soundWholeFile = true;
  wide.pieceCapacity = 65536;
  wide.streamReadSize = 0xFFFFFF80;
  // The host fails one call, somewhere in the scan or the first pieces; the fuzzer
  // moves the point.
  RoadChoices failing;
  failing.pieceCapacity = 100;
  failing.failingCall = 14;
  RoadChoices readingShort = whole;
  readingShort.failingCall = 24;
  readingShort.faultByShortRead = true;
  return {{"samples", samples}, {"whole", whole},     {"mixed", mixed},
          {"wide", wide},       {"failing", failing}, {"reading-short", readingShort}};
}

Bytes listChunkBody() {
  Bytes body = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0, 0, 0, 't', 'o', 'n', 'e', 0};
  return body;
}

std::vector<SeedFile> seedFiles() {
  const Bytes samples = pattern(1000);
  const Bytes odd = pattern(301, 7);
  const auto stereo16 = pcm(2, 44100, 16);
  const auto mono8 = pcm(1, 8000, 8);
  std::vector<SeedFile> files;

  files.push_back({"canonical", wavread_test::canonicalWav(stereo16, samples)});
  files.push_back({"canonical-empty-data", wavread_test::canonicalWav(stereo16, {})});
  files.push_back(
      {"extensible-with-list", WavBuilder()
                                   .riff()
                                   .fmt(wavread_test::extensibleFormat(2, 44100, 24, 24, 3))
                                   .chunk("fact", {0x10, 0, 0, 0})
                                   .data(pattern(600, 3))
                                   .chunk("LIST", listChunkBody(), kPad)
                                   .bytes()});
  files.push_back(
      {"extensible-48000-refused", WavBuilder()
                                       .riff()
                                       .chunk("LIST", listChunkBody(), kPad)
                                       .fmt(wavread_test::extensibleFormat(2, 48000, 24, 24, 3))
                                       .data(pattern(600, 3))
                                       .bytes()});
  files.push_back(
      {"float-48000-refused", WavBuilder()
                                  .riff()
                                  .fmt(withTag(pcm(1, 48000, 32), wavread_test::kFloatTag))
                                  .data(samples)
                                  .bytes()});
  files.push_back({"float-44100", WavBuilder()
                                      .riff()
                                      .fmt(withTag(pcm(1, 44100, 32), wavread_test::kFloatTag))
                                      .data(samples)
                                      .bytes()});
  files.push_back({"odd-data-with-pad-then-list", WavBuilder()
                                                      .riff()
                                                      .fmt(mono8)
                                                      .data(odd, kPad)
                                                      .chunk("LIST", listChunkBody(), kPad)
                                                      .bytes()});
  files.push_back(
      {"odd-chunk-with-pad-before-fmt",
       WavBuilder().riff().chunk("JUNK", pattern(5), kPad).fmt(mono8).data(odd).bytes()});
  files.push_back(
      {"odd-chunk-without-pad-before-fmt",
       WavBuilder().riff().chunk("JUNK", pattern(5), kNoPad).fmt(mono8).data(odd).bytes()});
  files.push_back(
      {"odd-fmt-with-pad", WavBuilder()
                               .riff()
                               .fmt(wavread_test::formatWithExtension(mono8, pattern(3)), kPad)
                               .data(odd)
                               .bytes()});
  files.push_back(
      {"chunk-before-riff",
       WavBuilder().chunk("JUNK", pattern(12)).riff().fmt(stereo16).data(samples).bytes()});
  files.push_back(
      {"fmt-and-data-before-riff",
       WavBuilder().fmt(stereo16).data(samples).riff().chunk("LIST", listChunkBody()).bytes()});
  files.push_back({"nested-riff", WavBuilder()
                                      .riff("AVI ")
                                      .chunk("JUNK", pattern(4))
                                      .riff()
                                      .fmt(stereo16)
                                      .data(samples)
                                      .bytes()});
  files.push_back({"riff-not-wave", WavBuilder().riff("AVI ").fmt(stereo16).data(samples).bytes()});
  files.push_back(
      {"repeated-fmt-and-data",
       WavBuilder().riff().fmt(mono8).data(pattern(50)).fmt(stereo16).data(samples).bytes()});
  files.push_back(
      {"data-before-fmt",
       WavBuilder().riff().data(samples).chunk("LIST", listChunkBody()).fmt(stereo16).bytes()});
  files.push_back(
      {"fmt-14-bytes", WavBuilder()
                           .riff()
                           .fmt(wavread_test::firstBytes(wavread_test::formatFields(stereo16), 14))
                           .data(samples)
                           .bytes()});
  files.push_back({"fmt-18-bytes", WavBuilder()
                                       .riff()
                                       .fmt(wavread_test::formatWithExtension(stereo16, {}))
                                       .data(samples)
                                       .bytes()});
  files.push_back(
      {"fmt-extension-over-256", WavBuilder()
                                     .riff()
                                     .fmt(wavread_test::formatWithExtension(stereo16, pattern(300)))
                                     .data(samples)
                                     .bytes()});
  files.push_back({"fmt-extension-size-mismatch",
                   WavBuilder()
                       .riff()
                       .fmt(wavread_test::formatWithExtension(stereo16, pattern(22), 20))
                       .data(samples)
                       .bytes()});
  files.push_back(
      {"mono-12-bit", WavBuilder().riff().fmt(pcm(1, 22050, 12)).data(pattern(300)).bytes()});
  files.push_back(
      {"zero-bits", WavBuilder().riff().fmt(pcm(2, 22050, 0)).data(pattern(64)).bytes()});
  files.push_back({"data-size-near-2-32",
                   WavBuilder().riff().fmt(stereo16).data(samples).declare(0xFFFFFFF0).bytes()});
  files.push_back({"data-size-all-ones",
                   WavBuilder().riff().fmt(stereo16).data(samples).declare(0xFFFFFFFF).bytes()});
  files.push_back(
      {"data-size-2-31",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).data(samples).declare(0x80000000).bytes()});
  files.push_back({"data-first-size-near-2-32",
                   WavBuilder().riff().data(samples).declare(0xFFFFFFC0).fmt(stereo16).bytes()});
  files.push_back({"list-size-near-2-32", WavBuilder()
                                              .riff()
                                              .chunk("LIST", listChunkBody())
                                              .declare(0xFFFFFFF8)
                                              .fmt(stereo16)
                                              .data(samples)
                                              .bytes()});
  files.push_back({"fmt-size-near-2-32",
                   WavBuilder().riff().fmt(stereo16).declare(0xFFFFFFF0).data(samples).bytes()});
  files.push_back({"riff-size-near-2-32",
                   WavBuilder().riff().fmt(stereo16).data(samples).declare(0xFFFFFFFF).bytes()});
  files.push_back({"data-cut-short",
                   wavread_test::firstBytes(wavread_test::canonicalWav(stereo16, samples), 300)});
  files.push_back(
      {"header-only", wavread_test::firstBytes(wavread_test::canonicalWav(stereo16, samples), 44)});
  files.push_back({"no-riff", pattern(200, 11)});
  files.push_back({"empty", {}});
  return files;
}

}  // namespace

std::vector<NamedInput> seedInputs() {
  std::vector<NamedInput> inputs;
  for (const SeedFile& file : seedFiles())
    for (const Drive& drive : drives())
      inputs.push_back({file.name + "-" + drive.name, encodeInput(drive.choices, file.file)});
  return inputs;
}

std::vector<NamedInput> regressionInputs() {
  const Bytes samples = pattern(1000);
  const auto stereo16 = pcm(2, 44100, 16);
  RoadChoices samplesDrive;
  RoadChoices wholeDrive;
  wholeDrive.soundWholeFile = true;
  wholeDrive.streamWholeFile = true;
  wholeDrive.pieceCapacity = 333;
  wholeDrive.streamReadSize = 0xFFFFFFFF;

  std::vector<NamedInput> inputs;
  // A zero pad byte after an odd chunk is passed over; a data chunk after it is found.
  inputs.push_back(
      {"pad-byte-after-odd-chunk", encodeInput(samplesDrive, WavBuilder()
                                                                 .riff()
                                                                 .chunk("JUNK", pattern(3), kPad)
                                                                 .fmt(stereo16)
                                                                 .data(samples)
                                                                 .bytes())});
  // A data chunk whose size runs past 2^32 - 1 ends at 2^32 - 1, so the view's end
  // does not wrap; the transfer ends at the end of the file.
  inputs.push_back(
      {"data-size-past-2-32-whole-file",
       encodeInput(wholeDrive,
                   WavBuilder().riff().fmt(stereo16).data(samples).declare(0xFFFFFFF0).bytes())});
  // Any other chunk whose size runs past 2^32 - 1 ends the scan.
  inputs.push_back(
      {"list-size-past-2-32", encodeInput(samplesDrive, WavBuilder()
                                                            .riff()
                                                            .fmt(stereo16)
                                                            .chunk("LIST", listChunkBody())
                                                            .declare(0xFFFFFFF8)
                                                            .data(samples)
                                                            .bytes())});
  // A data length of 2^31 or more counts its frames without sign.
  inputs.push_back(
      {"data-size-2-31-frames",
       encodeInput(
           samplesDrive,
           WavBuilder().riff().fmt(pcm(1, 8000, 8)).data(samples).declare(0x80000001).bytes())});
  // A read of the view that asks for nearly 2^32 bytes is cut at the end of the view,
  // without the position and the count wrapping past it; bytes after the data chunk
  // stay unseen.
  inputs.push_back(
      {"view-read-count-near-2-32", encodeInput(wholeDrive, WavBuilder()
                                                                .riff()
                                                                .fmt(stereo16)
                                                                .data(samples)
                                                                .chunk("LIST", listChunkBody())
                                                                .bytes())});

  // Host failures at the points where the module once had a choice to make. The
  // canonical file's road calls the host in this order: 1 the reader's block; 2 to 6
  // the view's making (services, format id, source stream, the view's block); 7 Open;
  // 8 to 16 the scan; 17 NegotiateFormat; 18 SetDescription; then five calls a piece
  // (GetBuffer, SetPosition, GetPosition, Read, CommitBuffer).
  const Bytes canonical = wavread_test::canonicalWav(stereo16, samples);
  RoadChoices failing = samplesDrive;
  failing.pieceCapacity = 256;
  // No block for the view: the source stream made for it is given back.
  failing.failingCall = 6;
  inputs.push_back({"view-block-refused", encodeInput(failing, canonical)});
  // A failed negotiation strands the reader; the next ReadSound prepares afresh.
  failing.failingCall = 17;
  inputs.push_back({"negotiation-fails-then-prepared-afresh", encodeInput(failing, canonical)});
  // A read failing in the second piece is returned once the piece is committed; the
  // reader stays prepared and hands its view to the stream receptor as it is.
  failing.failingCall = 27;
  inputs.push_back({"read-fails-in-second-piece", encodeInput(failing, canonical)});
  return inputs;
}

}  // namespace wavread_fuzz
