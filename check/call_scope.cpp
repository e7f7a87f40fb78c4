// The two kinds of boundary call.
#include "check/call_scope.h"

namespace wavread_check {

// The casts are sound because HostCall passes true for fromHost_ and ModuleCall false, and nothing
// else derives from this class.
std::string CallScope::objectLabel() const {
  return fromHost_ ? static_cast<const HostCall*>(this)->label() : static_cast<const ModuleCall*>(this)->label();
}

// Runs before the instance is entered, so entered_ stays false and the destructor leaves the body
// and the instance alone.
void HostCall::refuseAfterRelease() {
  breach(Rule::CallAfterRelease,
         object_->label() + "." + operation_ + " after the host gave back its last reference (made by " +
             object_->madeBy + ")",
         true, object_->label());
}

void HostCall::refuseConcurrent() {
  breach(Rule::ConcurrentCalls,
         call() + " from thread " + std::to_string(threadNumber()) + " while thread " +
             std::to_string(instance_->owner.load()) + " is inside " + instance_->label(),
         true);
}

// The false goes straight back through needs(), so an argument's admit() fails with it.
bool HostCall::refuseNull(const char* name) {
  breach(Rule::NullArgument, call() + " with a null " + name + ", which the module would use", true,
         std::string(operation_) + "." + name);
  return false;
}

void HostCall::breach(Rule rule, const std::string& message, bool refuse, const std::string& key) {
  if (refuse) admitted_ = false;
  reportViolation(rule, call(), message, refuse, key);
  // Writing the trace line here ends the call's trace, so the wrapper's later done() adds no
  // second line.
  if (refuse) trace(statusText(wavread::kErrNotSupported) + " (refused)", [](Args&) {});
}

std::string HostCall::label() const {
  if (object_ != nullptr) return object_->label();
  return "module";
}

// Unlike a host call, this one keeps no admitted state and writes no trace line; `refuse` only
// reaches the report.
void ModuleCall::breach(Rule rule, const std::string& message, bool refuse, const std::string& key) {
  reportViolation(rule, call(), message, refuse, key);
}

std::string ModuleCall::label() const {
  if (object_ != nullptr) return object_->label();
  // Set even when the body is not shown, so AddRef and Release are still named after their
  // instance.
  if (labelInstance_ != nullptr) return labelInstance_->label();
  return "host";
}

}  // namespace wavread_check
