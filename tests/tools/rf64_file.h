// RF64 (and BW64) files for the tool's tests: the RIFF and data chunks declare
// 0xFFFFFFFF, and the ds64 chunk first in the header gives their sizes and those of
// the chunks its table names.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/wav_fixture.h"

namespace wavtools_test {

using wavread_test::Bytes;

inline void putLe64(Bytes& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct Rf64Layout {
  const char* head = "RF64";
  std::uint64_t dataSize = 0;
  std::optional<std::uint64_t> riffSize;  // the file's own size less 8 when not given
  std::vector<std::pair<std::string, std::uint64_t>> table;
  Bytes before;  // chunks between the ds64 and the format chunk, as they stand
  Bytes after;   // bytes right after the samples
};

// ds64, the layout's chunks, a mono 16-bit format at 22050 Hz, then the data chunk
// with `samples`.
inline Bytes rf64File(const Rf64Layout& layout, const Bytes& samples) {
  Bytes ds64;
  putLe64(ds64, 0);  // patched below
  putLe64(ds64, layout.dataSize);
  putLe64(ds64, layout.dataSize / 2);
  wavread_test::putLe32(ds64, static_cast<std::uint32_t>(layout.table.size()));
  for (const auto& [id, size] : layout.table) {
    ds64.insert(ds64.end(), id.begin(), id.end());
    putLe64(ds64, size);
  }
  Bytes file = wavread_test::WavBuilder()
                   .riff()
                   .chunk("ds64", ds64)
                   .raw(layout.before)
                   .fmt(wavread_test::pcm(1, 22050, 16))
                   .data(samples)
                   .declare(0xFFFFFFFF)
                   .raw(layout.after)
                   .bytes();
  std::memcpy(file.data(), layout.head, 4);
  wavread_test::patchLe32(file, 4, 0xFFFFFFFF);
  const std::uint64_t riffSize = layout.riffSize.value_or(file.size() - 8);
  for (int i = 0; i < 8; ++i) file[20 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  return file;
}

}  // namespace wavtools_test
