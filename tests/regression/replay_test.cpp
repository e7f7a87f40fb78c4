// Replays the regression corpus through the fuzzer's road (fuzz/wav_road.h) and through
// the tool readers' fuzz target (fuzz/tool_readers_target.cpp) on every target: each
// input that once showed a fault, or shows a mended behaviour, must go through with
// every promise kept. WAVREAD_REPLAY_FOLDER names another folder to replay instead
// (the fuzzer's corpus, say, on a target without libFuzzer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/road_choices.h"
#include "fuzz/wav_road.h"
#include "standin/module_loader.h"

// The tool readers' fuzz target; a broken promise aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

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

TEST(RegressionCorpus, TheToolReadersKeepTheirPromises) {
  const std::string folder = corpusFolder();
  const std::vector<std::filesystem::path> inputs = corpusInputs(folder);
  ASSERT_FALSE(inputs.empty()) << "no inputs in " << folder;
  for (const std::filesystem::path& input : inputs) {
    // The file after the road's choices; its last byte asks the target for that many
    // MiB of zeros after it.
    const std::vector<std::uint8_t> bytes = contentsOf(input);
    const std::size_t skipped = std::min(bytes.size(), wavread_fuzz::kChoiceBytes);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data() + skipped, bytes.size() - skipped), 0)
        << input.filename().string();
  }
}

}  // namespace
}  // namespace wavread_test
