#!/usr/bin/env bash
# Compiles the kit's headers as the compilers of host developers see them, syntax only:
#   - the C header (wavread/wavread.h) alone as C99, C11 and C17 and as C++98, C++11 and
#     C++17, with gcc and clang, for 64-bit and 32-bit, and with MinGW's gcc for 32- and
#     64-bit Windows, with every warning an error;
#   - every header of the binary interface (the C header and the C++ headers of host/)
#     in MSVC mode with clang, for i686-pc-windows-msvc (without __i386__, as Microsoft's
#     compiler and clang-cl define only _M_IX86) and x86_64-pc-windows-msvc: the layouts'
#     static assertions must hold, and on 32-bit every operation, export and callback
#     type must be __stdcall (tests/headers/msvc_check.cpp);
#   - then once more in MSVC mode on a scratch copy of the C header whose _M_IX86 branch
#     is removed, which must fail: a check that cannot fail would prove nothing.
# The stand-in host's headers (standin/) are left out of the MSVC mode: the stand-in
# library ships as a GCC/MinGW archive, which an MSVC host cannot link anyway.
#
#   scripts/check-headers.sh [HOST_DIR]     (default: host/ of this tree)
set -euo pipefail
cd "$(dirname "$0")/.."

host=$(realpath "${1:-host}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=tests/headers
flags=(-Wall -Wextra -pedantic -Werror -fsyntax-only)

echo "=== the C header alone, with gcc and clang"
for cc in gcc clang; do
  for width in -m64 -m32; do
    for std in c99 c11 c17; do
      "$cc" "$width" -std=$std "${flags[@]}" -I"$host" -x c $checks/c_header_only.c
    done
  done
done
for cxx in g++ clang++; do
  for width in -m64 -m32; do
    for std in c++98 c++11 c++17; do
      "$cxx" "$width" -std=$std "${flags[@]}" -I"$host" -x c++ $checks/c_header_only.c
    done
  done
done
echo "C99, C11, C17, C++98, C++11, C++17; gcc and clang; 64- and 32-bit: clean"
# The Windows targets' own compilers, which build the module: its layouts for 32- and
# 64-bit Windows (408 and 432 bytes) and stdcall on 32-bit.
for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
  for std in c99 c11 c17; do
    "$triplet-gcc-posix" -std=$std "${flags[@]}" -I"$host" -x c $checks/c_header_only.c
  done
  for std in c++98 c++11 c++17; do
    "$triplet-g++-posix" -std=$std "${flags[@]}" -I"$host" -x c++ $checks/c_header_only.c
  done
done
echo "the same with MinGW for 32- and 64-bit Windows: clean"
# The exports' prototypes for a host that links the module (WAVR_IMPORT_PROTOTYPES):
# alone, and after windows.h, whose combaseapi.h declares DllCanUnloadNow and
# DllGetClassObject with HRESULT, which a second declaration would contradict.
printf '#include <windows.h>\n#include <wavread/wavread.h>\n' >"$work/after_windows.c"
for cc in gcc clang; do
  "$cc" -std=c11 "${flags[@]}" -DWAVR_IMPORT_PROTOTYPES -I"$host" -x c $checks/c_header_only.c
done
for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
  for source in $checks/c_header_only.c "$work/after_windows.c"; do
    "$triplet-gcc-posix" -std=c11 "${flags[@]}" -DWAVR_IMPORT_PROTOTYPES -I"$host" -x c "$source"
    "$triplet-g++-posix" -std=c++17 "${flags[@]}" -DWAVR_IMPORT_PROTOTYPES -I"$host" -x c++ "$source"
  done
done
echo "the exports' prototypes, alone and after windows.h (combaseapi.h): clean"

# In MSVC mode clang has no C++ library of its own on this machine: MinGW's libstdc++
# headers stand in for Microsoft's, only so that <cstdint>, <bit> and <cstring> parse.
mingw_cxx=$(ls -d /usr/lib/gcc/i686-w64-mingw32/*-posix/include/c++ | head -1)
msvc_mode() {  # msvc_mode TARGET HOST_DIR [extra flags]: compiles the checks as MSVC would
  local target=$1 dir=$2
  shift 2
  python3 $checks/make_convention_checks.py <(clang -E -P -I"$dir" -x c $checks/c_header_only.c) \
    "$dir" "$work/convention_checks.inc" >/dev/null
  clang --target="$target" -U__i386__ -U__i386 -Ui386 -ffreestanding -std=c11 "${flags[@]}" \
    -I"$dir" -x c $checks/c_header_only.c "$@" &&
  clang --target="$target" -U__i386__ -U__i386 -Ui386 -ffreestanding -std=c99 "${flags[@]}" \
    -I"$dir" -x c $checks/c_header_only.c "$@" &&
  clang++ --target="$target" -U__i386__ -U__i386 -Ui386 -std=c++20 -Wall -Wextra -Werror -Wno-#warnings \
    -fsyntax-only -I"$work" -I"$dir/.." -I"$dir" -isystem "$mingw_cxx" -isystem "$mingw_cxx/i686-w64-mingw32" \
    -isystem /usr/i686-w64-mingw32/include $checks/msvc_check.cpp "$@"
}

echo "=== every header of the binary interface in MSVC mode"
msvc_mode i686-pc-windows-msvc "$host" -DWAVR_EXPECT_MSVC_X86
echo "i686-pc-windows-msvc: layouts hold, every operation, export and callback is __stdcall" \
     "($(python3 $checks/make_convention_checks.py <(clang -E -P -I"$host" -x c $checks/c_header_only.c) "$host" /dev/null))"
msvc_mode x86_64-pc-windows-msvc "$host"
echo "x86_64-pc-windows-msvc: layouts hold"

echo "=== the same check on a copy of the C header without its _M_IX86 branch"
mkdir -p "$work/broken"
cp -r "$host" "$work/broken/host"
broken=$work/broken/host
sed -i 's/#if defined(_M_IX86) || (defined(_WIN32) \&\& defined(__i386__))/#if defined(_WIN32) \&\& defined(__i386__)/' \
  "$broken/wavread/wavread.h"
if cmp -s "$host/wavread/wavread.h" "$broken/wavread/wavread.h"; then
  echo "check-headers: the calling-convention test line of wavread/wavread.h was not found" >&2
  exit 1
fi
if msvc_mode i686-pc-windows-msvc "$broken" -DWAVR_EXPECT_MSVC_X86 >"$work/broken.log" 2>&1; then
  echo "check-headers: the MSVC-mode check passed without the _M_IX86 branch: it proves nothing" >&2
  exit 1
fi
if ! grep -q "is stdcall" "$work/broken.log"; then
  echo "check-headers: without the _M_IX86 branch the check failed for another reason:" >&2
  head -20 "$work/broken.log" >&2
  exit 1
fi
echo "without the _M_IX86 branch the check fails, as it must: $(grep -m1 -o "static_assert failed.*" "$work/broken.log")"
echo "check-headers: all clean"
