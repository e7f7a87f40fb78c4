// The worker threads of runFileJobs: each takes the next file index that nobody has
// taken; the calling thread waits for the next index in order and delivers it.
#include "tools/file_jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wavhost {

void runFileJobs(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& deliver) {
  const std::size_t workers = std::min<std::size_t>(std::max(jobs, 1u), count);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      deliver(i);
    }
    return;
  }

  std::atomic<std::size_t> nextToTake{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<char> done(count, 0);  // guarded by mutex
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i = nextToTake.fetch_add(1); i < count; i = nextToTake.fetch_add(1)) {
        work(i);
        {
          const std::lock_guard<std::mutex> lock(mutex);
          done[i] = 1;
        }
        finished.notify_one();
      }
    });
  }
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done[i] != 0; });
    }
    deliver(i);
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace wavhost
