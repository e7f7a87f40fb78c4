// Loading again and again, as a host that loads and unloads its plug-ins many times
// in a session: every round loads the module, reads a file, gives everything back
// and unloads it, and the library really leaves the process. After a warm-up the
// process's memory must stay put, and the last round's class catalogue is still right.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "standin/receptors.h"
#include "standin/sources.h"
#include "standin/standin_host.h"
#include "support/process_memory.h"
#include "support/wav_fixture.h"

namespace wavread_test {
namespace {

using namespace wavread;
using standin::Ref;

constexpr int kWarmUpRounds = 100;
constexpr int kCountedRounds = 1000;
// What the process may grow by over the counted rounds: a round that kept as little
// as a kilobyte would pass it.
constexpr std::uint64_t kGrowthBound = 1u << 20;

std::vector<std::uint8_t> bytesOf(const Guid& id) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&id);
  return {bytes, bytes + sizeof(Guid)};
}

// Whether DllGetClassInfo lists the class, its six interfaces in order and the terminator.
testing::AssertionResult catalogueIsRight(standin::StandinHost& host) {
  const Guid* const interfaces[] = {&kIRegistrarId,       &kIFormatDescriptorId, &kIWavReaderId,
                                    &kISoundDataStreamId, &kIWavWriterId,        &kISoundReceptorId};
  ClassInfoEntry* entries = nullptr;
  if (host.module().getClassInfo(&host.allocator(), &entries) != kStatusOk || entries == nullptr)
    return testing::AssertionFailure() << "DllGetClassInfo failed";
  testing::AssertionResult result = testing::AssertionSuccess();
  if (bytesOf(entries[0].classId) != bytesOf(kWavReaderClassId) ||
      bytesOf(entries[0].interfaceId) != bytesOf(kClassEntryInterfaceId) || entries[0].classVersion != 1)
    result = testing::AssertionFailure() << "the class's own entry is wrong";
  for (std::size_t i = 0; i < 6 && result; ++i)
    if (bytesOf(entries[i + 1].classId) != bytesOf(kWavReaderClassId) ||
        bytesOf(entries[i + 1].interfaceId) != bytesOf(*interfaces[i]) || entries[i + 1].interfaceVersion != 1)
      result = testing::AssertionFailure() << "interface entry " << i + 1 << " is wrong";
  if (result && (bytesOf(entries[7].classId) != bytesOf(kNullGuid) || bytesOf(entries[7].interfaceId) != bytesOf(kNullGuid)))
    result = testing::AssertionFailure() << "no terminator after six interfaces";
  host.allocator().Free(entries);
  return result;
}

TEST(ReloadTest, LoadReadReleaseUnloadAThousandTimes) {
  const std::string path = standin::moduleBesideExecutable();
  const Bytes samples = pattern(20000, 9);
  const auto file = std::make_shared<const Bytes>(
      WavBuilder().riff().fmt(pcm(2, 44100, 16)).chunk("LIST", pattern(30)).data(samples).bytes());
  ASSERT_FALSE(standin::libraryMapped(path)) << "the module is in the process before the first load";

  std::uint64_t memoryAfterWarmUp = 0;
  const int rounds = kWarmUpRounds + kCountedRounds;
  for (int round = 0; round < rounds; ++round) {
    if (round == kWarmUpRounds) memoryAfterWarmUp = processMemoryBytes();
    standin::StandinHost host;
    std::string error;
    ASSERT_TRUE(host.load(path, &error)) << "round " << round << ": " << error;
    if (round == 0 || round == rounds - 1) {
      ASSERT_TRUE(catalogueIsRight(host)) << "round " << round;
    }
    {
      Ref<standin::HostInstance> instance = host.createInstance();
      Ref<IWavReader> reader;
      ASSERT_EQ(instance->get(kIWavReaderId, reader), kStatusOk) << "round " << round;
      auto source = Ref<standin::MemorySource>::adopt(new standin::MemorySource(file));
      ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
      Bytes delivered;
      auto receptor = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
          host, 8192, standin::ReceptorMode::SampleData,
          [&](const std::uint8_t* bytes, std::uint32_t count) { delivered.insert(delivered.end(), bytes, bytes + count); }));
      Status status = kStatusContinue;
      for (int guard = 0; status == kStatusContinue && guard < 100; ++guard)
        status = reader->ReadSound(receptor.get(), &kSoundReceptorKind);
      ASSERT_EQ(status, kStatusOk) << "round " << round;
      ASSERT_EQ(delivered, samples) << "round " << round;
    }
    ASSERT_EQ(host.module().canUnloadNow(), kStatusOk) << "round " << round;
    ASSERT_EQ(host.allocator().liveBlocks(), 0u) << "round " << round;
    host.module().unload();
    ASSERT_FALSE(standin::libraryMapped(path)) << "round " << round << ": the module stayed in the process";
  }

  const std::uint64_t memoryAtEnd = processMemoryBytes();
  ASSERT_GT(memoryAfterWarmUp, 0u);
  std::printf("process memory after %d warm-up rounds %llu bytes, after %d more %llu bytes\n", kWarmUpRounds,
              static_cast<unsigned long long>(memoryAfterWarmUp), kCountedRounds,
              static_cast<unsigned long long>(memoryAtEnd));
  // Under valgrind and in a sanitized build the process also holds what the checker
  // keeps of every library it saw loaded and of freed blocks; there the checker's
  // leak report takes the place of this bound.
#if defined(WAVREAD_SANITIZED)
  return;
#endif
  if (std::getenv("WAVREAD_UNDER_VALGRIND") != nullptr) return;
  const std::uint64_t growth = memoryAtEnd > memoryAfterWarmUp ? memoryAtEnd - memoryAfterWarmUp : 0;
  EXPECT_LE(growth, kGrowthBound) << "the process grew from " << memoryAfterWarmUp << " to " << memoryAtEnd
                                  << " bytes over " << kCountedRounds << " rounds";
}

}  // namespace
}  // namespace wavread_test
