// The fault plan's bookkeeping.
#include "standin/fault_plan.h"

namespace standin {

// Turns the planned faults into an answer for each host call. The planning methods store their
// fault under mutex_ and set armed_; onCall numbers the call and comes here only while armed_ or
// recording_ is set. guardedDecision then takes the lock, and plannedDecision weighs the plans
// against the call's number within its kind and overall.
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
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(HostCall::Count));
  return kNames[static_cast<std::size_t>(call)];
}

void FaultPlan::failNth(HostCall call, std::uint64_t nth, Status status, std::uint64_t times) {
  const std::lock_guard<std::mutex> lock(mutex_);
  armed_ = true;
  // Replaces an earlier plan for the same kind. The number counts from the last reset(), not from
  // here.
  planned_[index(call)] = {nth, times, false, status};
}

void FaultPlan::failEvery(HostCall call, Status status) {
  const std::lock_guard<std::mutex> lock(mutex_);
  armed_ = true;
  planned_[index(call)] = {0, 0, true, status};
}

void FaultPlan::failOverallNth(std::uint64_t k, Status status, bool shortRead) {
  const std::lock_guard<std::mutex> lock(mutex_);
  armed_ = true;
  overallNth_ = k;
  overallStatus_ = status;
  overallShortRead_ = shortRead;
}

void FaultPlan::shortReadNth(std::uint64_t nth) {
  const std::lock_guard<std::mutex> lock(mutex_);
  armed_ = true;
  shortReadNth_ = nth;
}

void FaultPlan::clearFaults() {
  const std::lock_guard<std::mutex> lock(mutex_);
  armed_ = false;
  planned_ = {};
  overallNth_ = 0;
  overallShortRead_ = false;
  shortReadNth_ = 0;
}

void FaultPlan::reset() {
  // clearFaults() takes mutex_ itself, and the mutex is not recursive, so it must return before
  // the lock below.
  clearFaults();
  const std::lock_guard<std::mutex> lock(mutex_);
  readAnswer_ = ReadAnswer::Plain;
  for (auto& count : counts_) count.store(0);
  total_.store(0);
  lastInjected_.reset();
  recorded_.clear();
}

std::optional<HostCall> FaultPlan::lastInjected() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return lastInjected_;
}

FaultPlan::Decision FaultPlan::guardedDecision(HostCall call, std::uint64_t nth, std::uint64_t total) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (recording_.load(std::memory_order_relaxed)) recorded_.push_back(call);
  // Read again under the lock: recording alone also leads here, and clearFaults() may have run
  // since onCall looked.
  if (!armed_.load(std::memory_order_relaxed)) return {};
  return plannedDecision(call, nth, total);
}

FaultPlan::Decision FaultPlan::plannedDecision(HostCall call, std::uint64_t nth, std::uint64_t total) {
  Decision decision;
  const Planned& planned = planned_[index(call)];
  // The test nth >= planned.nth keeps the unsigned subtraction from wrapping. With nth 3 and times
  // 2, calls 3 and 4 give 0 and 1 and fail; call 5 gives 2 and passes.
  if (planned.every || (planned.nth != 0 && nth >= planned.nth && nth - planned.nth < planned.times))
    decision.failure = planned.status;
  // Comes second, so its status replaces one planned for the kind.
  if (overallNth_ != 0 && overallNth_ == total) {
    if (overallShortRead_ && call == HostCall::StreamRead)
      decision.shortRead = true;
    else
      decision.failure = overallStatus_;
  }
  // Calls count from 1, so 0 never matches.
  if (call == HostCall::StreamRead && shortReadNth_ == nth) decision.shortRead = true;
  if (decision.failure || decision.shortRead) lastInjected_ = call;
  return decision;
}

}  // namespace standin
