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

# The machine's own /dev nodes that a run under Wine could replace (its server opens
# and renames in the real file system unless it was started inside a test's private
# mount namespace): what each is now (a link and its target, a device and its
# numbers), compared after the run.
dev_nodes() {
  local node
  for node in /dev/stdout /dev/stderr /dev/stdin /dev/fd /dev/null; do
    if [ -L "$node" ]; then
      echo "$node link to $(readlink "$node")"
    else
      echo "$node $(stat -c '%F %t:%T' "$node" 2>&1)"
    fi
  done
}
dev_before=$(dev_nodes)
case "$dev_before" in
  *"/dev/null character special file 1:3"*) ;;
  *) echo "test-all: /dev/null is not the null device before the run:" >&2; echo "$dev_before" >&2; exit 1 ;;
esac
check_dev_nodes() {
  local now
  now=$(dev_nodes)
  if [ "$now" != "$dev_before" ]; then
    echo "test-all: THE MACHINE'S OWN /dev NODES CHANGED DURING THE RUN" >&2
    echo "before:" >&2; echo "$dev_before" >&2
    echo "after:" >&2; echo "$now" >&2
    return 1
  fi
}

echo "=== headers: the C header in every C and C++ mode, every interface header as MSVC sees it"
scripts/check-headers.sh

echo "=== fuzz: started in the background (FUZZ_SECONDS, 150 by default; log in build/fuzz-stage.log)"
mkdir -p build
fuzz_log=build/fuzz-stage.log
set -m  # its own process group, so that a failure elsewhere stops the whole run
scripts/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz_pid=$!
set +m
trap 'kill -- -"$fuzz_pid" 2>/dev/null || true; check_dev_nodes || true' EXIT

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
trap 'check_dev_nodes || true' EXIT
cat "$fuzz_log"
if [ "$fuzz_status" -ne 0 ]; then
  echo "test-all: the fuzzing run failed (exit $fuzz_status)" >&2
  exit 1
fi

echo "=== diagrams: every mermaid block in docs/ renders (the kit carries them beside the guide)"
scripts/render-diagrams.sh

echo "=== packages: release builds, ZIP, TGZ and two .debs, lintian, a fresh root, the module built twice and compared"
scripts/package.sh

echo "=== /dev: the machine's /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd and /dev/null are as they were"
check_dev_nodes
echo "$dev_before"

echo "=== all targets passed: ${presets[*]}; headers clean in every mode; memcheck and fuzzing clean; packages made, module reproducible; diagrams render"
