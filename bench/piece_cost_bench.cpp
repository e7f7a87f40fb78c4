// The module's own cost per piece: a source in memory, so that no page fault or
// system call hides it, pieces of 64 bytes, so that copying hardly counts, and the
// lean receptor. Beside it, memcpy of the same pieces from the same bytes.
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_files.h"
#include "bench/lending_receptor.h"
#include "bench/measurements.h"
#include "bench/reader_session.h"
#include "standin/sources.h"

namespace bench {
namespace {

using standin::Ref;
using wavread::kStatusOk;

// 1 MiB of samples: 16,384 pieces per pass, and bytes that stay in the caches.
constexpr std::uint32_t kMemoryDataLength = 1u << 20;
constexpr std::uint32_t kHeaderLength = 44;

const standin::SharedBytes& memoryFile() {
  static const standin::SharedBytes bytes =
      std::make_shared<const std::vector<std::uint8_t>>(pcmFileBytes(kMemoryDataLength));
  return bytes;
}

void moduleFromMemory(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  ReaderSession session;
  if (!session.error().empty()) return state.SkipWithError(session.error().c_str());
  auto source = Ref<standin::MemorySource>::adopt(new standin::MemorySource(memoryFile()));
  if (session.reader()->SetSource(source.get()) != kStatusOk)
    return state.SkipWithError("SetSource failed");
  LendingReceptor receptor(piece);

  AllocationTally tally;
  for (auto _ : state) {
    const std::uint64_t before = receptor.bytesCommitted();
    if (pushWholeSound(session, receptor, tally) != kStatusOk ||
        receptor.bytesCommitted() - before != kMemoryDataLength) {
      state.SkipWithError("the transfer did not deliver the sample data whole");
      break;
    }
  }
  tally.report(state);
  state.counters[kBytesPerPass] = kMemoryDataLength;
  state.counters[kPiecesPerPass] = tally.passes == 0 ? 0.0
                                                     : static_cast<double>(receptor.commitCalls()) /
                                                           static_cast<double>(tally.passes);
}

void memcpyFromMemory(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const std::uint8_t* data = memoryFile()->data() + kHeaderLength;
  std::vector<std::uint8_t> buffer(piece);
  std::uint8_t* target = buffer.data();
  benchmark::DoNotOptimize(target);
  for (auto _ : state) {
    for (std::uint32_t at = 0; at < kMemoryDataLength; at += piece) {
      std::memcpy(target, data + at, piece);
      benchmark::ClobberMemory();
    }
  }
  state.counters[kBytesPerPass] = kMemoryDataLength;
  state.counters[kPiecesPerPass] = kMemoryDataLength / piece;
}

void registerAll() {
  timedByWallClock(benchmark::RegisterBenchmark(kPieceModule, moduleFromMemory)->Arg(kSmallPiece),
                   0.2)
      ->Unit(benchmark::kMicrosecond);
  timedByWallClock(benchmark::RegisterBenchmark(kPieceMemcpy, memcpyFromMemory)->Arg(kSmallPiece),
                   0.2)
      ->Unit(benchmark::kMicrosecond);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
