// An ordered record of host calls ("stream.Open(2,0)", "allocator.Free"), kept only
// while enabled, so that tests can assert the order in which the module calls the host.
// Every host object of a stand-in host writes to its one log, from whichever thread
// calls it, so recording takes a lock; the order across threads is the order in
// which the calls reached the log. Whether it is kept is a bit of the host's watch
// word (tests/support/watch_word.h), shared with its fault plan.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/watch_word.h"

namespace standin {

class CallLog {
 public:
  // A log with a watch word of its own, or one that shares its host's.
  CallLog() : watch_(&ownWatch_) {}
  explicit CallLog(WatchWord& shared) : watch_(&shared) {}
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  void enable(bool on = true) { watch_->set(WatchWord::kLogEnabled, on); }
  bool enabled() const { return watch_->has(WatchWord::kLogEnabled); }
  const WatchWord& watchWord() const { return *watch_; }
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
  WatchWord ownWatch_;
  WatchWord* const watch_;
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace standin
