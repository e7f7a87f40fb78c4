// One call across the boundary, from its start to its return: the nesting depth, the
// thread rule, the host's copy of the instance's body brought up to date whenever the
// host gets control, the trace line, and the checks of null arguments that every
// wrapper operation shares.
#pragma once

#include <cstdint>
#include <string>

#include "check/instance_records.h"
#include "check/object_ledger.h"
#include "check/rules.h"
#include "check/trace.h"

namespace wavread_check {

// The host calling the module: an export, or an operation of a module object.
class HostCall {
 public:
  // On a module object: refused when the host gave its last reference back.
  HostCall(Shown& object, const char* operation);
  // On the module itself (an export), with the instance it concerns, if any.
  HostCall(InstanceRecord* instance, const char* operation);
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  bool admitted() const { return admitted_; }
  // A pointer the module needs: a null one is reported and refuses the call.
  bool needs(const void* pointer, const char* name);
  // Reports a breach by this call; `refuse` keeps the call from the module.
  void breach(Rule rule, const std::string& message, bool refuse, const std::string& key = {});
  std::string call() const;

  // The trace line of the call, with its result.
  template <class Describe>
  void trace(const std::string& result, Describe&& describe) {
    if (!tracing()) return;
    Args args;
    describe(args);
    traceCall(true, objectLabel(), operation_, args.str(), result, depth_);
  }
  template <class Describe>
  wavread::Status done(wavread::Status status, Describe&& describe) {
    if (tracing()) trace(statusText(status), describe);
    return status;
  }
  wavread::Status done(wavread::Status status) {
    if (tracing()) trace(statusText(status), [](Args&) {});
    return status;
  }

 private:
  std::string objectLabel() const;

  Shown* object_ = nullptr;
  InstanceRecord* instance_ = nullptr;
  const char* operation_;
  int depth_;
  bool entered_ = false;
  bool admitted_ = true;
};

// The module calling the host: an operation of a host object, or of the instance.
class ModuleCall {
 public:
  // `showsBody`: the host may look at its block during the call. A stream or the
  // allocator has no way to the instance; a receptor holds the description in it.
  ModuleCall(Lent& object, const char* operation, bool showsBody = true);
  // On the instance's base table. `showsBody`: the host may look at its block during
  // the call (not so for AddRef and Release, which only count).
  ModuleCall(InstanceRecord* instance, const char* operation, bool showsBody = true);
  ~ModuleCall();
  ModuleCall(const ModuleCall&) = delete;
  ModuleCall& operator=(const ModuleCall&) = delete;

  void breach(Rule rule, const std::string& message, bool refuse, const std::string& key = {});
  std::string call() const;

  template <class Describe>
  void trace(const std::string& result, Describe&& describe) {
    if (!tracing()) return;
    Args args;
    describe(args);
    traceCall(false, objectLabel(), operation_, args.str(), result, depth_);
  }
  template <class Describe>
  wavread::Status done(wavread::Status status, Describe&& describe) {
    if (tracing()) trace(statusText(status), describe);
    return status;
  }
  wavread::Status done(wavread::Status status) {
    if (tracing()) trace(statusText(status), [](Args&) {});
    return status;
  }

 private:
  std::string objectLabel() const;

  Lent* object_ = nullptr;
  InstanceRecord* instance_ = nullptr;
  const char* operation_;
  int depth_;
};

}  // namespace wavread_check
