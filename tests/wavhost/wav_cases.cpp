// wavhost_cases FOLDER: writes the crafted WAV files of the wavhost tests into
// FOLDER, each the smallest file that shows one way a file is refused or warned
// about, or one structure that `chunks` is to show.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/wav_fixture.h"

namespace {

using wavread_test::Bytes;
using wavread_test::WavBuilder;

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// A RIFF file of the canonical layout whose first four bytes are `magic`.
Bytes withMagic(const char* magic) {
  Bytes bytes = wavread_test::canonicalWav(wavread_test::pcm(1, 22050, 16), wavread_test::pattern(100));
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(magic[i]);
  return bytes;
}

// An RF64 file: the header and the data chunk declare 0xFFFFFFFF, and the ds64 chunk
// right after the form type gives their sizes (no table of other chunks).
Bytes rf64File(const wavread_test::WaveFormat& format, const Bytes& samples) {
  using namespace wavread_test;
  Bytes ds64;
  const std::uint64_t riffSize = 4 + 8 + 28 + 8 + 16 + 8 + samples.size();
  for (const std::uint64_t value : {riffSize, std::uint64_t{samples.size()}, std::uint64_t{samples.size() / format.blockAlign}}) {
    putLe32(ds64, static_cast<std::uint32_t>(value));
    putLe32(ds64, static_cast<std::uint32_t>(value >> 32));
  }
  putLe32(ds64, 0);
  Bytes bytes = WavBuilder().riff().declare(0xFFFFFFFF).chunk("ds64", ds64).fmt(format).data(samples).declare(0xFFFFFFFF).bytes();
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>("RF64"[i]);
  return bytes;
}

// `format` with another block align.
wavread_test::WaveFormat aligned(wavread_test::WaveFormat format, std::uint16_t blockAlign) {
  format.blockAlign = blockAlign;
  return format;
}

Bytes factBody(std::uint32_t frames) {
  Bytes body;
  wavread_test::putLe32(body, frames);
  return body;
}

// A bext chunk: description, originator, its reference, date, time, the time reference
// (88200 samples), version 1, and the rest of its 602 bytes zero.
Bytes bextBody() {
  Bytes body(602, 0);
  const auto put = [&](std::size_t at, const std::string& value) {
    for (std::size_t i = 0; i < value.size(); ++i) body[at + i] = static_cast<std::uint8_t>(value[i]);
  };
  put(0, "Interview, take 2");
  put(256, "Field recorder");
  put(288, "REF-0042");
  put(320, "2024-05-01");
  put(330, "12:34:56");
  body[338] = 0x88;  // 88200 = 0x15888
  body[339] = 0x58;
  body[340] = 0x01;
  body[346] = 1;
  return body;
}

// Texts that would drive a terminal in every place a file carries text: each INFO
// name and an id of controls, a LIST form and a chunk id of controls, the bext fields
// and its coding history, cue labels, notes and labelled texts. `format` is the
// format chunk (one the module reads, or one it refuses).
Bytes everyText(const Bytes& format) {
  using namespace wavread_test;
  const std::string utf8 = "\x1B[2J\x1B]0;t\x07\r\n\xC2\x9B" "1m\xE2\x80\xAE" "evil\xE2\x81\xA6x";
  const std::string eightBit = "\x1B[31m\x9B" "2J\r\n\x85\xFF";
  Bytes info = text("INFO");
  int i = 0;
  for (const char* id : {"INAM", "IART", "IPRD", "ITRK", "ICRD", "IGNR", "ICMT", "ICOP", "ISFT", "IENG", "ITCH", "IKEY",
                         "ISBJ", "ISRC", "ICMS", "ILNG", "IMED", "I\x1B[m"}) {
    const Bytes entry = WavBuilder().chunk(id, text(i++ % 2 == 0 ? utf8 : eightBit), kPad).bytes();
    info.insert(info.end(), entry.begin(), entry.end());
  }
  Bytes bext(602, 0);
  for (std::size_t k = 0; k < utf8.size(); ++k) bext[k] = static_cast<std::uint8_t>(utf8[k]);
  for (std::size_t k = 0; k < eightBit.size(); ++k) bext[256 + k] = static_cast<std::uint8_t>(eightBit[k]);
  const Bytes history = text(utf8 + "\r\n" + eightBit + "\r\n");
  bext.insert(bext.end(), history.begin(), history.end());
  Bytes cue;
  putLe32(cue, 1);
  for (const std::uint32_t field : {1u, 0u, 0x61746164u, 0u, 0u, 10u}) putLe32(cue, field);
  const auto labelled = [&](std::uint32_t id, const std::string& words) {
    Bytes body;
    putLe32(body, id);
    body.insert(body.end(), words.begin(), words.end());
    body.push_back(0);
    return body;
  };
  Bytes adtl = text("adtl");
  const Bytes labels = WavBuilder()
                           .chunk("labl", labelled(1, utf8), kPad)
                           .chunk("note", labelled(1, eightBit), kPad)
                           .chunk("ltxt", labelled(1, std::string(16, 'x') + utf8), kPad)
                           .bytes();
  adtl.insert(adtl.end(), labels.begin(), labels.end());
  Bytes strange = text("\x1B]0;");
  strange.push_back(7);
  return WavBuilder()
      .riff()
      .fmt(format)
      .chunk("LIST", info)
      .chunk("bext", bext, kPad)
      .chunk("\x1B[2J", pattern(2))
      .chunk("LIST", strange, kPad)
      .data(pattern(400))
      .chunk("cue ", cue)
      .chunk("LIST", adtl)
      .bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavhost_cases FOLDER\n");
    return 2;
  }
  using namespace wavread_test;
  const std::string folder = argv[1];
  const Bytes samples = pattern(400);
  const WaveFormat pcm16 = pcm(1, 22050, 16);
  Bytes info;  // a LIST INFO body: a title of odd length with its pad byte, a software name
  for (const char c : std::string("INFO")) info.push_back(static_cast<std::uint8_t>(c));
  const Bytes entries = WavBuilder().chunk("INAM", text("A title"), kPad).chunk("ISFT", text("wavhost_case")).bytes();
  info.insert(info.end(), entries.begin(), entries.end());

