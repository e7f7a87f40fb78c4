#!/usr/bin/env bash
# The benchmarks in one command: configures the release build of the `bench` preset,
# builds the module and wavread_bench, runs every benchmark (five repetitions each,
# in random order) and prints the table that sets the module beside the limit
# (pread, memcpy from a map) and beside libsndfile, and how the aggregate grows with
# the number of threads, with the verdict on each target; then `wavhost info` over
# 10,000 small files with 1 to all CPUs' worth of workers beside soxi and sndfile-info
# (scripts/info-comparison.sh), its system calls per file beside soxi's
# (scripts/info-syscalls.sh), and `wavhost plot` of an hour beside ffmpeg's
# showwavespic (scripts/bench-plot.sh). Arguments go to the benchmark, e.g.
# --benchmark_filter=pushed; BENCH_SKIP_INFO=1 leaves the info comparison out,
# BENCH_SKIP_PLOT=1 the plot comparison.
# BENCH_BUILD_DIR chooses the build folder (default build/bench); every run's
# measurements are also kept as JSON in that folder (bench-results.json).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libbenchmark-dev libsndfile1-dev sox sndfile-programs python3 valgrind strace time)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

build="${BENCH_BUILD_DIR:-build/bench}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target wavread_bench wavhost

echo "Load average before the benchmarks (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$build/bin/wavread_bench" --benchmark_color=false --benchmark_display_aggregates_only=true \
  --benchmark_out="$build/bench-results.json" --benchmark_out_format=json "$@" || status=$?
if [ "${BENCH_SKIP_INFO:-}" != 1 ]; then
  scripts/info-comparison.sh "$build/bin/wavhost" "$build/info-files" || status=1
  scripts/info-syscalls.sh "$build/bin/wavhost" "$build/info-files" || status=1
fi
if [ "${BENCH_SKIP_PLOT:-}" != 1 ]; then
  BENCH_BUILD_DIR="$build" scripts/bench-plot.sh || status=1
fi
exit "$status"
