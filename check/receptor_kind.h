// Whether a receptor handed to ReadSound is of the kind passed with it. A receptor's
// table tells nothing of its kind, so the layer asks the receptor itself: one that
// refuses the kind's id in QueryInterface but accepts the other kind's id is a
// receptor of the other kind, and the module would call operations its table lacks.
// A receptor that answers neither id passes: nothing shows its kind.
#pragma once

#include "check/call_scope.h"
#include "host/receptors.h"

namespace wavread_check {

// False (reported, call refused) when the receptor is plainly of the other kind.
bool receptorAnswersTo(HostCall& call, wavread::IReceptor* receptor, const wavread::Guid& kind);

}  // namespace wavread_check
