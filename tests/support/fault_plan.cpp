// The fault plan's bookkeeping.
#include "tests/support/fault_plan.h"

namespace standin {

// Names are looked up by the enum's value, so they must stand in the order of HostCall's members.
const char* hostCallName(HostCall call) {
  static const char* const kNames[] = {
      "Alloc",
      "CreateInstance",
      "AuxObtain",
      "LookupFormatId",
      "OpenSourceStream",
      "OpenTargetStream",
      "StreamOpen",
      "StreamClose",
      "StreamRead",
      "StreamGetPosition",
      "StreamSetPosition",
      "StreamGetEnd",
      "StreamFlush",
      "StreamOther",
      "ReceptorAttachStream",
      "ReceptorNegotiateFormat",
      "ReceptorSetDescription",
      "ReceptorGetBuffer",
      "ReceptorCommitBuffer",
      "ReceptorTakeStream",
      "RegistryGetEntryDictionary",
      "DictionaryPut",
  };
  // Catches a call added without its name, but not two names swapped: only the number of entries
  // is compared.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(HostCall::Count));
  return kNames[static_cast<std::size_t>(call)];
}

// Calls are numbered from 1 since the last reset(), so a plan made midway adds the calls already
// counted. One plan is held per kind of call; a new one replaces it.
void FaultPlan::failNth(HostCall call, std::uint64_t nth, Status status, std::uint64_t times) {
  const std::lock_guard<std::mutex> lock(mutex_);
  watch_->set(WatchWord::kFaultsPlanned, true);
  planned_[index(call)] = {nth, times, false, status};
}

void FaultPlan::failEvery(HostCall call, Status status) {
  const std::lock_guard<std::mutex> lock(mutex_);
  watch_->set(WatchWord::kFaultsPlanned, true);
  planned_[index(call)] = {0, 0, true, status};
}

// Here k numbers calls of all kinds together, and 0 plans nothing. With shortRead set, a k that
// falls on any call but StreamRead still fails with the status.
void FaultPlan::failOverallNth(std::uint64_t k, Status status, bool shortRead) {
  const std::lock_guard<std::mutex> lock(mutex_);
  watch_->set(WatchWord::kFaultsPlanned, true);
  overallNth_ = k;
  overallStatus_ = status;
  overallShortRead_ = shortRead;
}

void FaultPlan::shortReadNth(std::uint64_t nth) {
  const std::lock_guard<std::mutex> lock(mutex_);
  watch_->set(WatchWord::kFaultsPlanned, true);
  shortReadNth_ = nth;
}

// Counts go on from where they were, and the read answer, the recorded calls and lastInjected_
// stay.
void FaultPlan::clearFaults() {
  const std::lock_guard<std::mutex> lock(mutex_);
  watch_->set(WatchWord::kFaultsPlanned, false);
  planned_ = {};
  overallNth_ = 0;
  overallShortRead_ = false;
  shortReadNth_ = 0;
}

void FaultPlan::reset() {
  // Must come before the lock below: clearFaults() takes the same mutex, which cannot be locked
  // twice by one thread.
  clearFaults();
  answerReads(ReadAnswer::Plain);
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& count : counts_) count.store(0);
  total_.store(0);
  lastInjected_.reset();
  recorded_.clear();
}

std::optional<HostCall> FaultPlan::lastInjected() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return lastInjected_;
}

void FaultPlan::answerReads(ReadAnswer answer) {
  readAnswer_.store(answer, std::memory_order_relaxed);
  watch_->set(WatchWord::kReadsAnswered, answer != ReadAnswer::Plain);
}

void FaultPlan::recordCalls(bool on) { watch_->set(WatchWord::kCallsRecorded, on); }

FaultPlan::Decision FaultPlan::watchedCall(HostCall call) {
  // fetch_add gives the count before this call; adding 1 makes the first call number 1 and leaves
  // 0 free to mean no plan.
  const std::uint64_t nth = counts_[index(call)].fetch_add(1, std::memory_order_relaxed) + 1;
  const std::uint64_t total = total_.fetch_add(1, std::memory_order_relaxed) + 1;
  const bool planned = watch_->has(WatchWord::kFaultsPlanned);
  const bool recording = watch_->has(WatchWord::kCallsRecorded);
  Decision decision;
  if (planned || recording) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (recording) recorded_.push_back(call);
    if (planned) decision = plannedDecision(call, nth, total);
  }
  // A read that is to fail delivers nothing, unless failures are to deliver all.
  const ReadAnswer answer = readAnswer_.load(std::memory_order_relaxed);
  decision.answersRead = call == HostCall::StreamRead && answer != ReadAnswer::Plain &&
                         !(decision.failure && !decision.shortRead && answer != ReadAnswer::FailureDeliversAll);
  return decision;
}

void FaultPlan::answerRead(std::uint32_t asked, Status& status, std::uint32_t& delivered) const {
  switch (readAnswer_.load(std::memory_order_relaxed)) {
    case ReadAnswer::ShortAnswersOk:
      if (status == wavread::kErrEndOfStream) status = wavread::kStatusOk;
      break;
    case ReadAnswer::OverstatesCount: delivered = asked + kOverstatement; break;
    case ReadAnswer::Plain:
    case ReadAnswer::FailureDeliversAll: break;  // the failure with what was copied
  }
}

// Reads the plans and writes lastInjected_, so the caller must hold mutex_.
FaultPlan::Decision FaultPlan::plannedDecision(HostCall call, std::uint64_t nth, std::uint64_t total) {
  Decision decision;
  const Planned& planned = planned_[index(call)];
  // With nth 3 and times 2, calls 3 and 4 fail (differences 0 and 1) and call 5 does not.
  // Subtracting after the >= test cannot wrap, where nth + times could for a huge times.
  if (planned.every || (planned.nth != 0 && nth >= planned.nth && nth - planned.nth < planned.times))
    decision.failure = planned.status;
  // Comes after the plan for the call's own kind, so its status wins when both fall on one call.
  if (overallNth_ != 0 && overallNth_ == total) {
    if (overallShortRead_ && call == HostCall::StreamRead)
      decision.shortRead = true;
    else
      decision.failure = overallStatus_;
  }
  // Can join a failure set above: the read then delivers half and still answers the failing
  // status.
  if (call == HostCall::StreamRead && shortReadNth_ == nth) decision.shortRead = true;
  if (decision.failure || decision.shortRead) lastInjected_ = call;
  return decision;
}

}  // namespace standin
