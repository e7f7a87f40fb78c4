// The stand-in host through the checking layer: on every sample file, in each mode of
// delivery, with the registry and the writer frame, every result is the one the
// direct run gives, and the report holds no violation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check_log.h"
#include "host/host_services.h"
#include "host/sound_description.h"
#include "standin/receptors.h"
#include "common/guid_text.h"
#include "standin/registry.h"
#include "standin/sources.h"
#include "standin/standin_host.h"

namespace wavread_test {
namespace {

using namespace wavread;
using standin::Ref;
using standin::ReceptorMode;

// Everything a host sees of one read.
struct ReadResult {
  // The SetSource status comes first, then one entry for each ReadSound call, so two runs that
  // split the sound into a different number of pieces compare unequal even when their bytes agree.
  std::vector<Status> statuses;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> described;  // the description at SetDescription
  std::vector<std::uint8_t> body;       // the instance after the read, header left out
  bool operator==(const ReadResult&) const = default;
};

// The offset of the first byte that differs, or -1.
long firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Unequal lengths answer the shorter length without looking at the contents: 40 bytes against 44
  // gives 40. Two empty vectors give -1, which counts as equal.
  if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return -1;
}

enum class Road { Pushed, Stream };

// Reads one file through a fresh instance and collects what came back. The same code serves the
// direct and the checked host, so any difference between two results comes from the loaded module.
// Failed expectations inside it do not stop the read.
ReadResult readFile(standin::StandinHost& host, const std::string& path, Road road, ReceptorMode mode) {
  ReadResult run;
  Ref<standin::HostInstance> instance = host.createInstance();
  Ref<IWavReader> reader;
  EXPECT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(path));
  run.statuses.push_back(reader->SetSource(source.get()));
  // Copied while the receptor that holds it lives.
  auto copyDescription = [&run](const wavread::SoundDescription& description) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(&description);
    run.described.assign(first, first + sizeof description);
  };
  if (road == Road::Pushed) {
    auto receptor = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
        host, 4096, mode, [&](const std::uint8_t* bytes, std::uint32_t count) { run.bytes.insert(run.bytes.end(), bytes, bytes + count); }));
    // Each kStatusContinue asks for another call, and any other status ends the read after being
    // recorded. The bound keeps a reader that never finishes from hanging the test; such a run
    // ends with kStatusContinue as its last status.
    for (int call = 0; call < 100000; ++call) {
      const Status status = reader->ReadSound(receptor.get(), &kSoundReceptorKind);
      run.statuses.push_back(status);
      if (status != kStatusContinue) break;
    }
    copyDescription(receptor->describedAs());
    // When the receptor was given a description, its pointer must be the address just behind the
    // header in the host's own instance block. This holds through the layer too, so the layer may
    // not show the host an address in a copy.
    if (receptor->description() != nullptr) {
      EXPECT_EQ(static_cast<const void*>(receptor->description()), instance->bytes() + kHeaderSize);
    }
  } else {
    auto receptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(host, mode));
    run.statuses.push_back(reader->ReadSound(receptor.get(), &kStreamReceptorKind));
    if (ISoundDataStream* view = receptor->stream()) {
      std::uint8_t buffer[5000];
      for (;;) {
        std::uint32_t delivered = 0;
        const Status status = view->Read(buffer, sizeof buffer, &delivered);
        run.bytes.insert(run.bytes.end(), buffer, buffer + delivered);
        // The bytes are appended before this test, so a last short piece is kept. With 12000 bytes
        // the reads bring 5000, 5000 and 2000, and the third ends the loop even if its status is
        // kStatusOk.
        if (status != kStatusOk || delivered < sizeof buffer) break;
      }
      receptor->dropStream();
    }
    copyDescription(receptor->describedAs());
  }
  // The header is left out because it holds addresses belonging to each host, which differ between
  // the two runs. The copy is made while the local reference still keeps the instance alive.
  run.body.assign(instance->bytes() + kHeaderSize, instance->bytes() + host.classForm().instanceSize);
  return run;
}

