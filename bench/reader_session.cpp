// Setting up the reader session and reporting allocation counts.
#include "bench/reader_session.h"

#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"
#include "bench/measurements.h"

namespace bench {

// Sets up host, instance and reader in that order, stopping at the first step that fails and
// leaving its reason in error_, so callers must find error() empty before they use reader(). The
// rest of the code snapshots the two running allocation counts and turns the sums of their
// differences into counters per pass and per piece.
ReaderSession::ReaderSession() {
  if (!host_.load(standin::moduleBesideExecutable(), &error_)) return;
  instance_ = host_.createInstance();
  if (!instance_) {
    error_ = "the host could not make an instance of the class";
    return;
  }
  if (instance_->get(wavread::kIWavReaderId, reader_) != wavread::kStatusOk || !reader_)
    error_ = "the instance does not hand out IWavReader";
}

AllocationCount AllocationCount::now(ReaderSession& session) {
  return {globalNewCalls(), session.host().allocator().allocCalls()};
}

void AllocationTally::report(benchmark::State& state) const {
  // A divisor of zero becomes 1, so a run that stopped before any pass reports finite counters
  // instead of NaN.
  const double passCount = passes == 0 ? 1.0 : static_cast<double>(passes);
  const double pieceCount = pieceCalls == 0 ? 1.0 : static_cast<double>(pieceCalls);
  state.counters[kNewPerPreparation] = static_cast<double>(preparation.globalNew) / passCount;
  state.counters[kHostAllocPerPreparation] = static_cast<double>(preparation.hostAlloc) / passCount;
  state.counters[kNewPerPiece] = static_cast<double>(pieces.globalNew) / pieceCount;
  state.counters[kHostAllocPerPiece] = static_cast<double>(pieces.hostAlloc) / pieceCount;
  state.counters[kNewPerEnd] = static_cast<double>(end.globalNew) / passCount;
  state.counters[kHostAllocPerEnd] = static_cast<double>(end.hostAlloc) / passCount;
}

}  // namespace bench
