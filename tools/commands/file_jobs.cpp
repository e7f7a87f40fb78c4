// The worker threads of runFileJobs: each takes the next file index that nobody has
// taken; the calling thread delivers the indices in order, and sleeps only when the
// next one is not done yet, until a batch of them is (a worker wakes it only then, so
// that a fast run costs no wake-up per file).
#include "tools/commands/file_jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace wavhost {

std::vector<OptionSpec> fileListOptions() {
  return {{"--recursive", "-r", nullptr, "a FILE that is a folder stands for its .wav files and also those\n"
           "of the folders in it, and below (links to folders are not followed)"},
          {"--files-from", nullptr, "LIST", "also the files named in LIST, one name per line (- for standard\n"
           "input)"}};
}

Expected<std::vector<ListedFile>> filesToWork(const ParsedArguments& arguments, const std::string& command) {
  FileListOptions options;
  options.recursive = arguments.has("--recursive");
  options.filesFrom = arguments.value("--files-from");
  if (options.filesFrom && options.filesFrom->empty()) return usageFailure(command, "--files-from needs a file name");
  if (arguments.operands.empty() && !options.filesFrom) return usageFailure(command, "no file given");
  if (options.filesFrom == "-")
    for (const std::string& operand : arguments.operands)
      if (operand == "-") return usageFailure(command, "standard input cannot give both a file and the list of files");
  return listFiles(arguments.operands, options);
}

Expected<unsigned> jobCount(const ParsedArguments& arguments, const std::string& command) {
  const std::optional<std::string> text = arguments.value("--jobs");
  if (!text) return 1u;
  const std::optional<std::uint64_t> count = parseCount(*text, kMostJobs);
  if (!count) return usageFailure(command, "--jobs needs a thread count from 1 to " + std::to_string(kMostJobs));
  return static_cast<unsigned>(*count);
}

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

  constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
  std::atomic<std::size_t> nextToTake{0};
  const auto done = std::make_unique<std::atomic<bool>[]>(count);
  std::atomic<std::size_t> awaited{kNobody};  // the index the calling thread sleeps on
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i = nextToTake.fetch_add(1); i < count; i = nextToTake.fetch_add(1)) {
        work(i);
        done[i].store(true);
        if (awaited.load() == i) {
          // Taking the lock orders this wake-up after the sleeper's last look.
          { const std::lock_guard<std::mutex> lock(mutex); }
          finished.notify_one();
        }
      }
    });
  }
  // Delivering is quicker than the work, so the calling thread catches up with the
  // workers all the time: it sleeps until a batch ahead is done, not the next file
  // alone, so that it is woken once a batch rather than once a file.
  const std::size_t batch = 16 * workers;
  for (std::size_t i = 0; i < count; ++i) {
    if (!done[i].load()) {
      const std::size_t until = std::min(i + batch, count) - 1;
      std::unique_lock<std::mutex> lock(mutex);
      awaited.store(until);
      finished.wait(lock, [&] { return done[until].load(); });
      awaited.store(kNobody);
      lock.unlock();
      // The files before `until` may still be in work; those are waited for one by one.
      while (!done[i].load()) {
        lock.lock();
        awaited.store(i);
        finished.wait(lock, [&] { return done[i].load(); });
        awaited.store(kNobody);
        lock.unlock();
      }
    }
    deliver(i);
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace wavhost
