// What is measured and under which names: the piece sizes, the chunk counts, the
// benchmark names and the counters that the benchmarks report and the table reads.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace bench {

inline constexpr std::int64_t kPieceSizes[] = {512, 4096, 64 << 10, 1 << 20};
inline constexpr std::int64_t kScanChunkCounts[] = {1000, 10000, 100000};
// The piece of the per-piece cost, read from a source in memory.
inline constexpr std::int64_t kSmallPiece = 64;

// Reading the large file's data chunk in pieces (argument: piece size). The module
// rows use the stand-in host's file source and stream; the pushed ones a lean
// receptor of the benchmark's own, or the stand-in host's SoundReceptor.
inline constexpr const char* kPushedModule = "pushed/module";
inline constexpr const char* kPushedStandinReceptor = "pushed/module_standin_receptor";
inline constexpr const char* kStreamModule = "stream/module";
inline constexpr const char* kMemcpyFromMap = "read/memcpy_from_map";
// The same map read through a model of the calls a pushed piece makes (no module).
inline constexpr const char* kCallChainFloor = "read/call_chain_floor";
inline constexpr const char* kPreadLoop = "read/pread";
inline constexpr const char* kSndfileReadRaw = "read/sndfile_read_raw";
// Preparing a file with many small chunks (argument: chunk count).
inline constexpr const char* kScanModule = "scan/module";
inline constexpr const char* kScanSndfileOpen = "scan/sndfile_open";
// Small pieces from a source in memory (argument: piece size).
inline constexpr const char* kPieceModule = "piece/module_memory";
inline constexpr const char* kPieceMemcpy = "piece/memcpy_memory";

// Many threads at once, each on a file of its own in 64 KiB pieces (argument: the
// thread count): pushed transfers through the module, its host stream reading with
// pread or copying from a map, and a plain pread loop.
inline constexpr const char* kScalingModule = "scaling/module";
inline constexpr const char* kScalingModuleMapped = "scaling/module_mapped_stream";
inline constexpr const char* kScalingPread = "scaling/pread";
inline constexpr std::uint32_t kScalingPiece = 64u << 10;
// 1, 2, 4, 8 and the logical CPUs of the machine.
inline int maxScalingThreads() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
inline std::vector<int> scalingThreadCounts() {
  std::vector<int> counts;
  for (const int n : {1, 2, 4, 8})
    if (n < maxScalingThreads()) counts.push_back(n);
  counts.push_back(maxScalingThreads());
  return counts;
}

// Counters, plain values per benchmark run.
inline constexpr const char* kBytesPerPass = "bytes_per_pass";
inline constexpr const char* kPiecesPerPass = "pieces_per_pass";
// Allocations through the global operator new and through the host's allocator: per
// piece (the calls that neither prepare nor end), per preparation (the first call of
// a pass), and per end (the call that ends a pushed transfer).
inline constexpr const char* kNewPerPiece = "new_per_piece";
inline constexpr const char* kHostAllocPerPiece = "host_alloc_per_piece";
inline constexpr const char* kNewPerPreparation = "new_per_preparation";
inline constexpr const char* kHostAllocPerPreparation = "host_alloc_per_preparation";
inline constexpr const char* kNewPerEnd = "new_per_end";
inline constexpr const char* kHostAllocPerEnd = "host_alloc_per_end";

// Every benchmark is timed by the wall clock (system calls and page faults count)
// and repeated for at least this long per repetition. WAVREAD_BENCH_ITERATIONS=N runs
// each exactly N iterations instead, in one run: scripts/bench-compare.sh counts
// instructions over two such counts and takes the difference, which leaves out what
// a run does once.
inline benchmark::internal::Benchmark* timedByWallClock(benchmark::internal::Benchmark* b,
                                                        double minSeconds = 0.3) {
  b->UseRealTime()->Unit(benchmark::kMillisecond);
  if (const char* fixed = std::getenv("WAVREAD_BENCH_ITERATIONS"); fixed != nullptr && *fixed != '\0')
    return b->Iterations(std::strtoll(fixed, nullptr, 10));
  return b->MinTime(minSeconds);
}

}  // namespace bench
