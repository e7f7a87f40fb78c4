// The stream receptor's road: the reader hands the receptor its view over the large
// file's sample data, and the host reads the whole view through ISoundDataStream in
// pieces of the piece size. Each pass gives the reader its source again, so that
// the pass prepares afresh and opens the file anew, like every pass of the limit.
#include <vector>

#include "bench/bench_files.h"
#include "bench/measurements.h"
#include "bench/reader_session.h"
#include "standin/receptors.h"
#include "standin/sources.h"

namespace bench {
namespace {

using standin::Ref;
using wavread::kStatusOk;

void streamRoad(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const WavFile& file = largePcmFile();
  ReaderSession session;
  if (!session.error().empty()) return state.SkipWithError(session.error().c_str());
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(file.path));
  auto receptor = Ref<standin::StreamReceptor>::adopt(
      new standin::StreamReceptor(session.host(), standin::ReceptorMode::SampleData));
  std::vector<std::uint8_t> buffer(piece);

  wavread::IWavReader* const reader = session.reader();
  AllocationTally tally;
  for (auto _ : state) {
    const AllocationCount start = AllocationCount::now(session);
    if (reader->SetSource(source.get()) != kStatusOk ||
        reader->ReadSound(receptor.get(), &wavread::kStreamReceptorKind) != kStatusOk ||
        receptor->stream() == nullptr) {
      state.SkipWithError("the reader did not hand over its view");
      break;
    }
    const AllocationCount prepared = AllocationCount::now(session);
    wavread::ISoundDataStream* const view = receptor->stream();
    std::uint64_t total = 0;
    for (;;) {
      std::uint32_t delivered = 0;
      const wavread::Status status = view->Read(buffer.data(), piece, &delivered);
      total += delivered;
      ++tally.pieceCalls;
      if (status != kStatusOk || delivered < piece) break;
    }
    tally.pieces += AllocationCount::now(session) - prepared;
    tally.preparation += prepared - start;
    ++tally.passes;
    if (total != file.dataLength) {
      state.SkipWithError("the view did not show the data chunk whole");
      break;
    }
  }
  tally.report(state);
  state.counters[kBytesPerPass] = file.dataLength;
  state.counters[kPiecesPerPass] =
      tally.passes == 0 ? 0.0
                        : static_cast<double>(tally.pieceCalls) / static_cast<double>(tally.passes);
}

void registerAll() {
  for (const std::int64_t piece : kPieceSizes)
    timedByWallClock(benchmark::RegisterBenchmark(kStreamModule, streamRoad)->Arg(piece));
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
