// The scan: reading a file whose format and data chunks stand behind many small
// chunks. One ReadSound call does it all: it opens the stream, walks every chunk
// header, negotiates, describes, and pushes the 64 sample bytes into a receptor whose
// buffer holds them, which ends the transfer.
#include "bench/bench_files.h"
#include "bench/lending_receptor.h"
#include "bench/measurements.h"
#include "bench/reader_session.h"
#include "standin/sources.h"

namespace bench {
namespace {

using standin::Ref;
using wavread::kStatusOk;

void prepareManyChunks(benchmark::State& state) {
  const WavFile& file = manyChunkFile(static_cast<std::uint32_t>(state.range(0)));
  ReaderSession session;
  if (!session.error().empty()) return state.SkipWithError(session.error().c_str());
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(file.path));
  if (session.reader()->SetSource(source.get()) != kStatusOk)
    return state.SkipWithError("SetSource failed");
  LendingReceptor receptor(64u << 10);

  AllocationTally tally;
  for (auto _ : state) {
    const std::uint64_t before = receptor.bytesCommitted();
    if (pushWholeSound(session, receptor, tally) != kStatusOk || tally.pieceCalls != 0 ||
        receptor.bytesCommitted() - before != file.dataLength) {
      state.SkipWithError("the file was not read in one call");
      break;
    }
  }
  tally.report(state);
  state.counters[kBytesPerPass] = file.dataLength;
}

void registerAll() {
  for (const std::int64_t chunks : kScanChunkCounts)
    timedByWallClock(benchmark::RegisterBenchmark(kScanModule, prepareManyChunks)->Arg(chunks), 0.2)
        ->Unit(benchmark::kMicrosecond);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
