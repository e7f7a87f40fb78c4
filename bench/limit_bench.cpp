// The limit: the large file's data chunk read into one buffer of the piece size, by a
// plain pread loop (a system call per piece) and by memcpy from a memory map. Each
// pass opens the file anew, as the module's stream does on every transfer. Beside
// them, the floor of the design: the same map read through a model of the calls a
// pushed piece makes, each doing no more than a piece's bookkeeping.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/call_chain_floor.h"
#include "bench/measurements.h"

namespace bench {
namespace {

std::uint64_t preadPass(const WavFile& file, std::uint8_t* buffer, std::uint32_t piece) {
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::uint64_t total = 0;
  while (total < file.dataLength) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece, file.dataLength - total));
    const ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(file.dataOffset + total));
    if (got <= 0) break;
    total += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  return total;
}

// The file mapped read-only for one pass, the descriptor closed once it is mapped.
class PassMap {
 public:
  explicit PassMap(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        bytes_ = static_cast<const std::uint8_t*>(map);
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  ~PassMap() {
    if (bytes_ != nullptr) ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
  }
  PassMap(const PassMap&) = delete;
  PassMap& operator=(const PassMap&) = delete;
  const std::uint8_t* bytes() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

std::uint64_t memcpyPass(const WavFile& file, std::uint8_t* buffer, std::uint32_t piece) {
  const PassMap map(file.path);
  if (map.bytes() == nullptr) return 0;
  const std::uint8_t* data = map.bytes() + file.dataOffset;
  std::uint64_t total = 0;
  while (total < file.dataLength) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece, file.dataLength - total));
    std::memcpy(buffer, data + total, count);
    benchmark::ClobberMemory();
    total += count;
  }
  return total;
}

std::uint64_t callChainPass(const WavFile& file, std::uint8_t*, std::uint32_t piece) {
  const PassMap map(file.path);
  if (map.bytes() == nullptr) return 0;
  const auto stream = floor::mappedStream(map.bytes(), static_cast<std::uint32_t>(map.size()));
  const auto view = floor::viewOver(*stream, static_cast<std::uint32_t>(file.dataOffset),
                                    static_cast<std::uint32_t>(file.dataLength));
  const auto reader = floor::readerOf(*view, static_cast<std::uint32_t>(file.dataLength));
  const auto receptor = floor::lendingReceptor(piece);
  while (reader->ReadSound(receptor.get()) == 1) {
  }
  return receptor->bytesCommitted();
}

template <std::uint64_t (*Pass)(const WavFile&, std::uint8_t*, std::uint32_t)>
void readDataChunk(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const WavFile& file = largePcmFile();
  std::vector<std::uint8_t> buffer(piece);
  std::uint8_t* target = buffer.data();
  benchmark::DoNotOptimize(target);
  for (auto _ : state) {
    if (Pass(file, target, piece) != file.dataLength) {
      state.SkipWithError("the data chunk was not read whole");
      break;
    }
  }
  state.counters[kBytesPerPass] = file.dataLength;
  state.counters[kPiecesPerPass] = (file.dataLength + piece - 1) / piece;
}

void registerAll() {
  for (const std::int64_t piece : kPieceSizes) {
    timedByWallClock(
        benchmark::RegisterBenchmark(kPreadLoop, readDataChunk<preadPass>)->Arg(piece));
    timedByWallClock(
        benchmark::RegisterBenchmark(kMemcpyFromMap, readDataChunk<memcpyPass>)->Arg(piece));
    timedByWallClock(
        benchmark::RegisterBenchmark(kCallChainFloor, readDataChunk<callChainPass>)->Arg(piece));
  }
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace bench
