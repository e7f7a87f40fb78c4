// Throughput as work grows: 1, 2, 4, 8 and all logical CPUs' worth of threads, each
// reading a file of its own from the page cache in 64 KiB pieces at the same time.
// The module's threads each hold a host, an instance and a reader of their own (a
// host reads each file with its own instance) and push the data chunk into a lean
// receptor; beside them the same number of threads run a plain pread loop over their
// files. The module's host stream reads with pread too, so that the two differ by what
// the module and the host's calls add; a third road leaves the host stream as it is
// by default, which copies the header's small reads from a window of a map of the file
// and reads the 64 KiB pieces with pread. Every pass opens its file anew, on every road.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/lending_receptor.h"
#include "bench/measurements.h"
#include "bench/reader_session.h"
#include "standin/sources.h"

namespace bench {
namespace {

using standin::Ref;

const WavFile& fileOfThread(const benchmark::State& state) {
  return scalingFiles(static_cast<std::size_t>(maxScalingThreads()))[static_cast<std::size_t>(state.thread_index())];
}

// The counters name one pass of one thread; the collector divides the wall time by
// the passes of all threads, so the throughput is the aggregate.
void reportPass(benchmark::State& state, const WavFile& file) {
  state.counters[kBytesPerPass] = benchmark::Counter(file.dataLength, benchmark::Counter::kAvgThreads);
  state.counters[kPiecesPerPass] =
      benchmark::Counter((file.dataLength + kScalingPiece - 1) / kScalingPiece, benchmark::Counter::kAvgThreads);
}

void modulePasses(benchmark::State& state, bool mappedStream) {
  const WavFile& file = fileOfThread(state);
  ReaderSession session;
  if (!session.error().empty()) return state.SkipWithError(session.error().c_str());
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(file.path));
  source->avoidMapping(!mappedStream);
  if (session.reader()->SetSource(source.get()) != wavread::kStatusOk)
    return state.SkipWithError("SetSource failed");
  LendingReceptor receptor(kScalingPiece);
  for (auto _ : state) {
    const std::uint64_t before = receptor.bytesCommitted();
    wavread::Status status;
    do status = session.reader()->ReadSound(&receptor, &wavread::kSoundReceptorKind);
    while (status == wavread::kStatusContinue);
    if (status != wavread::kStatusOk || receptor.bytesCommitted() - before != file.dataLength) {
      state.SkipWithError("the transfer did not deliver the data chunk whole");
      break;
    }
  }
  reportPass(state, file);
}

void preadPasses(benchmark::State& state) {
  const WavFile& file = fileOfThread(state);
  std::vector<std::uint8_t> buffer(kScalingPiece);
  std::uint8_t* target = buffer.data();
  benchmark::DoNotOptimize(target);
  for (auto _ : state) {
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    while (fd >= 0 && total < file.dataLength) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kScalingPiece, file.dataLength - total));
      const ssize_t got = ::pread(fd, target, count, static_cast<off_t>(file.dataOffset + total));
      if (got <= 0) break;
      total += static_cast<std::uint64_t>(got);
    }
    if (fd >= 0) ::close(fd);
    if (total != file.dataLength) {
      state.SkipWithError("the data chunk was not read whole");
      break;
    }
  }
  reportPass(state, file);
}

void registerAll() {
  for (const int threads : scalingThreadCounts()) {
    timedByWallClock(benchmark::RegisterBenchmark(kScalingModule, modulePasses, false)->Arg(threads)->Threads(threads), 0.5);
    timedByWallClock(benchmark::RegisterBenchmark(kScalingModuleMapped, modulePasses, true)->Arg(threads)->Threads(threads), 0.5);
    timedByWallClock(benchmark::RegisterBenchmark(kScalingPread, preadPasses)->Arg(threads)->Threads(threads), 0.5);
  }
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
