/* The part of <stdlib.h> that the hosts built with Microsoft's ABI use, from the
 * Universal C Runtime (ucrtbase.dll). */
#ifndef WAVR_MSVC_RUNTIME_STDLIB_H
#define WAVR_MSVC_RUNTIME_STDLIB_H

#include <stddef.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

__declspec(dllimport) void *__cdecl malloc(size_t size);
__declspec(dllimport) void *__cdecl calloc(size_t count, size_t size);
__declspec(dllimport) void __cdecl free(void *block);
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);

#endif
