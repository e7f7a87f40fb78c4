// Fault injection for the tests: any host call of a stand-in host can be told to fail
// at its n-th call, or at every call, with a chosen status; a stream can be told to
// deliver short. Every host operation asks the plan first, so the plan also counts
// the calls. All host objects of a watched host (tests/support/watched_host.h) share
// its plan, also across threads. The plan shares a watch word with the host's call
// log (tests/support/watch_word.h): while no fault is planned, no call recorded,
// reads answer plainly and the log is off, a call costs one relaxed load of that word
// and its counts are moved on with plain (relaxed) loads and stores, no lock and no
// locked instruction. Otherwise the counts move with atomic additions and the planned
// faults and the recorded calls are kept under a lock. The counts are exact while one
// thread calls at a time, or while the plan watches; quiet calls from several threads
// at once may lose a count between them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/status.h"
#include "standin/call_watch.h"
#include "tests/support/watch_word.h"

namespace standin {

using wavread::Status;

// How the streams answer a read that delivers fewer bytes than asked (at the end of
// the bytes, or asked to deliver short) and a read that is to fail. A reader must
// judge a read by the count delivered, whatever status came with it. The plan has the
// stand-in's streams answer so through CallWatcher::answerRead.
enum class ReadAnswer : std::uint8_t {
  Plain,               // short: kErrEndOfStream; failing: nothing delivered
  ShortAnswersOk,      // short: status 0 with the shorter count
  FailureDeliversAll,  // failing: the failure status with every byte asked delivered
  OverstatesCount,     // every read stores kOverstatement bytes more delivered than it was asked for
};

// How many bytes more than asked a read claims under ReadAnswer::OverstatesCount.
inline constexpr std::uint32_t kOverstatement = 64;

// The status an injected failure answers when the test names none.
inline constexpr Status kInjectedFailure = 0x80047777;

const char* hostCallName(HostCall call);

class FaultPlan {
 public:
  // A plan with a watch word of its own, or one that shares its host's.
  FaultPlan() : watch_(&ownWatch_) {}
  explicit FaultPlan(WatchWord& shared) : watch_(&shared) {}
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // The `nth` call (from 1) of `call` fails with `status`, and so do the `times` - 1
  // calls after it.
  void failNth(HostCall call, std::uint64_t nth, Status status = kInjectedFailure,
               std::uint64_t times = 1);
  // Every call of `call` from now on fails with `status`.
  void failEvery(HostCall call, Status status = kInjectedFailure);
  // The `k`-th host call of any kind (from 1, counted over all kinds) fails; a read
  // chosen this way fails with `status`, or delivers short when `shortRead` is set.
  void failOverallNth(std::uint64_t k, Status status = kInjectedFailure, bool shortRead = false);
  // The `nth` stream read delivers fewer bytes than asked (half of them).
  void shortReadNth(std::uint64_t nth);
  // How reads answer from now on (reset() returns to ReadAnswer::Plain).
  void answerReads(ReadAnswer answer);
  ReadAnswer readAnswer() const { return readAnswer_.load(std::memory_order_relaxed); }
  // Forgets every planned fault; the counts stay.
  void clearFaults();
  // Forgets the counts as well.
  void reset();

  using Decision = CallDecision;
  // Called by every host operation before it acts: counts the call and says whether
  // it is to fail.
  Decision onCall(HostCall call) {
    if (watch_->quiet()) {
      countQuietCall(call);
      return {};
    }
    return watchedCall(call);
  }
  // The two halves of onCall, for a host object that has its own use for the watch
  // word's answer (a stream that keeps the call log too): whether nothing is asked,
  // the count of a call when nothing is, and the whole decision when something is.
  bool quiet() const { return watch_->quiet(); }
  void countQuietCall(HostCall call) {
    bump(counts_[index(call)]);
    bump(total_);
  }
  Decision watchedCall(HostCall call);
  // A read's last word, for a decision that set answersRead: the planned ReadAnswer.
  void answerRead(std::uint32_t asked, Status& status, std::uint32_t& delivered) const;
  const WatchWord& watchWord() const { return *watch_; }

  std::uint64_t calls(HostCall call) const { return counts_[index(call)].load(); }
  std::uint64_t totalCalls() const { return total_.load(); }
  // Which call failed last (for a sweep's report).
  std::optional<HostCall> lastInjected() const;

  // Keeps the kind of every host call from now on, in call order, so that a sweep
  // learns from a run without faults what its k-th call is. reset() empties it.
  void recordCalls(bool on = true);
  // Read while no other thread calls the host.
  const std::vector<HostCall>& recordedCalls() const { return recorded_; }

 private:
  static std::size_t index(HostCall call) { return static_cast<std::size_t>(call); }
  // A count moved on by a quiet call: no locked instruction.
  static void bump(std::atomic<std::uint64_t>& count) {
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  Decision plannedDecision(HostCall call, std::uint64_t nth, std::uint64_t total);
  WatchWord ownWatch_;
  WatchWord* const watch_;
  mutable std::mutex mutex_;  // guards everything below but the counts and the atomics
  struct Planned {
    std::uint64_t nth = 0;  // 0: none
    std::uint64_t times = 0;
    bool every = false;
    Status status = kInjectedFailure;
  };
  std::array<Planned, static_cast<std::size_t>(HostCall::Count)> planned_{};
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(HostCall::Count)> counts_{};
  std::atomic<std::uint64_t> total_{0};
  std::uint64_t overallNth_ = 0;
  Status overallStatus_ = kInjectedFailure;
  bool overallShortRead_ = false;
  std::uint64_t shortReadNth_ = 0;
  std::atomic<ReadAnswer> readAnswer_{ReadAnswer::Plain};
  std::optional<HostCall> lastInjected_;
  std::vector<HostCall> recorded_;
};

}  // namespace standin
