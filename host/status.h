// Status codes: one set of numbers on every platform. 0 is success; every other code
// has the high bit set, kStatusContinue included (a transfer step that succeeded with
// more data to come).
#pragma once

#include <cstdint>

namespace wavread {

using Status = std::uint32_t;

inline constexpr Status kStatusOk = 0;
inline constexpr Status kErrNotSupported = 0x80040001;
inline constexpr Status kErrOutOfMemory = 0x80040002;
inline constexpr Status kErrStillInUse = 0x80040003;
inline constexpr Status kErrNoSuchInterface = 0x80040004;
inline constexpr Status kErrNoSuchClass = 0x80040005;
inline constexpr Status kErrStreamNotSet = 0x8004000A;
inline constexpr Status kErrEndOfStream = 0x80040054;
inline constexpr Status kStatusContinue = 0x800403A0;
inline constexpr Status kErrBadWaveFile = 0x800412C2;
inline constexpr Status kErrNoSoundReceptor = 0x800412C3;
// A host's own: what a host stream answers when its file cannot be opened, read or
// flushed (a missing or unreadable file, one cut short, a target that cannot be made).
inline constexpr Status kErrFileAccess = 0x80041001;

}  // namespace wavread

// Ends the enclosing operation with the status of `expr` when it is not 0. Only a
// Status is accepted, so that a bool or a count cannot pass for one.
#define WAVR_RETURN_IF_FAILED(expr)                                        \
  do {                                                                     \
    const ::wavread::Status wavrStatus_ = (expr);                          \
    static_assert(sizeof(wavrStatus_) == 4, "a Status is 32 bits");        \
    if (wavrStatus_ != ::wavread::kStatusOk) return wavrStatus_;           \
  } while (0)
