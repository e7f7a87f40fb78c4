// Replays the regression corpus through the fuzzer's road (fuzz/wav_road.h) on every
// target: each input that once showed a fault, or shows a mended behaviour, must go
// through with every promise kept. WAVREAD_REPLAY_FOLDER names another folder to
// replay instead (the fuzzer's corpus, say, on a target without libFuzzer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/wav_road.h"
#include "standin/module_loader.h"

namespace wavread_test {
namespace {

std::string corpusFolder() {
  const char* chosen = std::getenv("WAVREAD_REPLAY_FOLDER");
  return chosen != nullptr && *chosen != '\0' ? chosen : WAVREAD_REGRESSION_CORPUS;
}

std::vector<std::filesystem::path> corpusInputs(const std::string& folder) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<std::uint8_t> contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(RegressionCorpus, EveryInputKeepsEveryPromise) {
  const std::string folder = corpusFolder();
  const std::vector<std::filesystem::path> inputs = corpusInputs(folder);
  ASSERT_FALSE(inputs.empty()) << "no inputs in " << folder;
  const std::string module = standin::moduleBesideExecutable();
  for (const std::filesystem::path& input : inputs) {
    const std::vector<std::uint8_t> bytes = contentsOf(input);
    const wavread_fuzz::RoadReport report =
        wavread_fuzz::runWavRoad(module, bytes.data(), bytes.size());
    EXPECT_TRUE(report.findings.empty()) << input.filename().string() << ":\n"
                                         << wavread_fuzz::describeReport(report);
    std::printf("%s: %s", input.filename().string().c_str(),
                wavread_fuzz::describeReport(report).c_str());
  }
  std::printf("replayed %zu inputs from %s\n", inputs.size(), folder.c_str());
}

}  // namespace
}  // namespace wavread_test
