#!/usr/bin/env bash
# Builds and runs every test on every target: native 64-bit Linux (plain, with
# AddressSanitizer and UndefinedBehaviorSanitizer, and with ThreadSanitizer), 32-bit
# Linux, 32-bit Windows under Wine (and the example host built with MSVC's ABI against
# its module) and 64-bit Windows under 64-bit Wine (the native builds' GoogleTest
# programs also once whole, as a developer runs them), after the kit's headers have
# compiled in every language mode and as Microsoft's compiler sees them; then the
# native tests under valgrind, the release packages with the check that the module
# builds reproducibly, and the documents' diagrams. A bounded fuzzing run goes on
# beside the builds from the start (it takes one core for a fixed time, while the
# Windows tests mostly wait on Wine); its log is shown when it ends.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "=== headers: the C header in every C and C++ mode, every interface header as MSVC sees it"
scripts/check-headers.sh

echo "=== fuzz: started in the background (FUZZ_SECONDS, 150 by default; log in build/fuzz-stage.log)"
mkdir -p build
fuzz_log=build/fuzz-stage.log
set -m  # its own process group, so that a failure elsewhere stops the whole run
scripts/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz_pid=$!
set +m
trap 'kill -- -"$fuzz_pid" 2>/dev/null || true' EXIT

# win32-msvc and win64-msvc build only the MSVC-ABI hosts, against the module of win32
# and win64: each after its own.
presets=(linux64 linux64-asan linux64-tsan linux32 win32 win32-msvc win64 win64-msvc)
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
  # ctest runs the discovered programs one case a process; run natively, each
  # GoogleTest program also runs once whole, as a developer runs it by hand, so that
  # a case that leaves the process changed for the next fails here.
  case "$preset" in
    linux64|linux64-asan|linux64-tsan|linux32) "${launcher[@]}" scripts/run-gtest-whole.py "build/${preset}" ;;
  esac
done
echo "=== memcheck: the native test programs under valgrind"
scripts/memcheck.sh build/linux64

echo "=== fuzz: the libFuzzer target for a bounded time (FUZZ_SECONDS, 150 by default)"
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
trap - EXIT
cat "$fuzz_log"
if [ "$fuzz_status" -ne 0 ]; then
  echo "test-all: the fuzzing run failed (exit $fuzz_status)" >&2
  exit 1
fi

echo "=== diagrams: every mermaid block in docs/ renders (the kit carries them beside the guide)"
scripts/render-diagrams.sh

echo "=== packages: release builds, ZIP, TGZ and two .debs, lintian, a fresh root, the module built twice and compared"
scripts/package.sh

echo "=== all targets passed: ${presets[*]}; headers clean in every mode; memcheck and fuzzing clean; packages made, module reproducible; diagrams render"
