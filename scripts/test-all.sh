#!/usr/bin/env bash
# Builds and runs every test on every target: native 64-bit Linux (plain, with
# AddressSanitizer and UndefinedBehaviorSanitizer, and with ThreadSanitizer), 32-bit
# Linux and 32-bit Windows under Wine, after the kit's headers have compiled in every
# language mode and as Microsoft's compiler sees them; then the native tests under
# valgrind, a bounded fuzzing run, the release packages with the check that the module builds
# reproducibly, and the documents' diagrams.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "=== headers: the C header in every C and C++ mode, every interface header as MSVC sees it"
scripts/check-headers.sh

presets=(linux64 linux64-asan linux64-tsan linux32 win32)
for preset in "${presets[@]}"; do
  echo "=== ${preset}"
  launcher=()
  # ThreadSanitizer's shadow memory does not fit beside the mappings of a kernel that
  # randomises addresses with more than 28 bits (it stops with "unexpected memory
  # mapping"); such a kernel runs the ThreadSanitizer build without randomisation,
  # which every program of the workflow inherits.
  if [ "$preset" = linux64-tsan ] && [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
    launcher=(setarch "$(uname -m)" -R)
  fi
  "${launcher[@]}" cmake --workflow --fresh --preset "${preset}"
  scripts/check-hardening.sh "build/${preset}"
done
echo "=== memcheck: the native test programs under valgrind"
scripts/memcheck.sh build/linux64

echo "=== fuzz: the libFuzzer target for a bounded time (FUZZ_SECONDS, 150 by default)"
scripts/fuzz.sh

echo "=== diagrams: every mermaid block in docs/ renders (the kit carries them beside the guide)"
scripts/render-diagrams.sh

echo "=== packages: release builds, ZIP, TGZ and two .debs, lintian, a fresh root, the module built twice and compared"
scripts/package.sh

echo "=== all targets passed: ${presets[*]}; headers clean in every mode; memcheck and fuzzing clean; packages made, module reproducible; diagrams render"
