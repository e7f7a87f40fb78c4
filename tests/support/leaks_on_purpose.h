// For a test case whose subject is a leak (a host that never gives an object back):
// what the case allocates from here on is not reported as lost, by LeakSanitizer or
// by scripts/memcheck.sh under valgrind; every other memory error still is.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace wavread_test {

// The words scripts/memcheck.sh looks for before it judges a case's leaks.
inline constexpr const char* kLeaksOnPurpose = "memcheck: this case leaks on purpose";

inline void leaksOnPurpose() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  if (std::getenv("WAVREAD_UNDER_VALGRIND") != nullptr) std::fprintf(stderr, "%s\n", kLeaksOnPurpose);
}

}  // namespace wavread_test
