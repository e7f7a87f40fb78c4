// Everything of the host framework that the module uses: the chief header of host/.
#pragma once

#include "host/aux_service.h"
#include "host/call.h"
#include "host/component.h"
#include "host/exports.h"
#include "host/format_id_service.h"
#include "host/guid.h"
#include "host/host_allocator.h"
#include "host/host_callback.h"
#include "host/host_registry.h"
#include "host/host_stream.h"
#include "host/host_stream_service.h"
#include "host/ids.h"
#include "host/module_interfaces.h"
#include "host/receptors.h"
#include "host/records.h"
#include "host/status.h"

// Everything above agrees with the C header.
#include "host/c_header_check.h"
