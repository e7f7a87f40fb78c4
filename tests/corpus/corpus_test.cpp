// Every file of the corpus, read through the loaded module and by libsndfile: the
// module must read what libsndfile reads and deliver exactly the data chunk's bytes,
// except where a rule of the table of expected differences says otherwise. At the end
// the results are written as a table, compatibility.md, beside the corpus files.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "corpus/disagreements.h"
#include "corpus/expected_differences.h"
#include "support/module_test.h"

namespace wavread_test {
namespace {

namespace fs = std::filesystem;
using corpus::Aspect;

// The folder that the corpus fixture filled, named by ctest.
fs::path corpusFolder() {
  const char* folder = std::getenv("WAVREAD_CORPUS");
  return folder != nullptr ? fs::path(folder) : fs::path();
}

std::vector<std::string> corpusFiles() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(corpusFolder(), error))
    if (entry.path().extension() == ".wav") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The program or package that wrote a file: its name up to "--".
std::string writerOf(const std::string& name) { return name.substr(0, name.find("--")); }

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the corpus showed, gathered across the files for the closing table.
struct Results {
  struct PerWriter {
    int tried = 0;
    int accepted = 0;
    int byteIdentical = 0;
  };
  std::map<std::string, PerWriter> writers;
  std::map<std::string, std::set<std::string>> filesByRule;

  static Results& gathered() {
    static Results results;
    return results;
  }

  std::string table() const {
    std::ostringstream out;
    PerWriter total;
    out << "| writer | files tried | accepted | byte-identical |\n|---|---:|---:|---:|\n";
    for (const auto& [writer, counts] : writers) {
      out << "| " << writer << " | " << counts.tried << " | " << counts.accepted << " | "
          << counts.byteIdentical << " |\n";
      total.tried += counts.tried;
      total.accepted += counts.accepted;
      total.byteIdentical += counts.byteIdentical;
    }
    out << "| all | " << total.tried << " | " << total.accepted << " | " << total.byteIdentical
        << " |\n\n| expected difference | aspect | files | why |\n|---|---|---|---|\n";
    for (const corpus::ExpectedDifference& rule : corpus::expectedDifferences()) {
      const auto found = filesByRule.find(rule.name);
      if (found == filesByRule.end()) continue;
      out << "| " << rule.name << " | " << corpus::aspectName(rule.aspect) << " | ";
      const char* separator = "";
      for (const std::string& file : found->second) out << std::exchange(separator, ", ") << file;
      out << " | " << rule.reason << " |\n";
    }
    return out.str();
  }
};

class CompatibilityReport : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Results::gathered().writers.empty()) return;
    const std::string table = Results::gathered().table();
    std::cout << "\n" << table;
    std::ofstream(corpusFolder() / "compatibility.md") << table;
  }
};
[[maybe_unused]] const auto* const kReport = ::testing::AddGlobalTestEnvironment(new CompatibilityReport);

bool aboutBytes(Aspect aspect) {
  return aspect == Aspect::StoredBytes || aspect == Aspect::DataBytes ||
         aspect == Aspect::WholeFileBytes || aspect == Aspect::ViewBytes;
}

class CorpusFile : public ModuleTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusFile, ReadsAsLibsndfileDoesSaveForTheIntendedDifferences) {
  corpus::Observation observation;
  observation.name = GetParam();
  const fs::path path = corpusFolder() / observation.name;
  observation.bytes = fileBytes(path);
  observation.layout = wavread_test::walkWriterLayout(observation.bytes);
  observation.reference = corpus::readWithLibsndfile(path.string());
  observation.module = corpus::readWithModule(host, path.string());

  bool bytesDiffer = false;
  Results& results = Results::gathered();
  for (const corpus::Disagreement& disagreement : corpus::findDisagreements(observation)) {
    bytesDiffer |= aboutBytes(disagreement.aspect);
    if (const corpus::ExpectedDifference* rule = corpus::explain(observation, disagreement))
      results.filesByRule[rule->name].insert(observation.name);
    else
      ADD_FAILURE() << corpus::aspectName(disagreement.aspect) << ": the module says "
                    << disagreement.module << "; the reference says " << disagreement.reference;
  }
  Results::PerWriter& writer = results.writers[writerOf(observation.name)];
  ++writer.tried;
  if (observation.module.accepted()) {
    ++writer.accepted;
    if (!bytesDiffer) ++writer.byteIdentical;
  }
}

std::string testNameOf(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - 4);
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(corpusFiles()), testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

// The corpus has files from the one writer that every machine must have, so that an
// empty or missing folder cannot pass for a corpus read without a fault.
TEST(Corpus, HoldsFilesFromSox) {
  ASSERT_FALSE(corpusFolder().empty()) << "WAVREAD_CORPUS names no folder";
  const std::vector<std::string> files = corpusFiles();
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const std::string& name) { return writerOf(name) == "sox"; }))
      << "in " << corpusFolder();
}

}  // namespace
}  // namespace wavread_test
