#!/usr/bin/env bash
# The peak memory (maximum resident set, from GNU time's %M, which the kernel's
# getrusage gives) of info, info -j 4, chunks, levels and extract --into over
# NAMES_COUNT names (default 20,000,000) in --files-from, each the name of a file that
# does not exist (each name is still listed, opened and reported, so that what is kept
# per name shows; no file is read). Target: at most 64 MiB on every command. Each run
# is held to 2 GiB of address space (ulimit -v), so that a command that keeps every
# name fails instead of filling a shared machine's memory.
# Usage: scripts/names-memory.sh WAVHOST [folder for the list]
set -euo pipefail
wavhost=$(realpath "$1")
folder=${2:-$(mktemp -d)}
count=${NAMES_COUNT:-20000000}
mkdir -p "$folder"
folder=$(realpath "$folder")
trap 'rm -rf "$folder"' EXIT
python3 -c "
import sys
with open(sys.argv[1], 'w') as out:
    for i in range(int(sys.argv[2])):
        out.write(f'missing/folder/file{i:09d}.wav\n')" "$folder/names.txt" "$count"
mkdir -p "$folder/into"
echo "$count names in --files-from; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| command | peak RSS, MiB | seconds | target: at most 64 MiB |"
echo "|---|---|---|---|"
for command in "info" "info --jobs 4" "chunks" "levels" "extract --into $folder/into"; do
  # shellcheck disable=SC2086
  (ulimit -v 2097152; exec /usr/bin/time -f "%M %e" -o "$folder/time.txt" "$wavhost" $command \
    --files-from "$folder/names.txt" >/dev/null 2>/dev/null) || true
  read -r kib seconds <<<"$(tail -n 1 "$folder/time.txt")"
  awk -v c="$command" -v k="$kib" -v s="$seconds" -v f="$folder/" 'BEGIN {
    sub(f, "", c); printf "| %s | %.1f | %s | %s |\n", c, k / 1024, s, (k <= 65536 ? "met" : "NOT MET") }'
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
