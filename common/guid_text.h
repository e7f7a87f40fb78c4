// A GUID written in its registry form, as every report, trace and listing shows it.
#pragma once

#include <string>

#include "host/guid.h"

namespace common {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, the form
// wavread::guidFromRegistryForm reads back.
std::string guidText(const wavread::Guid& guid);

}  // namespace common
