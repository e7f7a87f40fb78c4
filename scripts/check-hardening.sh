#!/usr/bin/env bash
# Reads the headers of every binary a build made (the module, the tools, the example
# host, the tests) and fails when a hardening property is missing.
#   ELF (Linux): full RELRO (GNU_RELRO and immediate binding), PIE executables, the
#     stack protector, fortified calls (not in the sanitizer builds, which are built
#     without them). CET is reported, not required: what the loader enables is what
#     the GNU property note marks (IBT, SHSTK), and a link marks it only when every
#     input object does; Debian's C start files (crti.o, crtn.o, Scrt1.o) carry no
#     mark, so the binaries hold -fcf-protection's landing pads but are not marked,
#     and neither indirect-branch tracking nor the shadow stack is enabled for them.
#   PE (Windows): DYNAMIC_BASE and NX_COMPAT in DllCharacteristics, with NO_SEH on
#     PE32 and HIGH_ENTROPY_VA on PE32+ (64-bit), and no DLL imported beyond the
#     system's own; the programs carry the stack protector (MinGW's __stack_chk_fail,
#     or __security_check_cookie in a program linked by lld-link, which keeps a symbol
#     table for this check), the module does not (MinGW's protector seeds its guard
#     through ADVAPI32, a DLL the module does not otherwise load), and imports exactly
#     KERNEL32 and msvcrt.
# Usage: scripts/check-hardening.sh BUILD_DIR...
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 BUILD_DIR..." >&2
  exit 2
fi

# DLLs that any image may import: Windows' own and its C runtimes (vcruntime140, the
# vendor's, holds the structured-exception handler a __try/__except names).
system_dlls='^(kernel32|msvcrt|ucrtbase|vcruntime140|user32|advapi32|shell32|ntdll|ws2_32|version|api-ms-win-.*)\.dll$'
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
  local features
  features=$(readelf -nW "$file" | sed -n 's/.*x86 feature: //p')
  elf_count=$((elf_count + 1))
  [[ ",$features," != *"IBT"* ]] || ibt_count=$((ibt_count + 1))
  [[ ",$features," != *"SHSTK"* ]] || shstk_count=$((shstk_count + 1))
}

# What the loader enables for CET, from the marks counted by check_elf (BUILD CACHE).
report_cet() {
  [ "$elf_count" -gt 0 ] || return 0
  local cf=no
  grep -q 'WAVREAD_HAVE_CF_PROTECTION:INTERNAL=1' "$2" && cf=yes
  echo "hardening: CET in $1: compiled with -fcf-protection: $cf;" \
       "marked for indirect-branch tracking (IBT): $ibt_count of $elf_count ELF binaries," \
       "for the shadow stack (SHSTK): $shstk_count of $elf_count"
  if [ "$ibt_count" -lt "$elf_count" ] || [ "$shstk_count" -lt "$elf_count" ]; then
    echo "hardening: CET is not enabled for the unmarked binaries (a process gets it only when the" \
         "program and every library it loads are marked)"
  fi
}

check_pe() {
  local file=$1 about
  about=$(objdump -p "$file")
  local flags=(DYNAMIC_BASE NX_COMPAT NO_SEH)
  if grep -Eq '^Magic[[:space:]]+020b' <<<"$about"; then  # PE32+, 64-bit
    flags=(DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA)
  elif ! grep -Eq '^Magic[[:space:]]+010b' <<<"$about"; then
    missing "$file" "neither PE32 nor PE32+"
  fi
  for flag in "${flags[@]}"; do
    grep -Eq "^[[:space:]]+$flag\$" <<<"$about" || missing "$file" "DllCharacteristics lacks $flag"
  done
  if [ "$(basename "$file")" != WAVRead.dll ]; then
    objdump -t "$file" 2>/dev/null | awk '/__stack_chk_fail|__security_check_cookie/ { found = 1 } END { exit !found }' ||
      missing "$file" "no stack protector (-fstack-protector-strong)"
  fi
  local dll
  if [ "$(basename "$file")" = WAVRead.dll ]; then
    local imports
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$about" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
    [ "$imports" = "kernel32.dll msvcrt.dll " ] || missing "$file" "the module imports $imports(only KERNEL32 and msvcrt)"
  fi
  while read -r dll; do
    # The host that links the module implicitly imports it, and nothing else of ours.
    [[ "$(basename "$file")" == *_linked.exe && "$dll" == WAVRead.dll ]] && continue
    grep -Eiq "$system_dlls" <<<"$dll" || missing "$file" "imports $dll"
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$about")
}

for build in "$@"; do
  cache="$build/CMakeCache.txt"
  if [ ! -f "$cache" ] || [ ! -d "$build/bin" ]; then
    echo "hardening: $build is not a configured and built tree" >&2
    exit 2
  fi
  elf_count=0 ibt_count=0 shstk_count=0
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
  report_cet "$build" "$cache"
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
