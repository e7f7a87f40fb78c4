// The host's auxiliary object, which readers and writers hand out on request.
#pragma once

#include "host/component.h"
#include "host/host_callback.h"

namespace wavread {

// Has the host's auxiliary service write a fresh object, with a reference for the
// caller, straight into `object`. The service is released whatever Obtain answers;
// a failure to make the service or to obtain the object is returned unchanged.
Status obtainHostAuxObject(IHostCallback& callback, IComponent** object);

}  // namespace wavread
