// Where a watcher attaches to a stand-in host: an object that sees every host call
// before it acts (to count it, write it down, or have it fail or answer otherwise)
// and takes the host objects' log entries. The stand-in host ships none; a host's
// own tests bring one. Without a watcher a call costs one load of a pointer and a
// branch not taken, and builds no log text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/status.h"
#include "standin/host_call.h"

namespace standin {

using wavread::Status;

// What a watcher says of one call.
struct CallDecision {
  std::optional<Status> failure;  // fail with this status
  bool shortRead = false;         // a read delivers half of what was asked (and answers kErrEndOfStream)
  // A read copies what it would copy even when it is to fail, and the watcher then has
  // the last word on its status and its count (CallWatcher::answerRead): for a host's
  // tests that hold a reader to reads that answer otherwise than plainly.
  bool answersRead = false;
};

// A watcher is called from whichever thread calls the host, so it keeps its own locks.
class CallWatcher {
 public:
  // Called by every host operation before it acts.
  virtual CallDecision onCall(HostCall call) = 0;
  // Called by a read whose decision set answersRead, after its copy: `status` and
  // `delivered` hold what the read would answer for the `asked` bytes; the watcher may
  // change either.
  virtual void answerRead(std::uint32_t asked, Status& status, std::uint32_t& delivered) = 0;
  // Whether log entries are wanted; callers that build an entry from values ask
  // first, so that a call makes no text nobody keeps.
  virtual bool logging() const = 0;
  virtual void record(std::string_view entry) = 0;

 protected:
  ~CallWatcher() = default;
};

// The host's side: every host object of a stand-in host asks its one CallWatch.
class CallWatch {
 public:
  // Before the module is called; the watcher outlives every host object's calls.
  void attach(CallWatcher* watcher) { watcher_ = watcher; }
  bool quiet() const { return watcher_ == nullptr; }
  CallDecision onCall(HostCall call) {
    if (watcher_ == nullptr) [[likely]] return {};
    return watcher_->onCall(call);
  }
  void answerRead(std::uint32_t asked, Status& status, std::uint32_t& delivered) {
    if (watcher_ != nullptr) watcher_->answerRead(asked, status, delivered);
  }
  bool logging() const { return watcher_ != nullptr && watcher_->logging(); }
  void record(std::string_view entry) {
    if (watcher_ != nullptr) watcher_->record(entry);
  }

 private:
  CallWatcher* watcher_ = nullptr;
};

}  // namespace standin
