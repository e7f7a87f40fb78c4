// A stand-in host with a fault plan and a call log attached as its watcher: the host
// that tests, benchmarks and fuzz targets drive when they plan failures, count calls
// or read the order of calls. The shipped stand-in host carries neither.
#pragma once

#include <cstdint>
#include <string_view>

#include "standin/call_watch.h"
#include "standin/standin_host.h"
#include "tests/support/call_log.h"
#include "tests/support/fault_plan.h"
#include "tests/support/watch_word.h"

namespace standin {

class WatchedHost : public StandinHost, private CallWatcher {
 public:
  WatchedHost() { watch().attach(this); }
  // The host objects that outlive the plan and the log (released by the base) then
  // call unwatched.
  ~WatchedHost() { watch().attach(nullptr); }

  FaultPlan& faults() { return faults_; }
  CallLog& log() { return log_; }

 private:
  CallDecision onCall(HostCall call) override { return faults_.onCall(call); }
  void answerRead(std::uint32_t asked, Status& status, std::uint32_t& delivered) override {
    faults_.answerRead(asked, status, delivered);
  }
  bool logging() const override { return log_.enabled(); }
  void record(std::string_view entry) override { log_.record(entry); }

  WatchWord watchWord_;  // shared by the fault plan and the call log
  FaultPlan faults_{watchWord_};
  CallLog log_{watchWord_};
};

}  // namespace standin
