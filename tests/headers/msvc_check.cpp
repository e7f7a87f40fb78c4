// Compiled by scripts/check-headers.sh, syntax only, as Microsoft's compiler (or
// clang-cl) would see it: clang in MSVC mode without __i386__, for 32- and 64-bit
// Windows. Every header of the kit's binary interface must compile there, its layouts
// must hold (their static assertions, and the tie of host/ to the C header), and on
// 32-bit every operation, export and callback must be stdcall, as the module built by
// MinGW expects to be called.
#include <type_traits>

#include "host/host_services.h"  // every C++ header of host/, and their tie to the C header
#include "wavread/wavread.h"

#if defined(WAVR_EXPECT_MSVC_X86) && (!defined(_M_IX86) || defined(__i386__) || !defined(_MSC_VER))
#error "not compiled as 32-bit Microsoft's compiler sees a file"
#endif

#if defined(_M_IX86)
template <class T>
struct IsStdcall : std::false_type {};
template <class R, class... A>
struct IsStdcall<R(__stdcall*)(A...)> : std::true_type {};
template <class R, class C, class... A>
struct IsStdcall<R (__stdcall C::*)(A...)> : std::true_type {};
#define WAVR_EXPECT_STDCALL(...) static_assert(IsStdcall<__VA_ARGS__>::value, #__VA_ARGS__ " is stdcall")
#else
// 64-bit Windows has one convention; the layouts below are what is checked there.
#define WAVR_EXPECT_STDCALL(...) static_assert(true, "")
#endif

// One line per slot, export and C++ operation (tests/headers/make_convention_checks.py).
#include "convention_checks.inc"

static_assert(sizeof(void*) == 4 ? sizeof(wavr_ReaderInstance) == 408 && offsetof(wavr_ReaderInstance, modeFlags) == 388
                                 : sizeof(wavr_ReaderInstance) == 432 && offsetof(wavr_ReaderInstance, modeFlags) == 412,
              "the instance of this width");
static_assert(sizeof(wavread::ReaderInstance) == sizeof(wavr_ReaderInstance), "host/ agrees");
static_assert(sizeof(wavr_IWavReaderTable) == 18 * sizeof(void*), "IWavReader has 18 slots");
