// The UTF-8 and UTF-16 names of common/wide_names.h under the stand-in's own names,
// for the stand-in's files and the tool's, which know them as standin::wideName.
#pragma once

#if defined(_WIN32)

#include "common/wide_names.h"

namespace standin {

using common::systemErrorWords;
using common::utf8Name;
using common::wideName;

}  // namespace standin

#endif
