#!/usr/bin/env bash
# `wavhost info` over 10,000 small WAV files in one call, with 1, 2, 4, 8 and all
# logical CPUs' worth of workers (--jobs), beside soxi (sox) and sndfile-info
# (libsndfile), each also given all the files in one call. Prints a table of the
# medians of five runs (wall clock, output to /dev/null) and the verdict on the target:
# with --jobs N at least N/2 times faster than with one worker. Then, paired (in
# turn, so that the machine's load weighs on both alike): --jobs 4 against --jobs 1
# on four pinned CPUs (taskset, INFO_CPUS, default 0-3; target at least 2.5), and
# `info -r` over INFO_TREE_FILES files (default 100,000, in folders of 1,000) against
# `find -exec soxi {} +` (target at least 1.5 times its speed). Run by scripts/bench.sh.
# Usage: scripts/info-comparison.sh WAVHOST [folder for the files]
set -euo pipefail

wavhost=$(realpath "$1")
folder=${2:-$(mktemp -d)}
count=10000
runs=5
cores=$(nproc)

mkdir -p "$folder"
folder=$(realpath "$folder")
trap 'rm -rf "$folder"' EXIT
"$(dirname "$0")/make-info-files.py" "$folder" "$count"
cd "$folder"
files=(f*.wav)
cat -- "${files[@]}" >/dev/null  # in the page cache

# The median wall-clock time of `runs` runs of the command, in microseconds, with the
# output thrown away; a first run, whose output is kept, must succeed and print
# something for every file, or the comparison stops.
median_us() {
  local times=() start end
  if ! "$@" "${files[@]}" >"$folder.out" 2>"$folder.err" || [ "$(grep -c wav "$folder.out")" -lt "$count" ]; then
    echo "info comparison: '$*' failed: $(head -c 300 "$folder.err")" >&2
    exit 1
  fi
  rm -f "$folder.out" "$folder.err"
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" "${files[@]}" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

row() {  # label, microseconds, speed-up or "-", target or "-"
  awk -v label="$1" -v us="$2" -v n="$count" -v up="$3" -v target="$4" \
    'BEGIN { printf "| %s | %.1f | %.1f | %s | %s |\n", label, us / 1000, us / n, up, target }'
}

jobs_list=(1 2 4 8)
jobs_list=($(for n in "${jobs_list[@]}"; do [ "$n" -lt "$cores" ] && echo "$n"; done) "$cores")

echo
echo "info over $count files of 4,044 bytes in one call, in the page cache; median of $runs runs."
echo "Load average before (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| reader | ms for $count files | us per file | speed-up over --jobs 1 | target: at least N/2 |"
echo "|---|---|---|---|---|"
soxi_us=$(median_us soxi)
row "soxi" "$soxi_us" - -
sndfile_us=$(median_us sndfile-info)
row "sndfile-info" "$sndfile_us" - -
verdicts=()
one_us=""
for n in "${jobs_list[@]}"; do
  us=$(median_us "$wavhost" info --jobs "$n")
  [ -z "$one_us" ] && one_us=$us
  up=$(awk -v a="$one_us" -v b="$us" 'BEGIN { printf "%.2f", a / b }')
  target=$(awk -v n="$n" 'BEGIN { printf "%.2f", n / 2 }')
  if [ "$n" -eq 1 ]; then
    row "wavhost info --jobs 1" "$us" "1.00" -
    continue
  fi
  met=$(awk -v up="$up" -v t="$target" 'BEGIN { print (up >= t ? "met:    " : "NOT MET:") }')
  row "wavhost info --jobs $n" "$us" "$up" "$target"
  verdicts+=("  $met info --jobs $n: $up times as fast as --jobs 1 (at least $target)")
done
echo
echo "Load average after (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v w="$one_us" -v s="$soxi_us" -v f="$sndfile_us" \
  'BEGIN { printf "wavhost info --jobs 1 per file: %.2f of soxi'"'"'s time, %.2f of sndfile-info'"'"'s\n", w / s, w / f }'
echo "Targets:"
printf '%s\n' "${verdicts[@]}"

# Paired medians of two commands run in turn: prints "first second" in microseconds.
paired_us() {  # runs, then the two commands as strings
  local n=$1 a=() b=() start end
  for _ in $(seq "$n"); do
    start=$(date +%s%N); eval "$2" >/dev/null 2>&1; end=$(date +%s%N); a+=($(((end - start) / 1000)))
    start=$(date +%s%N); eval "$3" >/dev/null 2>&1; end=$(date +%s%N); b+=($(((end - start) / 1000)))
  done
  echo "$(printf '%s\n' "${a[@]}" | sort -n | sed -n "$(((n + 1) / 2))p") $(printf '%s\n' "${b[@]}" | sort -n | sed -n "$(((n + 1) / 2))p")"
}

if command -v taskset >/dev/null && [ "$cores" -ge 4 ]; then
  cpus=${INFO_CPUS:-0-3}
  echo
  echo "Pinned to CPUs $cpus; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  read -r one four <<<"$(paired_us 9 "taskset -c $cpus '$wavhost' info --jobs 1 f*.wav" "taskset -c $cpus '$wavhost' info --jobs 4 f*.wav")"
  read -r xone xfour <<<"$(paired_us 5 "printf '%s\\n' f*.wav | taskset -c $cpus xargs -n 500 soxi" "printf '%s\\n' f*.wav | taskset -c $cpus xargs -n 500 -P4 soxi")"
  echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v a="$one" -v b="$four" -v c="$xone" -v d="$xfour" 'BEGIN {
    printf "info --jobs 1 %.1f ms, --jobs 4 %.1f ms: %.2f times (target: at least 2.50); xargs soxi -P1 %.1f ms, -P4 %.1f ms: %.2f times\n",
      a / 1000, b / 1000, a / b, c / 1000, d / 1000, c / d }'
fi

tree_files=${INFO_TREE_FILES:-100000}
if [ "$tree_files" -gt 0 ]; then
  tree=$folder.tree
  mkdir -p "$tree"
  for f in $(seq 0 $(((tree_files + 999) / 1000 - 1))); do
    mkdir -p "$tree/d$f"
    "$(dirname "$0")/make-info-files.py" "$tree/d$f" 1000
  done
  find "$tree" -type f -exec cat {} + >/dev/null
  echo
  echo "info -r over $tree_files files in folders of 1,000; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  read -r ours theirs <<<"$(paired_us 3 "'$wavhost' info -r --jobs 1 '$tree'" "find '$tree' -type f -exec soxi {} +")"
  echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v a="$ours" -v b="$theirs" 'BEGIN {
    printf "info -r %.0f ms, find -exec soxi {} + %.0f ms: %.2f times its speed (target: at least 1.50)\n", a / 1000, b / 1000, b / a }'
  rm -rf "$tree"
fi
