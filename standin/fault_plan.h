// Fault injection: any host call can be told to fail at its n-th call, or at every
// call, with a chosen status; a stream can be told to deliver short. Every host
// operation asks the plan first, so the plan also counts the calls.
// All host objects of a stand-in host share its plan, also across threads: the counts
// are atomic and the planned faults and the recorded calls are kept under a lock,
// which a call takes only while some fault is planned or the calls are recorded.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/status.h"

namespace standin {

using wavread::Status;

// The status an injected failure answers when the test names none.
inline constexpr Status kInjectedFailure = 0x80047777;

enum class HostCall : std::uint8_t {
  Alloc,
  CreateInstance,
  AuxObtain,
  LookupFormatId,
  OpenSourceStream,
  OpenTargetStream,
  StreamOpen,
  StreamClose,
  StreamRead,
  StreamGetPosition,
  StreamSetPosition,
  StreamGetEnd,
  StreamFlush,
  StreamOther,  // StreamOp4, StreamOp5, StreamOp10
  ReceptorAttachStream,
  ReceptorNegotiateFormat,
  ReceptorSetDescription,
  ReceptorGetBuffer,
  ReceptorCommitBuffer,
  ReceptorTakeStream,
  RegistryGetEntryDictionary,
  DictionaryPut,
  Count
};

const char* hostCallName(HostCall call);

// How the streams answer a read that delivers fewer bytes than asked (at the end of
// the bytes, or planned short) and a read that is planned to fail. A reader must
// judge a read by the count delivered, whatever status came with it.
enum class ReadAnswer : std::uint8_t {
  Plain,               // short: kErrEndOfStream; failing: nothing delivered
  ShortAnswersOk,      // short: status 0 with the shorter count
  FailureDeliversAll,  // failing: the failure status with every byte asked delivered
};

class FaultPlan {
 public:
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
  void answerReads(ReadAnswer answer) { readAnswer_.store(answer, std::memory_order_relaxed); }
  ReadAnswer readAnswer() const { return readAnswer_.load(std::memory_order_relaxed); }
  // Forgets every planned fault; the counts stay.
  void clearFaults();
  // Forgets the counts as well.
  void reset();

  struct Decision {
    std::optional<Status> failure;  // fail with this status
    bool shortRead = false;         // a read delivers short (and answers kErrEndOfStream)
  };
  // Called by every host operation before it acts: counts the call and says whether
  // it is to fail.
  Decision onCall(HostCall call) {
    const std::uint64_t nth = counts_[index(call)].fetch_add(1, std::memory_order_relaxed) + 1;
    const std::uint64_t total = total_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!armed_.load(std::memory_order_acquire) && !recording_.load(std::memory_order_relaxed))
      return {};
    return guardedDecision(call, nth, total);
  }

  std::uint64_t calls(HostCall call) const { return counts_[index(call)].load(); }
  std::uint64_t totalCalls() const { return total_.load(); }
  // Which call failed last (for a sweep's report).
  std::optional<HostCall> lastInjected() const;

  // Keeps the kind of every host call from now on, in call order, so that a sweep
  // learns from a run without faults what its k-th call is. reset() empties it.
  void recordCalls(bool on = true) { recording_.store(on); }
  // Read while no other thread calls the host.
  const std::vector<HostCall>& recordedCalls() const { return recorded_; }

 private:
  static std::size_t index(HostCall call) { return static_cast<std::size_t>(call); }
  Decision guardedDecision(HostCall call, std::uint64_t nth, std::uint64_t total);
  Decision plannedDecision(HostCall call, std::uint64_t nth, std::uint64_t total);
  mutable std::mutex mutex_;  // guards everything below but the counts and the two flags
  std::atomic<bool> armed_{false};  // some fault is planned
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
  std::atomic<bool> recording_{false};
  std::vector<HostCall> recorded_;
};

}  // namespace standin
