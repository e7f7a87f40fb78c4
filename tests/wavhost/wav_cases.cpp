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
      // An unknown format tag.
      {"tag_0x1234.wav", WavBuilder().riff().fmt(withTag(pcm(1, 8000, 8), 0x1234)).data(samples).bytes()},
  };
  for (const auto& [name, bytes] : cases)
    if (!writeFile(folder + "/" + name, bytes)) {
      std::fprintf(stderr, "wavhost_cases: cannot write %s/%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
