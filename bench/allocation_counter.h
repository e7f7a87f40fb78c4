// How many times the global operator new has run in this process. The benchmark
// replaces operator new; the stand-in host links against the replacement, and the
// loaded module's uses of it, if it had any, would resolve to it as well, so the
// count covers everything that runs during a measurement.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t globalNewCalls();

}  // namespace bench
