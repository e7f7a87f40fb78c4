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

// How the streams answer a read that delivers fewer bytes than asked (at the end of
// the bytes, or asked to deliver short) and a read that is to fail. A reader must
// judge a read by the count delivered, whatever status came with it.
enum class ReadAnswer : std::uint8_t {
  Plain,               // short: kErrEndOfStream; failing: nothing delivered
  ShortAnswersOk,      // short: status 0 with the shorter count
  FailureDeliversAll,  // failing: the failure status with every byte asked delivered
  OverstatesCount,     // every read stores kOverstatement bytes more delivered than it was asked for
};

// How many bytes more than asked a read claims under ReadAnswer::OverstatesCount.
inline constexpr std::uint32_t kOverstatement = 64;

// What a watcher says of one call.
struct CallDecision {
  std::optional<Status> failure;              // fail with this status
  bool shortRead = false;                     // a read delivers short (and answers kErrEndOfStream)
  ReadAnswer readAnswer = ReadAnswer::Plain;  // how a read answers
};

// A watcher is called from whichever thread calls the host, so it keeps its own locks.
class CallWatcher {
 public:
  // Called by every host operation before it acts.
  virtual CallDecision onCall(HostCall call) = 0;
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
  bool logging() const { return watcher_ != nullptr && watcher_->logging(); }
  void record(std::string_view entry) {
    if (watcher_ != nullptr) watcher_->record(entry);
  }

 private:
  CallWatcher* watcher_ = nullptr;
};

}  // namespace standin
