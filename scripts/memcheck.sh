#!/usr/bin/env bash
# Runs every test executable of the native 64-bit build under valgrind memcheck. Any
# memory error, and any block definitely or indirectly lost, fails the run.
# Usage: scripts/memcheck.sh [build directory, default build/linux64]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/linux64}

command -v valgrind >/dev/null || scripts/install-deps.sh
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  cmake --preset linux64 -B "$build" >/dev/null
fi
cmake --build "$build" >/dev/null

logs="$build/memcheck"
rm -rf "$logs"
mkdir -p "$logs"

# The test executables are the ctest entries whose name is a program in bin/; the
# entries that run a script (the export check) have no program of their own.
mapfile -t names < <(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: *//p')
ran=0
failed=()
for name in "${names[@]}"; do
  program="$build/bin/$name"
  [ -x "$program" ] || continue
  ran=$((ran + 1))
  log="$logs/$name.log"
  # Tests find the module beside themselves, so they run from anywhere.
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
       --track-origins=yes --log-file="$log.valgrind" "$program" >"$log" 2>&1; then
    echo "memcheck clean: $name ($(grep -m1 -o 'ERROR SUMMARY: [0-9]* errors' "$log.valgrind"))"
  else
    failed+=("$name")
    echo "memcheck FAILED: $name (see $log and $log.valgrind)"
    grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|Syscall|Source and|Argument|[0-9,]+ bytes in|ERROR SUMMARY|  (at|by) )' \
      "$log.valgrind" | head -40 || true
    tail -5 "$log"
  fi
done

if [ "$ran" -eq 0 ]; then
  echo "memcheck: no test executable found in $build/bin" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "memcheck: ${#failed[@]} of $ran test programs failed: ${failed[*]}" >&2
  exit 1
fi
echo "memcheck: all $ran test programs clean (no errors, no definite or indirect leaks)"
