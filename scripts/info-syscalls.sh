#!/usr/bin/env bash
# The system calls `wavhost info` makes per file, beside soxi (sox), counted with
# strace over 3,000 small WAV files in one call (minus one call with one file, so
# that starting the process does not count), the user-space instructions per file
# counted the same way with callgrind (valgrind), and in the same run the time per
# file over the files at one worker and the time of a process that reads one file
# (medians of several runs, wall clock, output to /dev/null); the instructions per file
# of --json and --field beside. Prints one table and the verdict on the targets: at
# least 1.5 times soxi's speed over the files, at most 20,000 instructions per file
# (text, --field and JSON alike), one file no slower than soxi.
# Last figures (5 January 2027, load 64; see docs/performance.md's info
# section): 5 calls per file (stat, openat2, fstat, pread, close), 25,000
# instructions per file for text, 21,700 for --field, 35,000 for --json; 1.32 times
# soxi's speed over the files at one worker (not judged at that load).
# Usage: scripts/info-syscalls.sh WAVHOST [folder for the files]
# Environment: INFO_FILES (default 3000); INFO_DEPTH (default 0): the files lie that many
# folders deep and are named by that path; INFO_FOLDER_MODE (default 0755): the mode
# of the files' folder (0775 measures the look-first open of a folder others may
# write to). The times are paired: wavhost and soxi run in turn, so that the
# machine's load weighs on both alike.
set -euo pipefail

wavhost=$(realpath "$1")
folder=${2:-$(mktemp -d)}
count=${INFO_FILES:-3000}
depth=${INFO_DEPTH:-0}
mode=${INFO_FOLDER_MODE:-0755}
runs=5
single_runs=51
command -v strace >/dev/null || { echo "info-syscalls: strace is missing (scripts/install-deps.sh)" >&2; exit 1; }
command -v soxi >/dev/null || { echo "info-syscalls: soxi is missing (scripts/install-deps.sh)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "info-syscalls: valgrind is missing" >&2; exit 1; }

mkdir -p "$folder"
folder=$(realpath "$folder")
trap 'rm -rf "$folder"' EXIT
prefix=
for d in $(seq "$depth"); do prefix+=d$d/; done
mkdir -p "$folder/$prefix"
"$(dirname "$0")/make-info-files.py" "$folder/$prefix" "$count"
chmod "$mode" "$folder/$prefix"
cd "$folder"
files=("$prefix"f*.wav)
cat -- "${files[@]}" >/dev/null  # in the page cache

# strace's summary as "name count" lines.
calls() {  # output file, command...
  local out=$1
  shift
  strace -f -c -o "$out.raw" "$@" >/dev/null 2>&1 || true
  awk '$NF != "total" && $1 ~ /^[0-9.]+$/ && NF >= 5 { print $NF, $4 }' "$out.raw" >"$out"
}

# Per file: the calls over all files minus the calls over one file, divided by the
# files beyond the first.
per_file() {  # label, command...
  local label=$1
  shift
  calls "$folder/one.calls" "$@" "${files[0]}"
  calls "$folder/all.calls" "$@" "${files[@]}"
  awk -v n=$((count - 1)) -v label="$label" '
    FNR == NR { one[$1] = $2; next }
    { all[$1] = $2 }
    END {
      for (name in all) { d = (all[name] - one[name]) / n; if (d > 0.005) { per[name] = d; total += d } }
      for (name in one) if (!(name in all)) total -= one[name] / n
      open = per["openat"] + per["open"] + per["openat2"]; stat = per["newfstatat"] + per["fstat"] + per["statx"] + per["stat"] + per["lstat"]
      reads = per["read"] + per["pread64"]; seeks = per["lseek"]; closes = per["close"]
      maps = per["mmap"] + per["munmap"]
      other = total - open - stat - reads - seeks - closes - maps
      printf "%s|%.1f|%.1f|%.1f|%.1f|%.1f|%.1f|%.1f|%.1f\n", label, total, open, stat, reads, seeks, maps, closes, other
    }' "$folder/one.calls" "$folder/all.calls"
}

# User-space instructions per file: callgrind's total over all files minus its total
# over one, divided by the files beyond the first.
instructions() {  # command...
  local one all
  one=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "${files[0]}" 2>&1 >/dev/null |
        awk '/Collected :/ { print $NF }')
  all=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "${files[@]}" 2>&1 >/dev/null |
        awk '/Collected :/ { print $NF }')
  awk -v one="$one" -v all="$all" -v n=$((count - 1)) 'BEGIN { printf "%.0f", (all - one) / n }'
}

