/* The part of <string.h> that the hosts built with Microsoft's ABI use, from the
 * Universal C Runtime (ucrtbase.dll). */
#ifndef WAVR_MSVC_RUNTIME_STRING_H
#define WAVR_MSVC_RUNTIME_STRING_H

#include <stddef.h>

__declspec(dllimport) int __cdecl memcmp(const void *a, const void *b, size_t size);
__declspec(dllimport) void *__cdecl memcpy(void *to, const void *from, size_t size);
__declspec(dllimport) void *__cdecl memmove(void *to, const void *from, size_t size);
__declspec(dllimport) void *__cdecl memset(void *to, int value, size_t size);
__declspec(dllimport) int __cdecl strcmp(const char *a, const char *b);
__declspec(dllimport) size_t __cdecl strlen(const char *text);
__declspec(dllimport) char *__cdecl strrchr(const char *text, int character);

#endif
