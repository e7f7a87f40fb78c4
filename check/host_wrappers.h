// The wrappers through which the module calls the host's objects: the allocator, the
// callback and its three services, the host streams, the receptors, the registry and
// its dictionaries. Each passes the call on and checks what the host answers.
#pragma once

#include "check/object_ledger.h"

namespace wavread_check {

// A new wrapper of the host object `raw` of `kind`; null without memory or for a kind
// the layer passes on unwrapped.
Lent* makeLent(Kind kind, void* raw);
void destroyLent(Lent* lent);

}  // namespace wavread_check
