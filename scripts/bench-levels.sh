#!/usr/bin/env bash
# wavhost levels beside sox stats and wavhost plot on one hour of stereo 44.1 kHz 16-bit
# sound (635 MB, made by wavtone), in one run: the release build of the `bench` preset,
# the file read once so that all of them read it from the page cache, then RUNS rounds
# that each time levels, sox stats, plot (PNG) and cat (and levels --loudness with
# LOUDNESS=1: some 20 s a run, its true peak oversampling every sample) one after the
# other, so that a busy moment of the machine falls on all alike. Prints each one's
# median and fastest time and fails unless levels takes at most 1/5 of sox stats' time
# and at most 3 times plot's.
# RUNS (default 5) chooses the rounds; BENCH_BUILD_DIR the build folder (default
# build/bench); LEVELS_FILE another WAV file to measure instead of the hour of tone.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in sox cmake; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps.sh)"; exit 1; }
done

build="${BENCH_BUILD_DIR:-build/bench}"
runs="${RUNS:-5}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target wavhost wavtone >/dev/null

work="$build/plot-bench"
mkdir -p "$work"
file="${LEVELS_FILE:-$work/hour.wav}"
if [ -z "${LEVELS_FILE:-}" ] && [ ! -s "$file" ]; then
  echo "making $file (one hour of stereo 44.1 kHz 16-bit tone)"
  "$build/bin/wavtone" "$file" --seconds 3600 --rate 44100 --channels 2 --bits 16 >/dev/null
fi
cat "$file" >/dev/null  # into the page cache

# Microseconds that a command takes; its output goes nowhere.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

names=(levels sox plot read)
if [ "${LOUDNESS:-0}" = 1 ]; then names+=(loudness); fi
declare -A labels=([levels]="wavhost levels" [loudness]="wavhost levels --loudness" [sox]="sox stats"
                   [plot]="wavhost plot, PNG" [read]="cat FILE > /dev/null")
run() {
  case "$1" in
    levels) "$build/bin/wavhost" levels "$file" ;;
    loudness) "$build/bin/wavhost" levels --loudness "$file" ;;
    sox) sox "$file" -n stats ;;
    plot) "$build/bin/wavhost" plot "$file" -o "$work/levels-bench.png" ;;
    read) cat "$file" ;;
  esac
}

declare -A times
for ((round = 0; round < runs; ++round)); do
  for name in "${names[@]}"; do
    times[$name]+="$(elapsed run "$name") "
  done
done

summary() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ t[NR] = $1 } END {
    m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%.3f %.3f", m / 1e6, t[1] / 1e6 }'
}

echo "Load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(basename "$file"): $(stat -c %s "$file") bytes, $runs rounds"
printf '%-28s %10s %10s\n' "command" "median s" "fastest s"
declare -A medians
for name in "${names[@]}"; do
  read -r median fastest <<<"$(summary "${times[$name]}")"
  printf '%-28s %10s %10s\n' "${labels[$name]}" "$median" "$fastest"
  medians[$name]=$median
done
speedup=$(awk -v a="${medians[sox]}" -v b="${medians[levels]}" 'BEGIN { printf "%.2f", a / b }')
against=$(awk -v a="${medians[levels]}" -v b="${medians[plot]}" 'BEGIN { printf "%.2f", a / b }')
echo "sox stats / wavhost levels: $speedup (at least 5 wanted)"
echo "wavhost levels / wavhost plot: $against (at most 3 wanted)"
awk -v s="$speedup" -v p="$against" 'BEGIN { exit !(s >= 5 && p <= 3) }' || { echo "too slow"; exit 1; }
