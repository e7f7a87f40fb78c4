// The exit statuses of wavhost, which scripts rely on.
#pragma once

namespace wavhost {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileFailed = 1;    // at least one file (or the command's work) failed
inline constexpr int kExitUsage = 2;         // the command line was not understood
inline constexpr int kExitNoModule = 3;      // the module could not be loaded
inline constexpr int kExitViolations = 4;    // --check: the checking layer found host mistakes

}  // namespace wavhost
