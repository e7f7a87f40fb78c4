// The wrappers through which the host calls the module's objects: one per interface
// of the class, each with the module's table layout, counting the host's references
// and checking the arguments the module relies on before it passes a call on.
#pragma once

#include "check/object_ledger.h"

namespace wavread_check {

// A new wrapper of the module object `raw` of `kind`; null without memory.
Shown* makeShown(Kind kind, void* raw);

// The module object a host hands back: its own pointer when it is one of the layer's
// wrappers (or an object the layer lent), else the pointer unchanged.
void* backToModule(void* object);

}  // namespace wavread_check
