// The checking layer's cost (checks on, trace off): one call through it against the
// same call to the module directly, and a read of 16 MiB of sample data from memory
// in 64 KiB pieces through it against the direct read. A program of its own, so that
// the module's own table (bench_main) stays as it is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/lending_receptor.h"
#include "host/host_services.h"
#include "standin/sources.h"
#include "standin/standin_host.h"

namespace {

using namespace wavread;
using standin::Ref;

constexpr std::uint32_t kDataLength = 16u << 20;
constexpr std::uint32_t kPiece = 64u << 10;

std::string modulePath(bool throughLayer) {
  const std::string module = standin::moduleBesideExecutable();
  if (!throughLayer) return module;
  const std::size_t dot = module.rfind('.');
  return module.substr(0, dot) + "Check" + module.substr(dot);
}

struct Session {
  explicit Session(bool throughLayer) {
    if (!host.load(modulePath(throughLayer), &error)) return;
    instance = host.createInstance();
    if (instance->get(kIWavReaderId, reader) != kStatusOk) error = "no reader";
  }
  standin::StandinHost host;
  Ref<standin::HostInstance> instance;
  Ref<IWavReader> reader;
  std::string error;
};

void callCost(benchmark::State& state) {
  Session session(state.range(0) != 0);
  if (!session.error.empty()) return state.SkipWithError(session.error.c_str());
  std::int32_t count = 0;
  for (auto _ : state) {
    session.reader->GetReceptorKindCount(&count);
    benchmark::DoNotOptimize(count);
  }
  state.SetLabel(state.range(0) != 0 ? "through WAVReadCheck" : "direct");
}

void pieceRead(benchmark::State& state) {
  Session session(state.range(0) != 0);
  if (!session.error.empty()) return state.SkipWithError(session.error.c_str());
  static const standin::SharedBytes bytes =
      std::make_shared<const std::vector<std::uint8_t>>(bench::pcmFileBytes(kDataLength));
  auto source = Ref<standin::MemorySource>::adopt(new standin::MemorySource(bytes));
  if (session.reader->SetSource(source.get()) != kStatusOk) return state.SkipWithError("SetSource failed");
  bench::LendingReceptor receptor(kPiece);
  for (auto _ : state) {
    Status status = kStatusContinue;
    while (status == kStatusContinue) status = session.reader->ReadSound(&receptor, &kSoundReceptorKind);
    if (status != kStatusOk) return state.SkipWithError("the read failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDataLength);
  state.SetLabel(state.range(0) != 0 ? "through WAVReadCheck" : "direct");
}

BENCHMARK(callCost)->Arg(0)->Arg(1);
BENCHMARK(pieceRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
