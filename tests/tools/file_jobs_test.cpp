// Work on many files with several threads: every file's work runs once, and the
// results are handed on in the order of the files, each after its own work is done,
// however the workers finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/commands/file_jobs.h"

namespace wavtools_test {
namespace {

TEST(FileJobs, ResultsComeInTheFilesOrderOnceEachWorkIsDone) {
  for (const unsigned jobs : {1u, 2u, 4u, 7u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{300}}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs, " + std::to_string(count) + " files");
      const auto worked = std::make_unique<std::atomic<int>[]>(count + 1);
      std::vector<std::size_t> delivered;
      bool deliveredBeforeItsWork = false;
      const auto work = [&](std::size_t i) {
        // The first files take longest, so later ones (a whole batch ahead) finish first.
        if (i < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
        worked[i].fetch_add(1);
      };
      const auto deliver = [&](std::size_t i) {
        if (worked[i].load() != 1) deliveredBeforeItsWork = true;
        delivered.push_back(i);
      };
      wavhost::runFileJobs(count, jobs, work, deliver);
      EXPECT_FALSE(deliveredBeforeItsWork);
      ASSERT_EQ(delivered.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(delivered[i], i);
        EXPECT_EQ(worked[i].load(), 1);
      }
    }
  }
}

}  // namespace
}  // namespace wavtools_test
