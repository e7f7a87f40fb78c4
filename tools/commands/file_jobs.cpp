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

Expected<std::unique_ptr<FileLister>> filesToWork(const ParsedArguments& arguments, const std::string& command) {
  FileListOptions options;
  options.recursive = arguments.has("--recursive");
  options.filesFrom = arguments.value("--files-from");
  if (options.filesFrom && options.filesFrom->empty()) return usageFailure(command, "--files-from needs a file name");
  if (arguments.operands.empty() && !options.filesFrom) return usageFailure(command, "no file given");
  if (options.filesFrom == "-")
    for (const std::string& operand : arguments.operands)
      if (operand == "-") return usageFailure(command, "standard input cannot give both a file and the list of files");
  return std::make_unique<FileLister>(arguments.operands, options);
}

Expected<unsigned> jobCount(const ParsedArguments& arguments, const std::string& command) {
  const std::optional<std::string> text = arguments.value("--jobs");
  if (!text) return 1u;
  const std::optional<std::uint64_t> count = parseCount(*text, kMostJobs);
  if (!count) return usageFailure(command, "--jobs needs a thread count from 1 to " + std::to_string(kMostJobs));
  return static_cast<unsigned>(*count);
}

namespace {

// The files a worker takes from the lister at once.
constexpr std::size_t kTakenAtOnce = 4;

// The lister's lock is held for a name's reading; a thread that finds it taken tries
// again a while before it sleeps, since a sleep and the wake-up cost far more than
// the wait.
std::unique_lock<std::mutex> lockBriefly(std::mutex& mutex) {
  for (int attempt = 0; attempt < 200; ++attempt)
    if (mutex.try_lock()) return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
  return std::unique_lock<std::mutex>(mutex);
}

}  // namespace

std::size_t jobWindow(unsigned jobs) { return jobs <= 1 ? 1 : std::max<std::size_t>(256, 64 * std::size_t{jobs}); }

std::size_t runFileJobs(FileLister& files, unsigned jobs,
                        const std::function<void(std::size_t, const ListedFile&)>& work,
                        const std::function<void(std::size_t, const ListedFile&)>& deliver) {
  const unsigned workers = std::max(jobs, 1u);
  if (workers == 1) {
    ListedFile file;
    std::size_t count = 0;
    for (; files.next(file); ++count) {
      work(0, file);
      deliver(0, file);
    }
    return count;
  }

  constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
  const std::size_t window = jobWindow(workers);
  struct Slot {
    ListedFile file;
    std::atomic<bool> done{false};
  };
  const auto slots = std::make_unique<Slot[]>(window);
  // The lister and the count of files taken from it, which a worker moves on under
  // `taking`; the deliverer moves `delivered` on, which makes room in the window.
  std::mutex taking;
  std::condition_variable roomMade;
  std::size_t taken = 0;
  bool listed = false;  // the lister gave its last file
  std::atomic<int> waitingForRoom{0};
  std::atomic<std::size_t> delivered{0};
  std::atomic<std::size_t> total{kNobody};  // the count of files, once listed
  std::atomic<std::size_t> awaited{kNobody};  // the index the calling thread sleeps on
  std::mutex waking;
  std::condition_variable finished;
  const auto wakeDeliverer = [&] {
    // Taking the lock orders this wake-up after the sleeper's last look.
    { const std::lock_guard<std::mutex> lock(waking); }
    finished.notify_one();
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (unsigned t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        // A few files at a time, so that the workers meet at the lister's lock a
        // few times less often.
        std::size_t first = 0;
        std::size_t last = 0;
        {
          std::unique_lock<std::mutex> lock = lockBriefly(taking);
          for (;;) {
            if (listed) return;
            waitingForRoom.fetch_add(1);
            const bool room = taken - delivered.load() < window;
            if (!room) roomMade.wait(lock);
            waitingForRoom.fetch_sub(1);
            if (room) break;
          }
          first = taken;
          const std::size_t want = std::min(kTakenAtOnce, window - (taken - delivered.load()));
          while (taken - first < want && !listed) {
            if (files.next(slots[taken % window].file)) {
              ++taken;
            } else {
              listed = true;
              total.store(taken);
            }
          }
          last = taken;
          if (listed) {
            lock.unlock();
            roomMade.notify_all();
            wakeDeliverer();
          }
        }
        for (std::size_t i = first; i < last; ++i) {
          Slot& slot = slots[i % window];
          work(i % window, slot.file);
          slot.done.store(true);
          if (awaited.load() == i) wakeDeliverer();
        }
      }
    });
  }
  // Delivering is quicker than the work, so the calling thread catches up with the
  // workers all the time: it sleeps until a batch ahead is done, not the next file
  // alone, so that it is woken once a batch rather than once a file.
  const std::size_t batch = std::min<std::size_t>(16 * std::size_t{workers}, window / 2);
  const auto sleepUntil = [&](std::size_t index) {
    std::unique_lock<std::mutex> lock(waking);
    awaited.store(index);
    finished.wait(lock, [&] { return slots[index % window].done.load() || total.load() <= index; });
    awaited.store(kNobody);
  };
  std::size_t i = 0;
  for (;; ++i) {
    Slot& slot = slots[i % window];
    if (!slot.done.load()) {
      if (total.load() > i + batch - 1) sleepUntil(i + batch - 1);
      // The files before the batch's last may still be in work; those are waited for
      // one by one.
      while (!slot.done.load() && total.load() > i) sleepUntil(i);
      if (!slot.done.load()) break;  // all delivered
    }
    deliver(i % window, slot.file);
    slot.done.store(false);
    delivered.store(i + 1);
    if (waitingForRoom.load() > 0) {
      { const std::lock_guard<std::mutex> lock(taking); }
      roomMade.notify_all();
    }
  }
  for (std::thread& thread : threads) thread.join();
  return i;
}

}  // namespace wavhost
