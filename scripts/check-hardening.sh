#!/usr/bin/env bash
# Reads the headers of every binary a build made (the module, the tools, the example
# host, the tests) and fails when a hardening property is missing.
#   ELF (Linux): full RELRO (GNU_RELRO and immediate binding), PIE executables, the
#     stack protector, fortified calls (not in the sanitizer builds, which are built
#     without them), and CET's landing pads when the compiler offered -fcf-protection.
#   PE (Windows): DYNAMIC_BASE, NX_COMPAT and NO_SEH in DllCharacteristics, and no
#     DLL imported beyond the system's own; the programs carry the stack protector,
#     the module does not (MinGW's protector seeds its guard through ADVAPI32, a DLL
#     the module does not otherwise load), and imports exactly KERNEL32 and msvcrt.
# Usage: scripts/check-hardening.sh BUILD_DIR...
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 BUILD_DIR..." >&2
  exit 2
fi

# DLLs that any image may import: Windows' own and its C runtime.
system_dlls='^(kernel32|msvcrt|user32|advapi32|shell32|ntdll|ws2_32|version|api-ms-win-.*)\.dll$'
# Functions that _FORTIFY_SOURCE replaces by their checked forms where it knows the
# object's size. memcpy, memmove and memset are left out: with sizes known only at
# run time they stay plain in any fortified build (the module imports only memmove).
fortifiable='^(strcpy|strncpy|strcat|strncat|sprintf|snprintf|vsprintf|vsnprintf|fprintf|printf|vfprintf|read|pread|pread64|fread|fgets|realpath|readlink|getcwd|wmemcpy|mbstowcs|wcstombs)$'

failures=0
checked=0
missing() {
  echo "hardening: $1: $2" >&2
  failures=$((failures + 1))
}

check_elf() {
  local file=$1 cache=$2
  local header dynamic program symbols
  header=$(readelf -hW "$file")
  dynamic=$(readelf -dW "$file")
  program=$(readelf -lW "$file")
  symbols=$(readelf --dyn-syms -W "$file")
  grep -q 'GNU_RELRO' <<<"$program" || missing "$file" "no RELRO segment (-Wl,-z,relro)"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || missing "$file" "no immediate binding (-Wl,-z,now)"
  if [[ "$file" != *.so ]]; then
    grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || missing "$file" "not a position-independent executable (PIE)"
  fi
  grep -q '__stack_chk_fail' <<<"$symbols" || missing "$file" "no stack protector (-fstack-protector-strong)"
  if ! grep -Eq 'WAVREAD_SANITIZE(_THREAD)?:BOOL=ON' "$cache"; then
    local imported
    imported=$(awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' <<<"$symbols")
    if grep -Eq "$fortifiable" <<<"$imported" && ! grep -Eq '^__.*_chk$' <<<"$imported"; then
      missing "$file" "no fortified calls (-D_FORTIFY_SOURCE=2 with optimisation)"
    fi
  fi
  if grep -q 'WAVREAD_HAVE_CF_PROTECTION:INTERNAL=1' "$cache"; then
    # Read to the end (no early exit that would break the pipe).
    objdump -d --no-show-raw-insn "$file" | awk '/\tendbr/ { found = 1 } END { exit !found }' ||
      missing "$file" "no CET landing pads (-fcf-protection)"
  fi
}

check_pe() {
  local file=$1 about
  about=$(objdump -p "$file")
  for flag in DYNAMIC_BASE NX_COMPAT NO_SEH; do
    grep -Eq "^[[:space:]]+$flag\$" <<<"$about" || missing "$file" "DllCharacteristics lacks $flag"
  done
  if [ "$(basename "$file")" != WAVRead.dll ]; then
    objdump -t "$file" 2>/dev/null | awk '/__stack_chk_fail/ { found = 1 } END { exit !found }' ||
      missing "$file" "no stack protector (-fstack-protector-strong)"
  fi
  local dll
  if [ "$(basename "$file")" = WAVRead.dll ]; then
    local imports
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$about" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
    [ "$imports" = "kernel32.dll msvcrt.dll " ] || missing "$file" "the module imports $imports(only KERNEL32 and msvcrt)"
  fi
  while read -r dll; do
    grep -Eiq "$system_dlls" <<<"$dll" || missing "$file" "imports $dll"
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$about")
}

for build in "$@"; do
  cache="$build/CMakeCache.txt"
  if [ ! -f "$cache" ] || [ ! -d "$build/bin" ]; then
    echo "hardening: $build is not a configured and built tree" >&2
    exit 2
  fi
  for file in "$build"/bin/*; do
    [ -f "$file" ] || continue
    magic=$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')
    case "$magic" in
      7f454c46) check_elf "$file" "$cache" ;;
      4d5a*) check_pe "$file" ;;
      *) continue ;;
    esac
    checked=$((checked + 1))
  done
done
if [ "$checked" -eq 0 ]; then
  echo "hardening: no binaries found in $*" >&2
  exit 1
fi
if [ "$failures" -ne 0 ]; then
  echo "hardening: $failures missing in $checked binaries" >&2
  exit 1
fi
echo "hardening: $checked binaries in $* carry every flag"
