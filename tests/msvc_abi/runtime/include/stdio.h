/* The part of <stdio.h> that the hosts built with Microsoft's ABI use, bound to the
 * Universal C Runtime (ucrtbase.dll) the way its own headers bind it: the printf family
 * is inline over __stdio_common_*, the standard streams come from __acrt_iob_func. */
#ifndef WAVR_MSVC_RUNTIME_STDIO_H
#define WAVR_MSVC_RUNTIME_STDIO_H

#include <stdarg.h>
#include <stddef.h>

#define WAVR_CRT __declspec(dllimport)

typedef struct _iobuf FILE;

WAVR_CRT FILE *__cdecl __acrt_iob_func(unsigned index);
#define stdin (__acrt_iob_func(0))
#define stdout (__acrt_iob_func(1))
#define stderr (__acrt_iob_func(2))

#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

WAVR_CRT FILE *__cdecl fopen(const char *name, const char *mode);
WAVR_CRT int __cdecl fclose(FILE *file);
WAVR_CRT size_t __cdecl fread(void *buffer, size_t size, size_t count, FILE *file);
WAVR_CRT size_t __cdecl fwrite(const void *buffer, size_t size, size_t count, FILE *file);
WAVR_CRT int __cdecl fseek(FILE *file, long offset, int origin);
WAVR_CRT long __cdecl ftell(FILE *file);
WAVR_CRT int __cdecl fflush(FILE *file);

/* The runtime's formatting entry points; the options word picks the standard's
 * snprintf behaviour (the result is always terminated, the return is the full length). */
WAVR_CRT int __cdecl __stdio_common_vfprintf(unsigned long long options, FILE *file, const char *format,
                                            void *locale, va_list arguments);
WAVR_CRT int __cdecl __stdio_common_vsprintf(unsigned long long options, char *buffer, size_t size,
                                            const char *format, void *locale, va_list arguments);
#define WAVR_PRINTF_STANDARD_SNPRINTF 2ull

static __inline int vfprintf(FILE *file, const char *format, va_list arguments) {
  return __stdio_common_vfprintf(0, file, format, NULL, arguments);
}
static __inline int fprintf(FILE *file, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vfprintf(file, format, arguments);
  va_end(arguments);
  return result;
}
static __inline int printf(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vfprintf(stdout, format, arguments);
  va_end(arguments);
  return result;
}
static __inline int vsnprintf(char *buffer, size_t size, const char *format, va_list arguments) {
  const int result = __stdio_common_vsprintf(WAVR_PRINTF_STANDARD_SNPRINTF, buffer, size, format, NULL, arguments);
  return result < 0 ? -1 : result;
}
static __inline int snprintf(char *buffer, size_t size, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return result;
}

#endif
