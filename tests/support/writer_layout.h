// How the writer of a file laid it out, found by a small RIFF walker of the tests' own
// that follows the container's rules (chunks padded to even sizes, the walk kept
// inside the RIFF chunk): the one yardstick for a file's chunks, for the corpus test
// and, through the program wav_layout, for the tool's end-to-end checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavread_test {

struct WriterLayout {
  std::string container;  // the first four bytes: "RIFF", "RF64", ...
  bool waveForm = false;  // a RIFF container of form "WAVE"
  bool hasFormat = false;
  bool hasData = false;

  // The first format chunk.
  std::uint32_t formatSize = 0;
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::vector<std::uint8_t> extension;  // bytes after the first 18, when the size field matches

  // The first data chunk: where its body starts, the size its header declares, and
  // how many of those bytes the file really holds.
  std::uint64_t dataOffset = 0;
  std::uint32_t declaredDataSize = 0;
  std::uint64_t availableDataSize = 0;

  // A chunk of odd size (followed by its pad byte) stands before the format chunk or
  // the data chunk, whichever comes later.
  bool oddChunkBeforeFormatOrData = false;
};

WriterLayout walkWriterLayout(const std::vector<std::uint8_t>& file);

}  // namespace wavread_test
