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

// What both kinds of call share: the operation, the nesting depth while tracing, the
// call's name in reports and its trace line.
class CallScope {
 public:
  // "IWavReader#3.ReadSound".
  std::string call() const { return objectLabel() + "." + operation_; }

  // The trace line of the call, with its result: the line that ends the call, written
  // once whatever path the call takes. A refusal writes it; the wrappers then end every
  // refused call with done() as any other, which writes nothing more.
  template <class Describe>
  void trace(const std::string& result, Describe&& describe) {
    if (!tracing_ || ended_) return;
    ended_ = true;
    Args args;
    describe(args);
    traceCall(fromHost_, objectLabel(), operation_, args.str(), result, depth_);
  }
  // A line of the trace inside the call, before the call goes on.
  void note(const std::string& words) {
    if (tracing_ && !ended_) traceNote(fromHost_, objectLabel() + "." + operation_, words, depth_);
  }
  template <class Describe>
  wavread::Status done(wavread::Status status, Describe&& describe) {
    if (tracing_) trace(statusText(status), describe);
    return status;
  }
  wavread::Status done(wavread::Status status) {
    if (tracing_) trace(statusText(status), [](Args&) {});
    return status;
  }

 protected:
  // The trace switch is read once a call: a boundary call is a few dozen
  // instructions, and the switch's guarded look-up would be several of them each time.
  CallScope(bool fromHost, const char* operation)
      : operation_(operation), tracing_(tracing()), depth_(tracing_ ? callDepth()++ : 0), fromHost_(fromHost) {}
  ~CallScope() {
    if (tracing_) --callDepth();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // The called object's label: chosen by the kind of call, without a table of
  // virtual functions to set up and tear down on every call.
  std::string objectLabel() const;

  const char* operation_;

 private:
  bool tracing_;
  bool ended_ = false;
  int depth_;
  bool fromHost_;
};

// The host calling the module: an export, or an operation of a module object.
class HostCall final : public CallScope {
 public:
  // On a module object: refused when the host gave its last reference back.
  // Every host call passes here, so what a correct host meets is written inline and
  // each refusal out of line.
  HostCall(Shown& object, const char* operation)
      : CallScope(true, operation), object_(&object), instance_(object.instance) {
    if (object.released.load(std::memory_order_relaxed) && object.hostRefs.load(std::memory_order_relaxed) == 0) {
      refuseAfterRelease();
      return;
    }
    enter();
  }
  // On the module itself (an export), with the instance it concerns, if any.
  HostCall(InstanceRecord* instance, const char* operation) : CallScope(true, operation), instance_(instance) {
    enter();
  }
  ~HostCall() {
    if (entered_) {
      bodyToHost(instance_);
      leaveInstance(instance_);
    }
  }

  bool admitted() const { return admitted_; }
  // A pointer the module needs: a null one is reported and refuses the call.
  bool needs(const void* pointer, const char* name) { return pointer != nullptr || refuseNull(name); }
  // Reports a breach by this call; `refuse` keeps the call from the module.
  void breach(Rule rule, const std::string& message, bool refuse, const std::string& key = {});

 private:
  friend class CallScope;
  std::string label() const;
  // Enters the instance the call concerns, if any; a call made while another thread
  // is inside it is reported and refused.
  void enter() {
    if (instance_ == nullptr) return;
    if (!enterInstance(instance_)) {
      refuseConcurrent();
      return;
    }
    entered_ = true;
    bodyToModule(instance_);
  }
  void refuseAfterRelease();
  void refuseConcurrent();
  bool refuseNull(const char* name);  // false

  Shown* object_ = nullptr;
  InstanceRecord* instance_ = nullptr;
  bool entered_ = false;
  bool admitted_ = true;
};

// The module calling the host: an operation of a host object, or of the instance.
class ModuleCall final : public CallScope {
 public:
  // `showsBody`: the host may look at its block during the call. A stream or the
  // allocator has no way to the instance; a receptor holds the description in it.
  // What the host wrote into its block during the call goes to the module's copy.
  ModuleCall(Lent& object, const char* operation, bool showsBody = true)
      : CallScope(false, operation), object_(&object), instance_(showsBody ? object.instance : nullptr) {
    bodyToHost(instance_);
  }
  // On the instance's base table. `showsBody`: the host may look at its block during
  // the call (not so for AddRef and Release, which only count).
  ModuleCall(InstanceRecord* instance, const char* operation, bool showsBody = true)
      : CallScope(false, operation), instance_(showsBody ? instance : nullptr), labelInstance_(instance) {
    bodyToHost(instance_);
  }
  ~ModuleCall() { bodyToModule(instance_); }

  void breach(Rule rule, const std::string& message, bool refuse, const std::string& key = {});

 private:
  friend class CallScope;
  std::string label() const;

  Lent* object_ = nullptr;
  InstanceRecord* instance_ = nullptr;       // the instance whose block is brought up to date, if any
  InstanceRecord* labelInstance_ = nullptr;  // the instance called, for its label
};

}  // namespace wavread_check
