// The calling convention of every table operation, every export and every function
// pointer that crosses the module boundary: stdcall on 32-bit Windows, as the host
// application expects, and the platform's default everywhere else. WAVR_CALL is the C
// header's own macro (host/wavread/wavread.h), so that the C and C++ declarations of
// the interface cannot choose differently: it recognises Microsoft's compiler and
// clang-cl by _M_IX86 as well as GCC and Clang by _WIN32 and __i386__.
#pragma once

#include "wavread/wavread.h"
