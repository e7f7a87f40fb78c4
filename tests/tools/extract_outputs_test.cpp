// What extract into a folder keeps of its files: the files come back in order with
// their failures, and the first clash of output names is the one a plain map of
// every name finds, in memory and through runs written out and merged.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/commands/extract_outputs.h"

namespace wavtools_test {
namespace {

// The first clash as a map of every output name finds it, written apart from the runs.
std::optional<wavhost::OutputClash> mapClash(const std::vector<std::pair<std::string, std::string>>& files) {
  // The files are taken in order, and emplace leaves an existing entry alone, so the map keeps the
  // first input of a name. For outputs a, b, a, b the result is the first and third file with a,
  // since the scan stops at the earliest file that repeats a name.
  std::map<std::string, std::string> outputs;
  for (const auto& [output, input] : files) {
    const auto [at, added] = outputs.emplace(output, input);
    if (!added) return wavhost::OutputClash{at->second, input, output};
  }
  return std::nullopt;
}

TEST(ExtractOutputs, TheFirstClashIsTheOneAMapOfEveryNameFinds) {
  // The fixed seed gives the same names on each run, so a failure can be repeated. The generator
  // is shared by all combinations, so changing one of the lists changes the names that later
  // combinations draw.
  std::mt19937 random(7);
  for (const std::size_t kept : {std::size_t{1}, std::size_t{300}, std::size_t{5000}, wavhost::kKeptRecordBytes}) {
    // The mix covers both outcomes: with 3 names any 4 files must clash, while 2 files among
    // 100000 names hardly ever do, and 0 files or 1 cannot.
    for (const int distinct : {3, 40, 100000}) {
      for (const int count : {0, 1, 2, 50, 2000}) {
        SCOPED_TRACE(std::to_string(kept) + " bytes kept, " + std::to_string(distinct) + " names, " +
                     std::to_string(count) + " files");
        std::vector<std::pair<std::string, std::string>> files;
        wavhost::OutputClashCheck check(kept);
        for (int i = 0; i < count; ++i) {
          const std::string output = "out/" + std::to_string(random() % distinct) + ".raw";
          // The input carries the file's index, so the comparison below shows which two files were
          // reported, not just which name.
          files.emplace_back(output, "in/" + std::to_string(i) + ".wav");
          ASSERT_TRUE(check.add(files.back().first, files.back().second)) << check.error();
        }
        const std::optional<wavhost::OutputClash> expected = mapClash(files);
        const std::optional<wavhost::OutputClash> got = check.firstClash();
        EXPECT_TRUE(check.error().empty()) << check.error();
        // Both must agree on whether there is a clash before either is read through.
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->earlier, expected->earlier);
        EXPECT_EQ(got->later, expected->later);
        EXPECT_EQ(got->output, expected->output);
      }
    }
  }
}

TEST(ExtractOutputs, FilesComeBackInOrderWithTheirFailures) {
  for (const std::size_t kept : {std::size_t{1}, std::size_t{2000}, wavhost::kKeptRecordBytes}) {
    SCOPED_TRACE(std::to_string(kept) + " bytes kept");
    wavhost::SpilledFiles spilled(kept);
    std::vector<wavhost::ListedFile> files;
    for (int i = 0; i < 500; ++i) {
      // The run of x makes the name lengths vary from record to record, and the index at the end
      // keeps the names distinct.
      wavhost::ListedFile file{"folder/" + std::string(static_cast<std::size_t>(i % 37), 'x') + std::to_string(i), std::nullopt};
      // The failures cover fields both set and left empty: file 3 has a reason, a status and exit
      // code 3, while file 10 has an empty reason, no status and exit code 2.
      if (i % 7 == 3) {
        wavhost::Failure failed;
        failed.subject = file.name;
        failed.words = "cannot read the folder: " + std::to_string(i);
        failed.reason = i % 2 == 0 ? "" : "why " + std::to_string(i);
        if (i % 3 == 0) failed.status = 0x80041001u + static_cast<unsigned>(i);
        failed.exitCode = i % 4;
        file.failure = failed;
      }
      files.push_back(file);
      ASSERT_TRUE(spilled.add(file)) << spilled.error();
    }
    // Only the smallest limit gets the full comparison, and gets it twice, to show that the files
    // can be read again after another rewind. The other limits have their names compared once,
    // below.
    for (int pass = 0; pass < 2 && kept == 1; ++pass) {
      ASSERT_TRUE(spilled.rewind()) << spilled.error();
      std::size_t i = 0;
      // One object is filled again and again, so the check for a failure also catches one left
      // over from the record before: file 4 must come back without the failure of file 3.
      for (wavhost::ListedFile file; spilled.next(file); ++i) {
        ASSERT_LT(i, files.size());
        EXPECT_EQ(file.name, files[i].name);
        ASSERT_EQ(file.failure.has_value(), files[i].failure.has_value()) << i;
        if (!file.failure) continue;
        EXPECT_EQ(file.failure->subject, files[i].failure->subject);
        EXPECT_EQ(file.failure->words, files[i].failure->words);
        EXPECT_EQ(file.failure->reason, files[i].failure->reason);
        EXPECT_EQ(file.failure->status, files[i].failure->status);
        EXPECT_EQ(file.failure->exitCode, files[i].failure->exitCode);
      }
      // The loop ends quietly when files are missing, so the count has to be checked too.
      EXPECT_EQ(i, files.size());
    }
    if (kept == 1) continue;
    ASSERT_TRUE(spilled.rewind());
    std::size_t i = 0;
    for (wavhost::ListedFile file; spilled.next(file); ++i) EXPECT_EQ(file.name, files[i].name);
    EXPECT_EQ(i, files.size());
  }
}

}  // namespace
}  // namespace wavtools_test