// The registry's values, and the writer frame's answers with the target's size.
std::vector<std::string> registerAndWrite(standin::StandinHost& host, const std::string& path, const std::string& target) {
  std::vector<std::string> seen;
  Ref<standin::HostInstance> instance = host.createInstance();
  Ref<IRegistrar> registrar;
  EXPECT_EQ(instance->get(kIRegistrarId, registrar), kStatusOk);
  auto registry = Ref<standin::HostRegistry>::adopt(new standin::HostRegistry(host.watch()));
  seen.push_back("register " + std::to_string(registrar->Register(registry.get(), 7)));
  for (const standin::HostDictionary* entry : registry->entries())
    for (const standin::RegistryValue& value : entry->values())
      seen.push_back(common::guidText(entry->interfaceId()) + " " + value.key + " " +
                     std::to_string(value.typeCode) + " " + std::to_string(value.size) + " " +
                     std::string(value.bytes.begin(), value.bytes.end()));
  Ref<IWavReader> reader;
  Ref<IWavWriter> writer;
  EXPECT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
  EXPECT_EQ(instance->get(kIWavWriterId, writer), kStatusOk);
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(path));
  seen.push_back("source " + std::to_string(reader->SetSource(source.get())));
  seen.push_back("writer source " + std::to_string(writer->SetSource(reader.get())));
  std::filesystem::remove(target);
  const std::uint32_t value = host.addTarget(target);
  seen.push_back("write " + std::to_string(writer->WriteTarget(value)));
  std::error_code error;
  seen.push_back("target size " + std::to_string(std::filesystem::file_size(target, error)));
  return seen;
}

TEST(CleanRun, EverySampleInEveryModeAsDirect) {
  const std::string samples = WAVREAD_CHECK_SAMPLES;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(samples))
    if (entry.path().extension() == ".wav") files.push_back(entry.path().string());
  // Directory order is unspecified; sorting gives the same sequence on each run.
  std::sort(files.begin(), files.end());
  // Without this floor an empty or wrong folder would pass with nothing compared.
  ASSERT_GE(files.size(), 10u) << "the sample files of " << samples;
  removeCheckLog();
  {
    // Both hosts live in this inner scope so that they are gone, and the layer with them, before
    // the report is judged below.
    standin::StandinHost direct;
    standin::StandinHost checked;
    std::string error;
    const std::string module = standin::moduleBesideExecutable();
    ASSERT_TRUE(direct.load(module, &error)) << error;
    ASSERT_TRUE(checked.load(layerBesideExecutable(module), &error)) << error;
    EXPECT_EQ(checked.classForm().instanceSize, direct.classForm().instanceSize);
    for (const std::string& file : files) {
      for (const Road road : {Road::Pushed, Road::Stream}) {
        for (const ReceptorMode mode : {ReceptorMode::SampleData, ReceptorMode::WholeFile}) {
          SCOPED_TRACE(file + (road == Road::Pushed ? " pushed" : " stream") +
                       (mode == ReceptorMode::WholeFile ? " whole file" : " sample data"));
          const ReadResult expected = readFile(direct, file, road, mode);
          const ReadResult got = readFile(checked, file, road, mode);
          EXPECT_EQ(got.statuses, expected.statuses);
          EXPECT_EQ(got.bytes, expected.bytes);
          EXPECT_EQ(firstDifference(got.described, expected.described), -1) << "description";
          EXPECT_EQ(firstDifference(got.body, expected.body), -1) << "instance";
        }
      }
      // The target sits beside the log under the same stem: a log named run.jsonl gives
      // run.target.
      const std::string target = std::filesystem::path(checkLogPath()).replace_extension(".target").string();
      EXPECT_EQ(registerAndWrite(checked, file, target), registerAndWrite(direct, file, target)) << file;
    }
    // By now the instances and readers of all the runs have been given back, so the layer must
    // agree that nothing is left in use.
    EXPECT_EQ(checked.module().canUnloadNow(), kStatusOk);
  }
  EXPECT_EQ(violations(), std::vector<std::string>{}) << joined(checkLogLines());
}

}  // namespace
}  // namespace wavread_test
