// The pushed transfer: the large file read through the loaded module into a sound
// receptor that lends a buffer of the piece size, one piece per ReadSound call. Each
// pass starts with the call that prepares (stream, view, scan, negotiation) and ends
// with the call that pushes the last piece and closes the view, as a host reads a file.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_files.h"
#include "bench/lending_receptor.h"
#include "bench/measurements.h"
#include "bench/reader_session.h"
#include "standin/receptors.h"
#include "standin/sources.h"

namespace bench {
namespace {

using standin::Ref;
using wavread::kStatusContinue;
using wavread::kStatusOk;

std::vector<std::uint8_t> sampleBytesOf(const WavFile& file) {
  std::vector<std::uint8_t> bytes(file.dataLength);
  std::FILE* in = std::fopen(file.path.c_str(), "rb");
  if (in == nullptr) return {};
  const bool read = std::fseek(in, file.dataOffset, SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  std::fclose(in);
  return read ? bytes : std::vector<std::uint8_t>{};
}

// Whether the module delivers exactly the file's sample bytes, compared once per run
// at 1 MiB pieces, so that a fast but wrong road cannot pass for a fast one.
bool deliversTheSampleBytes(ReaderSession& session, standin::FileSource& source,
                            const WavFile& file) {
  static const bool delivers = [&] {
    const std::vector<std::uint8_t> expected = sampleBytesOf(file);
    if (expected.empty()) return false;
    std::uint64_t at = 0;
    bool same = true;
    auto receptor = Ref<standin::SoundReceptor>::adopt(
        new standin::SoundReceptor(session.host(), 1u << 20, standin::ReceptorMode::SampleData,
                                   [&](const std::uint8_t* bytes, std::uint32_t count) {
                                     same = same && at + count <= expected.size() &&
                                            std::memcmp(bytes, expected.data() + at, count) == 0;
                                     at += count;
                                   }));
    if (session.reader()->SetSource(&source) != kStatusOk) return false;
    wavread::Status status;
    do status = session.reader()->ReadSound(receptor.get(), &wavread::kSoundReceptorKind);
    while (status == kStatusContinue);
    return status == kStatusOk && same && at == expected.size();
  }();
  return delivers;
}

template <class Receptor>
void transferPasses(benchmark::State& state, ReaderSession& session, Receptor& receptor,
                    const WavFile& file) {
  AllocationTally tally;
  for (auto _ : state) {
    const std::uint64_t before = receptor.bytesCommitted();
    if (pushWholeSound(session, receptor, tally) != kStatusOk ||
        receptor.bytesCommitted() - before != file.dataLength) {
      state.SkipWithError("the transfer did not deliver the data chunk whole");
      break;
    }
  }
  tally.report(state);
  state.counters[kBytesPerPass] = file.dataLength;
  state.counters[kPiecesPerPass] = tally.passes == 0 ? 0.0
                                                     : static_cast<double>(receptor.commitCalls()) /
                                                           static_cast<double>(tally.passes);
}

void pushedTransfer(benchmark::State& state, bool standinReceptor) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const WavFile& file = largePcmFile();
  ReaderSession session;
  if (!session.error().empty()) return state.SkipWithError(session.error().c_str());
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(file.path));
  if (!deliversTheSampleBytes(session, *source, file))
    return state.SkipWithError("the module does not deliver the file's sample bytes");
  if (session.reader()->SetSource(source.get()) != kStatusOk)
    return state.SkipWithError("SetSource failed");
  if (standinReceptor) {
    auto receptor = Ref<standin::SoundReceptor>::adopt(
        new standin::SoundReceptor(session.host(), piece, standin::ReceptorMode::SampleData));
    receptor->keepHistory(false);
    transferPasses(state, session, *receptor, file);
  } else {
    LendingReceptor receptor(piece);
    transferPasses(state, session, receptor, file);
  }
}

void registerAll() {
  for (const std::int64_t piece : kPieceSizes) {
    timedByWallClock(
        benchmark::RegisterBenchmark(kPushedModule, pushedTransfer, false)->Arg(piece));
    timedByWallClock(
        benchmark::RegisterBenchmark(kPushedStandinReceptor, pushedTransfer, true)->Arg(piece));
  }
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
