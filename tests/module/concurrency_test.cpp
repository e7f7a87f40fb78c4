// Many instances on many threads, as a media host reads several files at once: one
// stand-in host (its allocator, callback and services shared, as a real host's are),
// each thread with instances, sources and receptors of its own. Every byte delivered
// on a thread is compared with a read on one thread; DllCanUnloadNow is asked while
// interface objects come and go on other threads.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "standin/receptors.h"
#include "standin/sources.h"
#include "support/module_test.h"
#include "support/wav_fixture.h"

namespace wavread_test {
namespace {

namespace fs = std::filesystem;
using standin::ReceptorMode;
using standin::StandinHost;

constexpr int kThreads = 8;

// Sample files of several shapes, written into a folder of their own.
class SampleFiles {
 public:
  SampleFiles() {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("wavread-concurrency-" + std::to_string(random()));
    fs::create_directories(folder_);
    add("pcm16-stereo", WavBuilder().riff().fmt(pcm(2, 44100, 16)).data(pattern(176400, 1)).bytes());
    add("pcm24-mono-odd", WavBuilder().riff().chunk("LIST", pattern(13), kPad).fmt(pcm(1, 48000, 24))
                              .data(pattern(30003, 2), kPad).chunk("cue ", pattern(24)).bytes());
    add("float32-quad", WavBuilder().riff().fmt(extensibleFormat(4, 44100, 32, 32, 0x33, kFloatSubFormat))
                            .chunk("fact", pattern(4)).data(pattern(65536, 3)).bytes());
    add("pcm8-tiny", canonicalWav(pcm(1, 8000, 8), pattern(5, 4)));
  }
  ~SampleFiles() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  struct File {
    std::string path;
    Bytes sampleData;   // the data chunk's body
    Bytes upToDataEnd;  // the file's first byte to the last sample byte
  };
  const std::vector<File>& files() const { return files_; }

 private:
  void add(const std::string& name, const Bytes& bytes) {
    File file;
    file.path = (folder_ / (name + ".wav")).string();
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The data chunk: its header is the last "data" id before the samples.
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t header = text.find("data");
    const std::uint32_t length = bytes[header + 4] | bytes[header + 5] << 8 | bytes[header + 6] << 16 |
                                 static_cast<std::uint32_t>(bytes[header + 7]) << 24;
    file.sampleData.assign(bytes.begin() + header + 8, bytes.begin() + header + 8 + length);
    file.upToDataEnd.assign(bytes.begin(), bytes.begin() + header + 8 + length);
    files_.push_back(std::move(file));
  }

  fs::path folder_;
  std::vector<File> files_;
};

// What one file reads as, in the three ways a host reads it.
struct Reading {
  Status sampleStatus = 0;
  Bytes sampleData;  // pushed in sample-data mode
  Status wholeStatus = 0;
  Bytes wholeFile;   // pushed in whole-file mode
  Status viewStatus = 0;
  Bytes viaView;     // read through the view that a stream receptor is handed

  bool operator==(const Reading&) const = default;
};

Status pushAll(IWavReader& reader, standin::SoundReceptor& receptor) {
  Status status = kStatusContinue;
  for (int guard = 0; status == kStatusContinue && guard < 1000000; ++guard)
    status = reader.ReadSound(&receptor, &kSoundReceptorKind);
  return status;
}

Bytes readThrough(ISoundDataStream& view, std::uint32_t piece) {
  Bytes all;
  Bytes buffer(piece);
  for (int guard = 0; guard < 1000000; ++guard) {
    std::uint32_t got = 0;
    const Status status = view.Read(buffer.data(), piece, &got);
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    if (status != kStatusOk || got < piece) break;
  }
  return all;
}

// Reads `path` with a new instance of the host's, in `piece`-byte pieces. The
// instance, its reader, the source and the receptors are the calling thread's own.
Reading readFile(StandinHost& host, const std::string& path, std::uint32_t piece) {
  Reading reading;
  Ref<standin::HostInstance> instance = host.createInstance();
  Ref<IWavReader> reader;
  if (instance->get(kIWavReaderId, reader) != kStatusOk) return reading;
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(path));
  if (reader->SetSource(source.get()) != kStatusOk) return reading;

  const auto sink = [](Bytes& into) {
    return [&into](const std::uint8_t* bytes, std::uint32_t count) { into.insert(into.end(), bytes, bytes + count); };
  };
  auto samples = Ref<standin::SoundReceptor>::adopt(
      new standin::SoundReceptor(host, piece, ReceptorMode::SampleData, sink(reading.sampleData)));
  reading.sampleStatus = pushAll(*reader, *samples);
  auto whole = Ref<standin::SoundReceptor>::adopt(
      new standin::SoundReceptor(host, piece, ReceptorMode::WholeFile, sink(reading.wholeFile)));
  reading.wholeStatus = pushAll(*reader, *whole);

  auto stream = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(host, ReceptorMode::SampleData));
  reading.viewStatus = reader->ReadSound(stream.get(), &kStreamReceptorKind);
  if (stream->stream() != nullptr) reading.viaView = readThrough(*stream->stream(), piece);
  return reading;
}

