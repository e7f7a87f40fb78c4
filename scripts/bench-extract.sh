#!/usr/bin/env bash
# `wavhost extract` of a large file beside `cp` of the same file: the time (median of
# several alternated runs, wall clock) and the peak memory (the largest resident set,
# from /usr/bin/time) of each, the file in the page cache, each output written anew
# into the same folder. Prints one table and the two figures the stand-in host's file
# stream is held to: extract's peak memory at most 64 MiB, its time at most 1.2 times
# cp's.
# Usage: scripts/bench-extract.sh WAVHOST [folder for the files]
# Environment: BENCH_EXTRACT_MIB (the file's sample data in MiB, default 512),
# BENCH_EXTRACT_RUNS (default 7), BENCH_EXTRACT_PIECE (extract's --piece, default its own).
set -euo pipefail

wavhost=$(realpath "$1")
folder=${2:-$(mktemp -d)}
mib=${BENCH_EXTRACT_MIB:-512}
runs=${BENCH_EXTRACT_RUNS:-7}
piece=()
[ -n "${BENCH_EXTRACT_PIECE:-}" ] && piece=(--piece "$BENCH_EXTRACT_PIECE")
[ -x /usr/bin/time ] || { echo "bench-extract: /usr/bin/time is missing (package time)" >&2; exit 1; }

mkdir -p "$folder"
folder=$(realpath "$folder")
trap 'rm -f "$folder/large.wav" "$folder/extract.out" "$folder/cp.out"' EXIT
python3 - "$folder/large.wav" "$mib" <<'PY'
import struct, sys
path, mib = sys.argv[1], int(sys.argv[2])
size = mib << 20
block = bytes((i * 7) & 0xFF for i in range(1 << 20))
with open(path, "wb") as out:
    out.write(b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE" + b"fmt " +
              struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" + struct.pack("<I", size))
    for _ in range(mib):
        out.write(block)
PY
cat "$folder/large.wav" >/dev/null  # in the page cache

# "seconds peak-KiB" of one run: the wall clock to the microsecond (time's own %e
# counts hundredths, too coarse beside cp's 0.1 s), the peak from /usr/bin/time.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$folder/time.txt" "$@" >/dev/null 2>&1 || { echo "bench-extract: $* failed" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }') $(cat "$folder/time.txt")"
}
extract_times=() extract_peaks=() cp_times=() cp_peaks=()
for ((run = 1; run <= runs; run++)); do
  rm -f "$folder/extract.out" "$folder/cp.out"
  read -r seconds peak <<<"$(measure "$wavhost" extract "$folder/large.wav" -o "$folder/extract.out" -q "${piece[@]}")"
  extract_times+=("$seconds") extract_peaks+=("$peak")
  read -r seconds peak <<<"$(measure cp "$folder/large.wav" "$folder/cp.out")"
  cp_times+=("$seconds") cp_peaks+=("$peak")
done
cmp -s <(tail -c +45 "$folder/large.wav") "$folder/extract.out" ||
  { echo "bench-extract: extract did not write the file's sample data" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
largest() { printf '%s\n' "$@" | sort -n | tail -1; }
et=$(median "${extract_times[@]}") ct=$(median "${cp_times[@]}")
ep=$(largest "${extract_peaks[@]}") cpp=$(largest "${cp_peaks[@]}")
echo
echo "extract and cp of a file of $mib MiB of sample data, in the page cache, $runs alternated runs;"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')."
echo
echo "| command | median s | largest peak memory MiB |"
echo "|---|---|---|"
awk -v t="$et" -v p="$ep" -v piece="${BENCH_EXTRACT_PIECE:-default}" 'BEGIN { printf "| wavhost extract (pieces: %s) | %.3f | %.1f |\n", piece, t, p / 1024 }'
awk -v t="$ct" -v p="$cpp" 'BEGIN { printf "| cp | %.3f | %.1f |\n", t, p / 1024 }'
echo
awk -v et="$et" -v ct="$ct" -v ep="$ep" 'BEGIN {
  printf "extract / cp: %.2f of cp'"'"'s time (target: at most 1.20); peak memory %.1f MiB (target: at most 64).\n", et / ct, ep / 1024 }'
