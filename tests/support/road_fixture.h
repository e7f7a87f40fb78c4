// RoadTest: the loaded module with one instance and its IWavReader, the stand-in
// host's sources, streams and receptors at hand, and the check that once the host
// has given back its own references nothing of the module or the host is left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/sound_description.h"
#include "standin/memory_stream.h"
#include "standin/receptors.h"
#include "standin/sources.h"
#include "module_test.h"
#include "wav_fixture.h"

namespace wavread_test {

using standin::ReceptorMode;

class RoadTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    hostObjectsAtStart = standin::liveHostObjects();
    createInstance();
    reader = makeInterface<IWavReader>(kIWavReaderId);
  }

  // The instance's state, read at the offsets of its layout.
  ReaderInstance& state() const { return *static_cast<ReaderInstance*>(instance->block()); }

  Ref<standin::MemorySource> memorySource(const Bytes& bytes) {
    return Ref<standin::MemorySource>::adopt(new standin::MemorySource(bytes));
  }

  // An opened memory stream over `bytes`.
  Ref<standin::MemoryStream> openedStream(const Bytes& bytes) {
    auto stream = Ref<standin::MemoryStream>::adopt(new standin::MemoryStream(
        host.watch(), std::make_shared<const Bytes>(bytes)));
    EXPECT_EQ(stream->Open(0, 2), kStatusOk);
    return stream;
  }

  // A sound receptor whose pieces are appended to `delivered`.
  Ref<standin::SoundReceptor> soundReceptor(std::uint32_t capacity, ReceptorMode mode) {
    return Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
        host, capacity, mode,
        [this](const std::uint8_t* bytes, std::uint32_t count) { delivered.insert(delivered.end(), bytes, bytes + count); }));
  }

  Ref<standin::StreamReceptor> streamReceptor(ReceptorMode mode) {
    return Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(host, mode));
  }

  Status readSound(IReceptor* receptor, const Guid& kind) { return reader->ReadSound(receptor, &kind); }

  // Calls ReadSound with a sound receptor until it answers anything but
  // kStatusContinue (at most `limit` calls); returns the last answer and counts the calls.
  Status pushAll(standin::SoundReceptor* receptor, int* calls = nullptr, int limit = 100000) {
    Status status = kStatusContinue;
    int made = 0;
    while (status == kStatusContinue && made < limit) {
      status = readSound(receptor, kSoundReceptorKind);
      ++made;
    }
    if (calls != nullptr) *calls = made;
    return status;
  }

  // The host's call log, recorded while `action` runs.
  template <class Action>
  std::vector<std::string> logOf(Action&& action) {
    host.log().clear();
    host.log().enable();
    action();
    host.log().enable(false);
    std::vector<std::string> entries = host.log().entries();
    host.log().clear();
    return entries;
  }

  // Gives back the reader (the test must have dropped its own other references
  // before) and checks that every module object and host object is gone, every
  // block is back and the instance holds only the host's own reference.
  void expectEverythingGivenBack() {
    reader.reset();
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);
    EXPECT_EQ(host.allocator().liveBlocks(), 0u);
    EXPECT_EQ(standin::liveHostObjects(), hostObjectsAtStart);
    EXPECT_EQ(instance->refs(), 1u);
  }

  std::uint32_t hostObjectsAtStart = 0;
  Ref<IWavReader> reader;
  Bytes delivered;
};

// The byte counts asked by the stream reads in a call log, in order.
inline std::vector<std::uint32_t> readsIn(const std::vector<std::string>& log) {
  std::vector<std::uint32_t> counts;
  const std::string prefix = "stream.Read(";
  for (const std::string& entry : log)
    if (entry.rfind(prefix, 0) == 0) counts.push_back(static_cast<std::uint32_t>(std::stoul(entry.substr(prefix.size()))));
  return counts;
}

}  // namespace wavread_test
