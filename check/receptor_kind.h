// Whether a receptor handed to ReadSound is of the kind passed with it. A receptor's
// table does not say its kind, and the module calls the kind's own operations (the
// sound kind's GetBuffer and CommitBuffer, the stream kind's TakeStream) in slots the
// other kind's table fills differently or not at all. The layer judges from what it
// can see itself, in this order: the module's own receptor is a sound receptor; a
// table the module already used as one kind, and whose words are still the ones it
// held then, is of that kind; a table whose slots for the kind are not code in memory
// is not of it; and the receptor's QueryInterface, when its slot is code and it
// answers one kind's id and refuses the other's. The layer calls nothing of the
// host's the module would not call before it has seen that the slot holds code. A
// receptor nothing tells about passes, and the trace says so before the module gets it.
#pragma once

#include "check/call_scope.h"
#include "host/receptors.h"

namespace wavread_check {

// False (reported, call refused) when the receptor is plainly of the other kind.
bool receptorAnswersTo(HostCall& call, wavread::IReceptor* receptor, const wavread::Guid& kind);

// The module completed an operation of one kind on a receptor with this table.
void receptorTableServed(const void* receptor, bool soundKind);

// The receptor is gone (its last Release answered 0): what its table taught is forgotten.
void receptorGone(const void* receptor);

// Forgets what was learnt, when the layer is unloaded.
void forgetReceptorKinds();

}  // namespace wavread_check
