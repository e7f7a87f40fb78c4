// wav_layout: the tests' chunk oracle (support/writer_layout.h) as a program, for the
// end-to-end scripts: reads a file, or with --hex a text of its bytes in hex (as
// walk_wav of tests/wavhost/wavhost_run.py writes them), and prints the layout as
// NAME=VALUE lines.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/writer_layout.h"

namespace {

// The bytes are appended in hex mode but replace the vector's content otherwise, so the caller
// passes an empty vector. When it returns false on a bad digit, the pairs before it have already
// been stored.
bool readBytes(const char* path, bool hex, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!hex) {
    bytes->assign(text.begin(), text.end());
    return true;
  }
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Two digits make one byte, and nothing is skipped, so a space or a line end counts as a bad
  // digit: "4F" gives 4 * 16 + 15 = 79, while "4F 50" is refused.
  if (text.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const int high = digit(text[at]), low = digit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The option counts only with a file name after it; a lone "--hex" is taken as the name of the
  // file to read.
  const bool hex = argc == 3 && std::strcmp(argv[1], "--hex") == 0;
  if (argc != 2 && !hex) {
    std::fprintf(stderr, "usage: wav_layout [--hex] FILE\n");
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!readBytes(argv[argc - 1], hex, &bytes)) {
    std::fprintf(stderr, "wav_layout: cannot read %s\n", argv[argc - 1]);
    return 2;
  }
  // A file that is no RIFF/WAVE file still yields a layout with its defaults, so the program
  // prints all the lines and returns 0. Status 2 is kept for wrong arguments and unreadable input.
  const wavread_test::WriterLayout layout = wavread_test::walkWriterLayout(bytes);
  std::string extension;
  for (const std::uint8_t byte : layout.extension) {
    // Two digits and the closing null; the zero in the format keeps byte 10 as "0A", so the text
    // stays two characters per byte.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    extension += digits;
  }
  std::printf("container=%s\nwaveForm=%d\nformat=%d\ndata=%d\n", layout.container.c_str(), layout.waveForm ? 1 : 0,
              layout.hasFormat ? 1 : 0, layout.hasData ? 1 : 0);
  std::printf("formatSize=%u\ntag=%u\nchannels=%u\nrate=%u\nbyteRate=%u\nblockAlign=%u\nbits=%u\nextension=%s\n",
              layout.formatSize, layout.formatTag, layout.channels, layout.sampleRate, layout.bytesPerSecond,
              layout.blockAlign, layout.bitsPerSample, extension.c_str());
  std::printf("dataOffset=%llu\ndataSize=%u\ndataPresent=%llu\n", static_cast<unsigned long long>(layout.dataOffset),
              layout.declaredDataSize, static_cast<unsigned long long>(layout.availableDataSize));
  return 0;
}
