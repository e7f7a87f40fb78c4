// The count of the module's interface objects in existence, which DllCanUnloadNow
// consults. Atomic, because instances of the class may live on different host threads;
// the reference counts of single objects stay plain.
#pragma once

#include <cstdint>

namespace wavread {

void countObjectBorn();
void countObjectEnded();
std::uint32_t liveObjectCount();

}  // namespace wavread
