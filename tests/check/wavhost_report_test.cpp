// wavhost --check's own side: the command runs with the layer beside the module in the
// module's place, and what the layer found is said in words on stderr with the
// violations status; a clean command keeps its own status and says that nothing was found.
#include <gtest/gtest.h>

#include <string>

#include "host/host_services.h"
#include "standin/standin_host.h"
#include "tools/report/exit_codes.h"
#include "tools/session/check_layer.h"

namespace {

using namespace wavread;

// A command as wavhost runs one: a host of its own on the module it is given.
int readerCommand(const std::string& module, bool mistake) {
  standin::StandinHost host;
  std::string error;
  if (!host.load(module, &error)) return wavhost::kExitNoModule;
  standin::Ref<standin::HostInstance> instance = host.createInstance();
  standin::Ref<IWavReader> reader;
  if (instance->get(kIWavReaderId, reader) != kStatusOk) return wavhost::kExitFileFailed;
  std::int32_t count = 0;
  if (reader->GetReceptorKindCount(mistake ? nullptr : &count) != kStatusOk) return wavhost::kExitFileFailed;
  return wavhost::kExitSuccess;
}

TEST(WavhostCheck, AMistakeIsSaidInWordsWithTheViolationsStatus) {
  const std::string module = standin::moduleBesideExecutable();
  testing::internal::CaptureStderr();
  const int status = wavhost::runThroughCheckLayer(module, [](const std::string& layer) {
    EXPECT_NE(layer.find("WAVReadCheck"), std::string::npos) << layer;
    return readerCommand(layer, true);
  });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, wavhost::kExitViolations);
  EXPECT_NE(said.find("wavhost: check: null-argument: IWavReader#"), std::string::npos) << said;
  EXPECT_NE(said.find("(see share/doc/wavread-dev/host-guide.md#"), std::string::npos) << said;
  EXPECT_NE(said.find("1 host mistake found"), std::string::npos) << said;
}

TEST(WavhostCheck, ACleanCommandKeepsItsStatusAndSaysNothingWasFound) {
  const std::string module = standin::moduleBesideExecutable();
  testing::internal::CaptureStderr();
  const int status = wavhost::runThroughCheckLayer(module, [](const std::string& layer) { return readerCommand(layer, false); });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, wavhost::kExitSuccess);
  EXPECT_EQ(said, "wavhost: check: no host mistakes found\n");
}

TEST(WavhostCheck, NoLayerBesideTheModule) {
  testing::internal::CaptureStderr();
  bool ran = false;
  const int status = wavhost::runThroughCheckLayer("no-such-folder/WAVRead.so", [&](const std::string&) {
    ran = true;
    return 0;
  });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, wavhost::kExitNoModule);
  EXPECT_FALSE(ran);
  EXPECT_NE(said.find("no checking layer beside the module"), std::string::npos) << said;
}

}  // namespace