// Holds every thread at the gate until all have arrived, so that they run at once.
class StartGate {
 public:
  explicit StartGate(int threads) : waiting_(threads) {}
  void arriveAndWait() {
    waiting_.fetch_sub(1);
    while (waiting_.load() > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

class ConcurrencyTest : public ModuleTest {};

TEST_F(ConcurrencyTest, InstancesOnManyThreadsDeliverWhatOneThreadReads) {
  const SampleFiles samples;
  const auto& files = samples.files();
  const std::uint32_t hostObjectsAtStart = standin::liveHostObjects();

  // The single-threaded reading of each file, checked against the bytes it was built from.
  std::vector<Reading> expected;
  for (const auto& file : files) {
    expected.push_back(readFile(host, file.path, 4096));
    const Reading& reading = expected.back();
    ASSERT_EQ(reading.sampleStatus, kStatusOk) << file.path;
    ASSERT_EQ(reading.wholeStatus, kStatusOk) << file.path;
    ASSERT_EQ(reading.viewStatus, kStatusOk) << file.path;
    ASSERT_EQ(reading.sampleData, file.sampleData) << file.path;
    ASSERT_EQ(reading.wholeFile, file.upToDataEnd) << file.path;
    ASSERT_EQ(reading.viaView, file.sampleData) << file.path;
  }

  constexpr int kRounds = 16;
  const std::uint32_t pieces[] = {4096, 777, 65536, 1};
  struct Outcome {
    int rounds = 0;
    std::vector<std::string> differences;
  };
  std::vector<Outcome> outcomes(kThreads);
  StartGate gate(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      gate.arriveAndWait();
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t f = static_cast<std::size_t>(t + round) % files.size();
        // One-byte pieces only on the tiny file, to keep the rounds short.
        std::uint32_t piece = pieces[static_cast<std::size_t>(t + round / 2) % 4];
        if (piece == 1 && files[f].sampleData.size() > 64) piece = 333;
        if (!(readFile(host, files[f].path, piece) == expected[f]))
          outcomes[t].differences.push_back(files[f].path + " in " + std::to_string(piece) + "-byte pieces, round " +
                                            std::to_string(round));
        ++outcomes[t].rounds;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(outcomes[t].rounds, kRounds);
    for (const std::string& difference : outcomes[t].differences)
      ADD_FAILURE() << "thread " << t << " read differently: " << difference;
  }
  // Everything came back to the shared allocator and the host.
  EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);
  EXPECT_EQ(host.allocator().liveBlocks(), 0u);
  EXPECT_EQ(standin::liveHostObjects(), hostObjectsAtStart);
}

TEST_F(ConcurrencyTest, CanUnloadNowAnswersZeroOnlyWhenEveryObjectIsGone) {
  const Guid kInterfaces[] = {kIRegistrarId,   kIFormatDescriptorId, kIWavReaderId,
                              kISoundDataStreamId, kIWavWriterId,   kISoundReceptorId};
  constexpr int kEpochs = 3;
  constexpr int kRounds = 300;
  ASSERT_EQ(host.module().canUnloadNow(), kStatusOk);

  for (int epoch = 0; epoch < kEpochs; ++epoch) {
    // One object lives through the whole epoch, so every answer while the workers run
    // must be kErrStillInUse, whatever they are doing.
    Ref<standin::HostInstance> keeperInstance = host.createInstance();
    Ref<IComponent> keeper;
    ASSERT_EQ(keeperInstance->get(kIFormatDescriptorId, keeper), kStatusOk);

    std::atomic<bool> running{true};
    std::atomic<int> failedRequests{0};
    std::uint64_t asked = 0, zeroAnswers = 0, otherAnswers = 0;
    // The watcher starts with the workers and asks at least once, however late a busy
    // machine runs it.
    StartGate gate(kThreads + 1);
    std::thread watcher([&] {
      gate.arriveAndWait();
      do {
        const Status status = host.module().canUnloadNow();
        ++asked;
        if (status == kStatusOk) ++zeroAnswers;
        else if (status != kErrStillInUse) ++otherAnswers;
      } while (running.load());
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&, t] {
        Ref<standin::HostInstance> instance = host.createInstance();
        gate.arriveAndWait();
        for (int round = 0; round < kRounds; ++round) {
          // Objects of every interface, some reached through a sibling's QueryInterface,
          // released in an order that changes from round to round.
          std::vector<Ref<IComponent>> held;
          for (const Guid& id : kInterfaces) {
            Ref<IComponent> object;
            if (instance->get(id, object) != kStatusOk) failedRequests.fetch_add(1);
            held.push_back(object);
          }
          Ref<IComponent> sibling;
          if (held[2]->QueryInterface(&kInterfaces[(t + round) % 6], sibling.putVoid()) != kStatusOk)
            failedRequests.fetch_add(1);
          held.push_back(sibling);
          held[1]->AddRef();
          held[1]->Release();
          std::rotate(held.begin(), held.begin() + (t + round) % held.size(), held.end());
          held.clear();
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    running.store(false);
    watcher.join();

    EXPECT_EQ(failedRequests.load(), 0);
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(zeroAnswers, 0u) << "DllCanUnloadNow answered 0 while an object was alive, epoch " << epoch;
    EXPECT_EQ(otherAnswers, 0u);
    EXPECT_EQ(host.module().canUnloadNow(), kErrStillInUse);
    keeper.reset();
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk) << "after the threads joined, epoch " << epoch;
    EXPECT_EQ(keeperInstance->refs(), 1u);
  }
  EXPECT_EQ(host.allocator().liveBlocks(), 0u);
}

}  // namespace
}  // namespace wavread_test
