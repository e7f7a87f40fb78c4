/* The part of <windows.h> that the hosts built with Microsoft's ABI use: loading a
 * library and finding its exports (KERNEL32, __stdcall, as the system declares them). */
#ifndef WAVR_MSVC_RUNTIME_WINDOWS_H
#define WAVR_MSVC_RUNTIME_WINDOWS_H

typedef unsigned long DWORD;
typedef int BOOL;
typedef struct HINSTANCE__ *HMODULE;
typedef int(__stdcall *FARPROC)(void);

__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char *name);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char *name);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) DWORD __stdcall GetModuleFileNameA(HMODULE module, char *path, DWORD size);

#endif
