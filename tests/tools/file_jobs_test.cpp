// Work on many files with several threads: every file's work runs once, and the
// results are handed on in the order of the files, each after its own work is done,
// however the workers finish; no more than a window of files is in hand at once, and
// no slot is given to two files in hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/commands/file_jobs.h"

namespace wavtools_test {
namespace {

TEST(FileJobs, ResultsComeInTheFilesOrderOnceEachWorkIsDone) {
  const std::string list = ::testing::TempDir() + "file_jobs_names.txt";
  for (const unsigned jobs : {1u, 2u, 4u, 7u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{300}, std::size_t{2000}}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs, " + std::to_string(count) + " files");
      std::FILE* names = std::fopen(list.c_str(), "w");
      ASSERT_NE(names, nullptr);
      for (std::size_t i = 0; i < count; ++i) std::fprintf(names, "%zu\n", i);
      std::fclose(names);
      wavhost::FileListOptions options;
      options.filesFrom = list;
      wavhost::FileLister lister({}, options);
      const std::size_t window = wavhost::jobWindow(jobs);
      const auto worked = std::make_unique<std::atomic<int>[]>(count + 1);
      const auto holder = std::make_unique<std::atomic<long>[]>(window);
      for (std::size_t s = 0; s < window; ++s) holder[s].store(-1);
      std::atomic<std::size_t> started{0};
      std::atomic<std::size_t> handedOn{0};
      std::atomic<bool> overWindow{false};
      std::atomic<bool> slotShared{false};
      std::vector<std::size_t> delivered;
      bool deliveredBeforeItsWork = false;
      const auto work = [&](std::size_t slot, const wavhost::ListedFile& file) {
        const std::size_t i = std::stoul(file.name);
        if (slot >= window || holder[slot].exchange(static_cast<long>(i)) != -1) slotShared = true;
        if (started.fetch_add(1) + 1 - handedOn.load() > window) overWindow = true;
        // The first files take longest, so later ones (a whole batch ahead) finish first.
        if (i < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
        worked[i].fetch_add(1);
      };
      const auto deliver = [&](std::size_t slot, const wavhost::ListedFile& file) {
        const std::size_t i = std::stoul(file.name);
        if (worked[i].load() != 1) deliveredBeforeItsWork = true;
        if (holder[slot].exchange(-1) != static_cast<long>(i)) slotShared = true;
        delivered.push_back(i);
        handedOn.fetch_add(1);
      };
      EXPECT_EQ(wavhost::runFileJobs(lister, jobs, work, deliver), count);
      EXPECT_FALSE(deliveredBeforeItsWork);
      EXPECT_FALSE(overWindow);
      EXPECT_FALSE(slotShared);
      ASSERT_EQ(delivered.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(delivered[i], i);
        EXPECT_EQ(worked[i].load(), 1);
      }
    }
  }
  std::remove(list.c_str());
}

}  // namespace
}  // namespace wavtools_test
