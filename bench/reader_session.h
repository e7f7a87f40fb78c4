// A stand-in host with the built module loaded from beside the benchmark, one
// instance of the class and its IWavReader, as a host holds them while it reads.
// Also the allocation counts that the benchmarks take around the module's calls.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/host_services.h"
#include "standin/ref.h"
#include "standin/standin_host.h"

namespace bench {

class ReaderSession {
 public:
  ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // Empty when the module, the instance and the reader were all obtained.
  const std::string& error() const { return error_; }
  standin::StandinHost& host() { return host_; }
  wavread::IWavReader* reader() const { return reader_.get(); }

 private:
  standin::StandinHost host_;
  standin::Ref<standin::HostInstance> instance_;
  standin::Ref<wavread::IWavReader> reader_;
  std::string error_;
};

// Allocations so far: through the global operator new, and through the host's
// allocator that the module's objects come from.
struct AllocationCount {
  std::uint64_t globalNew = 0;
  std::uint64_t hostAlloc = 0;

  static AllocationCount now(ReaderSession& session);
  AllocationCount operator-(const AllocationCount& earlier) const {
    return {globalNew - earlier.globalNew, hostAlloc - earlier.hostAlloc};
  }
  AllocationCount& operator+=(const AllocationCount& more) {
    globalNew += more.globalNew;
    hostAlloc += more.hostAlloc;
    return *this;
  }
};

// The allocations of the benchmark's passes, split into the call that prepares, the
// calls that move pieces, and the call that ends a pushed transfer (it closes and
// releases the view), turned into the counters the table reads.
struct AllocationTally {
  AllocationCount preparation;
  AllocationCount pieces;
  AllocationCount end;
  std::uint64_t passes = 0;
  std::uint64_t pieceCalls = 0;  // calls that moved a piece, neither preparing nor ending

  void report(benchmark::State& state) const;
};

// One pass of a pushed transfer: ReadSound with the sound receptor kind until it
// answers anything but kStatusContinue, each call's allocations added to `tally`.
// Returns the last call's status.
template <class Receptor>
wavread::Status pushWholeSound(ReaderSession& session, Receptor& receptor, AllocationTally& tally) {
  wavread::IWavReader* const reader = session.reader();
  AllocationCount before = AllocationCount::now(session);
  wavread::Status status = reader->ReadSound(&receptor, &wavread::kSoundReceptorKind);
  AllocationCount after = AllocationCount::now(session);
  tally.preparation += after - before;
  while (status == wavread::kStatusContinue) {
    before = after;
    status = reader->ReadSound(&receptor, &wavread::kSoundReceptorKind);
    after = AllocationCount::now(session);
    if (status == wavread::kStatusContinue) {
      tally.pieces += after - before;
      ++tally.pieceCalls;
    } else {
      tally.end += after - before;
    }
  }
  ++tally.passes;
  return status;
}

}  // namespace bench
