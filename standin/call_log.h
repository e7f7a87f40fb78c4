// An ordered record of host calls ("stream.Open(2,0)", "allocator.Free"), kept only
// while enabled, so that tests can assert the order in which the module calls the host.
// Every host object of a stand-in host writes to its one log, from whichever thread
// calls it, so recording takes a lock; the order across threads is the order in
// which the calls reached the log.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class CallLog {
 public:
  void enable(bool on = true) { enabled_.store(on, std::memory_order_relaxed); }
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // Callers that build an entry from values check enabled() first, so that a host
  // call costs no text while the log is off.
  void record(std::string_view entry) {
    if (!enabled()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_back(entry);
  }
  // Read while no other thread records.
  const std::vector<std::string>& entries() const { return entries_; }
  void clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  std::atomic<bool> enabled_{false};
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace standin
