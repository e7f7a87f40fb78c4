// The calling convention of every table operation, every export and every function
// pointer that crosses the module boundary: stdcall on 32-bit Windows, as the host
// application expects, and the platform's default everywhere else.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#define WAVR_CALL __stdcall
#else
#define WAVR_CALL
#endif
