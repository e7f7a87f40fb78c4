/* What a console program built with Microsoft's ABI runs before and after main, over
 * the Universal C Runtime: the console's arguments, the stack protector's cookie, and
 * exit (which flushes the streams). In place of the compiler vendor's own start-up
 * library, which is not free to use here. */
#include <stdint.h>

/* Every file of these hosts is compiled as Microsoft's compiler sees it, for 32-bit or
 * 64-bit Windows. */
#if !defined(_MSC_VER) || defined(__MINGW32__) || !(defined(_M_IX86) || defined(_M_X64)) || \
    defined(__i386__) || defined(__x86_64__)
#error "not compiled as Microsoft's compiler compiles a file"
#endif

/* The cookie's default value, which the vendor's start-up code replaces at once, and
 * the check's calling convention: __fastcall on 32-bit Windows, the one convention on
 * 64-bit. */
#if defined(_M_X64)
#define WAVR_DEFAULT_COOKIE 0x00002B992DDFA232ull
#define WAVR_COOKIE_CHECK_CALL
#else
#define WAVR_DEFAULT_COOKIE 0xBB40E64Eu
#define WAVR_COOKIE_CHECK_CALL __fastcall
#endif

#define WAVR_CRT __declspec(dllimport)
#define WAVR_SYSTEM __declspec(dllimport) __stdcall

WAVR_CRT void __cdecl _set_app_type(int type);
WAVR_CRT int __cdecl _configure_narrow_argv(int mode);
WAVR_CRT int __cdecl _initialize_narrow_environment(void);
WAVR_CRT int *__cdecl __p___argc(void);
WAVR_CRT char ***__cdecl __p___argv(void);
WAVR_CRT __declspec(noreturn) void __cdecl exit(int status);

typedef union { struct { uint32_t low; int32_t high; } parts; int64_t whole; } WavrLargeInteger;
WAVR_SYSTEM int QueryPerformanceCounter(WavrLargeInteger *count);
WAVR_SYSTEM uint32_t GetCurrentProcessId(void);
WAVR_SYSTEM uint32_t GetCurrentThreadId(void);
WAVR_SYSTEM uint32_t GetTickCount(void);
WAVR_SYSTEM void *GetCurrentProcess(void);
WAVR_SYSTEM int TerminateProcess(void *process, uint32_t code);

int main(int argc, char **argv);

/* The stack protector's guard: -fstack-protector-strong in MSVC mode compares each
 * protected frame's copy with __security_cookie on return and calls
 * __security_check_cookie, which ends the process at once on a mismatch (with the
 * status Windows gives an overrun stack buffer). */
uintptr_t __security_cookie = (uintptr_t)WAVR_DEFAULT_COOKIE;
__attribute__((no_stack_protector)) void WAVR_COOKIE_CHECK_CALL __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) TerminateProcess(GetCurrentProcess(), 0xC0000409u);
}

/* A program that uses floating point references this symbol (the runtime's sign that
 * printf must format floating point); the Universal C Runtime always does. */
int _fltused = 0;

enum { kConsoleApp = 1, kUnexpandedArguments = 1 };

__attribute__((no_stack_protector)) void __cdecl mainCRTStartup(void) {
  /* The same sources as the vendor's start-up code mixes, and a value that differs
   * from the default, since a cookie equal to it is no secret. */
  WavrLargeInteger counter;
  QueryPerformanceCounter(&counter);
  uintptr_t cookie = (uintptr_t)counter.parts.low ^ (uintptr_t)counter.parts.high ^ GetCurrentProcessId() ^
                     GetCurrentThreadId() ^ GetTickCount() ^ (uintptr_t)&counter;
  if (cookie == (uintptr_t)WAVR_DEFAULT_COOKIE) cookie ^= 1u;
  __security_cookie = cookie;

  _set_app_type(kConsoleApp);
  if (_configure_narrow_argv(kUnexpandedArguments) != 0 || _initialize_narrow_environment() != 0) exit(255);
  exit(main(*__p___argc(), *__p___argv()));
}
