// The peer: libsndfile reading the same data chunk with sf_read_raw at the same piece
// sizes, and opening the files with many small chunks (sf_open reads the header).
#include <sndfile.h>

#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/measurements.h"

namespace bench {
namespace {

// Each pass times sf_open, the reads and sf_close together, and the byte total is checked against
// the data chunk, so that a short read fails the benchmark instead of looking fast. libsndfile
// takes only whole frames in a raw read, so a piece size must be a multiple of the file's frame
// size.
void readRaw(benchmark::State& state) {
  const auto piece = static_cast<sf_count_t>(state.range(0));
  const WavFile& file = largePcmFile();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece));
  for (auto _ : state) {
    // sf_open wants the format field zero when it opens anything but a headerless file for
    // reading.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.path.c_str(), SFM_READ, &info);
    if (sound == nullptr) {
      // A failed open leaves no handle; given null, sf_strerror tells the error of the last failed
      // open.
      state.SkipWithError(sf_strerror(nullptr));
      break;
    }
    std::uint64_t total = 0;
    for (sf_count_t got; (got = sf_read_raw(sound, buffer.data(), piece)) > 0;)
      total += static_cast<std::uint64_t>(got);
    sf_close(sound);
    if (total != file.dataLength) {
      state.SkipWithError("sf_read_raw did not deliver the data chunk whole");
      break;
    }
  }
  state.counters[kBytesPerPass] = file.dataLength;
  // Rounds up, since the last piece may be short: 100,000 bytes in pieces of 65,536 give 165,535 /
  // 65,536, so 2.
  state.counters[kPiecesPerPass] = static_cast<double>((file.dataLength + piece - 1) / piece);
}

void openHeader(benchmark::State& state) {
  const WavFile& file = manyChunkFile(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.path.c_str(), SFM_READ, &info);
    if (sound == nullptr) {
      state.SkipWithError((std::string("sf_open fails: ") + sf_strerror(nullptr)).c_str());
      break;
    }
    benchmark::DoNotOptimize(info.frames);
    sf_close(sound);
  }
}

void registerAll() {
  for (const std::int64_t piece : kPieceSizes)
    timedByWallClock(benchmark::RegisterBenchmark(kSndfileReadRaw, readRaw)->Arg(piece));
  for (const std::int64_t chunks : kScanChunkCounts)
    timedByWallClock(benchmark::RegisterBenchmark(kScanSndfileOpen, openHeader)->Arg(chunks), 0.2)
        ->Unit(benchmark::kMicrosecond);
}

// The comma expression registers the benchmarks while statics are initialised, before main starts.
const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