median() { sort -n | sed -n "$((($1 + 1) / 2))p"; }

# Microseconds per file over all the files at once, wavhost and soxi in turn; prints
# "wavhost soxi", the medians.
us_per_file_paired() {
  local wavhost_times=() soxi_times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$wavhost" info --jobs 1 "${files[@]}" >/dev/null 2>&1
    end=$(date +%s%N)
    wavhost_times+=($(((end - start) / 1000)))
    start=$(date +%s%N)
    soxi "${files[@]}" >/dev/null 2>&1
    end=$(date +%s%N)
    soxi_times+=($(((end - start) / 1000)))
  done
  printf '%s %s\n' "$(printf '%s\n' "${wavhost_times[@]}" | median "$runs")" \
    "$(printf '%s\n' "${soxi_times[@]}" | median "$runs")" | awk -v n="$count" '{ printf "%.1f %.1f", $1 / n, $2 / n }'
}

# Milliseconds for a process that reads one file: both readers in turn, so that the
# machine's load weighs on both alike; prints "wavhost soxi".
ms_one_file() {
  local wavhost_times=() soxi_times=() start end
  for _ in $(seq "$single_runs"); do
    start=$(date +%s%N)
    "$wavhost" info "${files[0]}" >/dev/null 2>&1
    end=$(date +%s%N)
    wavhost_times+=($(((end - start) / 1000)))
    start=$(date +%s%N)
    soxi "${files[0]}" >/dev/null 2>&1
    end=$(date +%s%N)
    soxi_times+=($(((end - start) / 1000)))
  done
  printf '%s %s\n' "$(printf '%s\n' "${wavhost_times[@]}" | median "$single_runs")" \
    "$(printf '%s\n' "${soxi_times[@]}" | median "$single_runs")" | awk '{ printf "%.2f %.2f", $1 / 1000, $2 / 1000 }'
}

echo
echo "info and soxi over $count files of 4,044 bytes in one call, in the page cache, $depth folders deep (folder mode $mode)."
echo "Load average before (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| reader | system calls per file | open | stat, fstat | read, pread | lseek | mmap, munmap | close | other | instructions per file | us per file, $count files | ms for one file |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
wavhost_calls=$(per_file "wavhost info --jobs 1" "$wavhost" info --jobs 1)
soxi_calls=$(per_file "soxi" soxi)
wavhost_instructions=$(instructions "$wavhost" info --jobs 1)
json_instructions=$(instructions "$wavhost" info --jobs 1 --json)
field_instructions=$(instructions "$wavhost" info --jobs 1 --field presentSeconds)
soxi_instructions=$(instructions soxi)
read -r wavhost_us soxi_us <<<"$(us_per_file_paired)"
read -r wavhost_ms soxi_ms <<<"$(ms_one_file)"
echo "| ${wavhost_calls//|/ | } | $wavhost_instructions | $wavhost_us | $wavhost_ms |"
echo "| ${soxi_calls//|/ | } | $soxi_instructions | $soxi_us | $soxi_ms |"
echo
echo "Instructions per file: text $wavhost_instructions, --field presentSeconds $field_instructions, --json $json_instructions."
echo
awk -v w="$wavhost_us" -v s="$soxi_us" -v wm="$wavhost_ms" -v sm="$soxi_ms" -v wi="$wavhost_instructions" 'BEGIN {
  printf "wavhost info at one worker: %.2f times soxi'"'"'s speed over the files (target: at least 1.50), ", s / w
  printf "%d instructions per file (target: at most 20,000); ", wi
  printf "one file: %.2f ms against soxi'"'"'s %.2f ms (target: no slower).\n", wm, sm }'