  // Texts that would drive a terminal: a title that sets the window's title, colours
  // and erases (C0 controls and DEL, valid UTF-8), and a comment that is not UTF-8, so
  // that its bytes are taken as Latin-1, where 0x9B is the C1 control CSI.
  Bytes controls;
  for (const char c : std::string("INFO")) controls.push_back(static_cast<std::uint8_t>(c));
  const Bytes controlEntries = WavBuilder()
                                   .chunk("INAM", text("\x1B]0;title\x07\x1B[31mred\x7F"), kPad)
                                   .chunk("ICMT", text("caf\xE9 \x9B" "2J"), kPad)
                                   .bytes();
  controls.insert(controls.end(), controlEntries.begin(), controlEntries.end());
  // More chunks, and more LIST entries, than the tool's walk keeps.
  WavBuilder manyChunks;
  manyChunks.riff().fmt(pcm(1, 8000, 8));
  for (int i = 0; i < 10005; ++i) manyChunks.chunk("junk", Bytes{});
  manyChunks.data(samples);
  Bytes manyEntries;
  for (const char c : std::string("INFO")) manyEntries.push_back(static_cast<std::uint8_t>(c));
  for (int i = 0; i < 1005; ++i) {
    const Bytes entry = WavBuilder().chunk("ICMT", text("x"), kPad).bytes();
    manyEntries.insert(manyEntries.end(), entry.begin(), entry.end());
  }

  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"controls.wav", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("LIST", controls).data(samples).bytes()},
      {"every_text.wav", everyText(formatFields(pcm(1, 8000, 8)))},
      {"every_text_48k.wav", everyText(extensibleFormat(2, 48000, 24, 24, 3))},
      {"many_chunks.wav", manyChunks.bytes()},
      {"many_entries.wav", WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("LIST", manyEntries).data(samples).bytes()},
      {"rf64.wav", withMagic("RF64")},
      {"rifx.wav", withMagic("RIFX")},
      {"tiny.wav", firstBytes(withMagic("RIFF"), 6)},
      {"not_wave.wav", WavBuilder().riff("AVI ").fmt(pcm16).data(samples).bytes()},
      {"no_format.wav", WavBuilder().riff().data(samples).bytes()},
      {"no_data.wav", WavBuilder().riff().fmt(pcm16).chunk("LIST", info).bytes()},
      // A chunk whose size carries it past the last 32-bit position, before the data.
      {"past_4gib.wav", WavBuilder().riff().fmt(pcm16).chunk("junk", pattern(10)).declare(0xFFFFFFF0).data(samples).bytes()},
      // The file ends inside the format chunk.
      {"format_cut.wav", firstBytes(WavBuilder().riff().data(samples).fmt(pcm16).bytes(), 12 + 8 + 400 + 8 + 10)},
      // Format chunks that name no sound.
      {"format_empty.wav", WavBuilder().riff().fmt(Bytes{}).data(samples).bytes()},
      {"format_no_channels.wav", WavBuilder().riff().fmt(pcm(0, 8000, 8)).data(samples).bytes()},
      {"format_no_rate.wav", WavBuilder().riff().fmt(pcm(1, 0, 8)).data(samples).bytes()},
      {"float_48k.wav", WavBuilder().riff().fmt(withTag(pcm(1, 48000, 32), kFloatTag)).data(samples).bytes()},
      {"extensible_48k.wav", WavBuilder().riff().fmt(extensibleFormat(2, 48000, 16, 16, 3)).data(samples).bytes()},
      // Structure: an odd chunk with its pad byte, LIST INFO, an odd data chunk at the end without pad.
      {"structure.wav",
       WavBuilder().riff().fmt(pcm(1, 8000, 8)).chunk("LIST", info).chunk("odd ", pattern(3), kPad).data(pattern(301)).bytes()},
      // Extensible 24-bit in 32-bit containers, front left and right.
      {"extensible_24in32.wav", WavBuilder().riff().fmt(extensibleFormat(2, 44100, 32, 24, 3)).data(pattern(800)).bytes()},
      // RF64 with its sizes in the ds64 chunk.
      {"rf64_sizes.wav", rf64File(pcm16, samples)},
      // The RIFF chunk declares an end before the data chunk's.
      {"past_riff_end.wav", WavBuilder().riff().declare(36).fmt(pcm16).data(samples).bytes()},
      // 2 channels of 16 bits with a block align of 6.
      {"odd_block_align.wav", [&] {
         WaveFormat format = pcm(2, 22050, 16);
         format.blockAlign = 6;
         return WavBuilder().riff().fmt(format).data(samples).bytes();
       }()},
      // Tags: LIST INFO texts and a bext chunk.
      {"tags.wav", [&] {
         Bytes list = text("INFO");
         const Bytes items = WavBuilder()
                                 .chunk("INAM", text("Morning Tone"), kPad)
                                 .chunk("IART", text("The Testers"), kPad)
                                 .chunk("ICRD", text("2024"), kPad)
                                 .chunk("IGNR", text("Test"), kPad)
                                 .chunk("ICMT", text("A comment"), kPad)
                                 .chunk("IXYZ", text("odd"), kPad)
                                 .bytes();
         list.insert(list.end(), items.begin(), items.end());
         return WavBuilder().riff().fmt(pcm16).chunk("LIST", list).chunk("bext", bextBody()).data(samples).bytes();
       }()},
      // A data chunk declaring 0xFFFFFFFF bytes, as a writer that could not come back leaves it.
      {"data_ffffffff.wav", WavBuilder().riff().fmt(pcm16).data(samples).declare(0xFFFFFFFF).bytes()},
      // An unknown format tag.
      {"tag_0x1234.wav", WavBuilder().riff().fmt(withTag(pcm(1, 8000, 8), 0x1234)).data(samples).bytes()},
      // More channels than lanes of the smallest size fit into the largest picture
      // (629), and just as many.
      // 12-bit PCM of 4 channels: frames of 8 bytes by its block align.
      {"pcm12_quad.wav", WavBuilder().riff().fmt(pcm(4, 8000, 12)).data(pattern(8 * 100)).bytes()},
      // Frames that only the block align, the whole bytes of a sample or the first fact
      // chunk tell, which every command counts alike: 12 bits packed in a block align
      // too small for 2 bytes a sample, 20 and 5 bits, a block align of 16-bit stereo
      // too small for its samples (data ending inside a frame), IMA ADPCM with two fact
      // chunks (the first, 1500, counts) and MPEG whose fact chunk alone tells its frames.
      {"pcm12_packed.wav", WavBuilder().riff().fmt(aligned(pcm(4, 8000, 12), 6)).data(pattern(800)).bytes()},
      {"pcm20_stereo.wav", WavBuilder().riff().fmt(pcm(2, 8000, 20)).data(pattern(600)).bytes()},
      {"pcm5_mono.wav", WavBuilder().riff().fmt(pcm(1, 8000, 5)).data(pattern(301)).bytes()},
      {"small_block_align.wav", WavBuilder().riff().fmt(aligned(pcm(2, 8000, 16), 2)).data(pattern(402)).bytes()},
      {"ima_two_facts.wav", WavBuilder()
                                .riff()
                                .fmt(formatWithExtension(aligned(withTag(pcm(1, 8000, 4), 0x11), 256), Bytes{0xF9, 0x01}))
                                .chunk("fact", factBody(1500))
                                .data(pattern(768))
                                .chunk("fact", factBody(1400))
                                .bytes()},
      {"mp3_fact.wav", WavBuilder()
                           .riff()
                           .fmt(formatWithExtension(aligned(withTag(pcm(2, 44100, 0), 0x55), 1), pattern(12)))
                           .chunk("fact", factBody(23155))
                           .data(pattern(1000))
                           .bytes()},
      {"channels_700.wav", WavBuilder().riff().fmt(pcm(700, 8000, 8)).data(pattern(700 * 4)).bytes()},
      {"channels_629.wav", WavBuilder().riff().fmt(pcm(629, 8000, 8)).data(pattern(629 * 4)).bytes()},
  };
  for (const auto& [name, bytes] : cases)
    if (!writeFile(folder + "/" + name, bytes)) {
      std::fprintf(stderr, "wavhost_cases: cannot write %s/%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
