// Whether words in memory hold addresses of code: the layer's own look at a table
// before the module calls through it, asked of the system's memory map.
#pragma once

#include <cstddef>

namespace wavread_check {

// True when the `count` words at `slots` can be read and each holds an address in
// memory the process may execute.
bool slotsAreCode(const void* const* slots, std::size_t count);

}  // namespace wavread_check
