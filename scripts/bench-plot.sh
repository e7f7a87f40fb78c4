#!/usr/bin/env bash
# wavhost plot beside ffmpeg's showwavespic on one hour of stereo 44.1 kHz 16-bit sound
# (635 MB, made by wavtone), in one run: the release build of the `bench` preset, the
# file read once so that both read it from the page cache, then RUNS rounds that each
# time `wavhost plot` to PNG, to SVG and ffmpeg's picture of the same size one after the
# other, so that a busy moment of the machine falls on all three alike. Prints each
# one's median and fastest time, the ratio of wavhost's PNG median to ffmpeg's, and
# fails when that ratio exceeds 1/5. Also the time of `cat FILE > /dev/null`, the
# cost of reading the bytes at all.
# RUNS (default 7) chooses the rounds; BENCH_BUILD_DIR the build folder (default
# build/bench); PLOT_FILE another WAV file to draw instead of the hour of tone.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libstb-dev ffmpeg)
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
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${BENCH_BUILD_DIR:-build/bench}"
runs="${RUNS:-7}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target wavhost wavtone >/dev/null

work="$build/plot-bench"
mkdir -p "$work"
file="${PLOT_FILE:-$work/hour.wav}"
if [ -z "${PLOT_FILE:-}" ] && [ ! -s "$file" ]; then
  echo "making $file (one hour of stereo 44.1 kHz 16-bit tone)"
  "$build/bin/wavtone" "$file" --seconds 3600 --rate 44100 --channels 2 --bits 16 >/dev/null
fi
cat "$file" >/dev/null  # into the page cache

# Seconds (with nanoseconds) that a command takes; its output goes nowhere.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))  # microseconds
}

# The same picture size for both: 1000 x 340, wavhost's default for two channels.
names=(png svg ffmpeg read)
declare -A labels=([png]="wavhost plot, PNG" [svg]="wavhost plot, SVG" [ffmpeg]="ffmpeg showwavespic, PNG"
                   [read]="cat FILE > /dev/null")
run() {
  case "$1" in
    png) "$build/bin/wavhost" plot "$file" -o "$work/wavhost.png" ;;
    svg) "$build/bin/wavhost" plot "$file" -o "$work/wavhost.svg" ;;
    ffmpeg) ffmpeg -v error -y -i "$file" -filter_complex "showwavespic=s=1000x340:split_channels=1" -frames:v 1 \
              "$work/ffmpeg.png" ;;
    read) cat "$file" ;;
  esac
}

declare -A times
for ((round = 0; round < runs; ++round)); do
  for name in "${names[@]}"; do
    times[$name]+="$(elapsed run "$name") "
  done
done

# The median and the fastest of a list of microseconds, in seconds.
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
ratio=$(awk -v a="${medians[png]}" -v b="${medians[ffmpeg]}" 'BEGIN { printf "%.3f", a / b }')
echo "wavhost plot (PNG) / ffmpeg showwavespic: $ratio (at most 0.200 wanted)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 0.2) }' || { echo "too slow"; exit 1; }
