// The two kinds of boundary call.
#include "check/call_scope.h"

namespace wavread_check {

HostCall::HostCall(Shown& object, const char* operation)
    : CallScope(true, operation), object_(&object), instance_(object.instance) {
  // Both must hold: the host once gave the object back, and it holds no reference now. Returning
  // before enter() leaves entered_ false, so the destructor does not leave an instance that this
  // call never entered.
  if (object.released.load(std::memory_order_relaxed) && object.hostRefs.load(std::memory_order_relaxed) == 0) {
    breach(Rule::CallAfterRelease,
           object.label() + "." + operation + " after the host gave back its last reference (made by " +
               object.madeBy + ")",
           true, object.label());
    return;
  }
  enter();
}

HostCall::HostCall(InstanceRecord* instance, const char* operation)
    : CallScope(true, operation), instance_(instance) {
  enter();
}

// When another thread is inside the instance, the call is refused and entered_ stays false, so
// that the end of this call cannot take the instance away from that thread.
void HostCall::enter() {
  if (instance_ == nullptr) return;
  if (!enterInstance(instance_)) {
    breach(Rule::ConcurrentCalls,
           call() + " from thread " + std::to_string(threadNumber()) + " while thread " +
               std::to_string(instance_->owner.load()) + " is inside " + instance_->label(),
           true);
    return;
  }
  entered_ = true;
}

HostCall::~HostCall() {
  if (entered_) {
    // The copy comes first, while this call still holds the instance; after leaveInstance another
    // thread could enter and change the body during the copy.
    bodyToHost(instance_);
    leaveInstance(instance_);
  }
}

// The key names the operation and the argument but not the object, so the same null argument on
// two objects has one key.
bool HostCall::needs(const void* pointer, const char* name) {
  if (pointer != nullptr) return true;
  breach(Rule::NullArgument, call() + " with a null " + name + ", which the module would use", true,
         std::string(operation_) + "." + name);
  return false;
}

void HostCall::breach(Rule rule, const std::string& message, bool refuse, const std::string& key) {
  // A refusal sticks: a later breach that does not refuse leaves admitted_ false.
  if (refuse) admitted_ = false;
  reportViolation(rule, call(), message, refuse, key);
  if (refuse) trace(statusText(wavread::kErrNotSupported) + " (refused)", [](Args&) {});
}

std::string HostCall::objectLabel() const {
  if (object_ != nullptr) return object_->label();
  return "module";
}

// The body is copied here, before the wrapper passes the call on, so that the host finds it up to
// date when it gets control.
ModuleCall::ModuleCall(Lent& object, const char* operation, bool showsBody)
    : CallScope(false, operation), object_(&object), instance_(object.instance) {
  if (showsBody) bodyToHost(instance_);
}

ModuleCall::ModuleCall(InstanceRecord* instance, const char* operation, bool showsBody)
    : CallScope(false, operation), instance_(instance) {
  if (showsBody) bodyToHost(instance_);
}

void ModuleCall::breach(Rule rule, const std::string& message, bool refuse, const std::string& key) {
  reportViolation(rule, call(), message, refuse, key);
}

std::string ModuleCall::objectLabel() const {
  if (object_ != nullptr) return object_->label();
  if (instance_ != nullptr) return instance_->label();
  return "host";
}

}  // namespace wavread_check
