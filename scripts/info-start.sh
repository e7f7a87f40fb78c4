#!/usr/bin/env bash
# The cost of starting one process that reads one file: `wavhost info FILE` beside
# `soxi FILE` (sox) on the same small WAV file. Instructions: callgrind's total for the
# whole process, from the dynamic loader's first instruction to the exit (relocations
# and bindings of every library included). Time: PAIRS pairs of processes, the two
# readers in turn and the order swapped every pair, wall clock of each process from
# spawn to exit (Python's perf_counter around posix_spawn and waitpid, output to
# /dev/null), and the CPU time the kernel counted for it (user and system, from
# wait4); the ratio of each pair, and their median, is the verdict's figure (wall
# clock; the CPU time's beside, since this machine's wall clock swings with its load).
# Targets: at most 500,000 instructions and at most 0.8 of soxi's time per process.
# Exits 1 when a target is missed.
# Usage: scripts/info-start.sh WAVHOST   Environment: PAIRS (default 201).
set -euo pipefail

wavhost=$(realpath "$1")
pairs=${PAIRS:-201}
for tool in soxi valgrind python3; do
  command -v "$tool" >/dev/null || { echo "info-start: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$(dirname "$0")/make-info-files.py" "$folder" 1 >/dev/null
file=$(ls "$folder"/*.wav | head -1)
cat "$file" >/dev/null

instructions() {  # command...
  valgrind --tool=callgrind --callgrind-out-file="$folder/cg.out" "$@" >/dev/null 2>"$folder/cg.log" || true
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$folder/cg.log"
}
wavhost_instructions=$(instructions "$wavhost" info "$file")
soxi_instructions=$(instructions "$(command -v soxi)" "$file")

python3 - "$wavhost" "$(command -v soxi)" "$file" "$pairs" "$wavhost_instructions" "$soxi_instructions" <<'PY'
import os, statistics, sys, time
wavhost, soxi, file, pairs, wi, si = sys.argv[1:]
pairs, wi, si = int(pairs), int(wi), int(si)
null = os.open(os.devnull, os.O_WRONLY)
actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]

def once(argv):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    took = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"info-start: {argv[0]} failed on {file}")
    return took, usage.ru_utime + usage.ru_stime

ours, theirs = [], []
for n in range(pairs):
    if n % 2:
        theirs.append(once([soxi, file])); ours.append(once([wavhost, "info", file]))
    else:
        ours.append(once([wavhost, "info", file])); theirs.append(once([soxi, file]))
ratios = sorted(o[0] / t[0] for o, t in zip(ours, theirs))
ratio = statistics.median(ratios)
cpu_ratio = statistics.median(sorted(o[1] / t[1] for o, t in zip(ours, theirs) if t[1] > 0))
load = open("/proc/loadavg").read().split()[:3]
print(f"one process, one file ({time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, load {' '.join(load)}, {pairs} pairs):")
print("| reader | instructions | median ms | ratio to soxi, median of pairs | quartiles | CPU ms, median | CPU ratio, median of pairs |")
print("|---|---|---|---|---|---|---|")
q1, q3 = ratios[len(ratios) // 4], ratios[3 * len(ratios) // 4]
print(f"| wavhost info | {wi:,} | {statistics.median(o[0] for o in ours) / 1e6:.3f} | {ratio:.2f} | {q1:.2f} to {q3:.2f} "
      f"| {statistics.median(o[1] for o in ours) * 1e3:.3f} | {cpu_ratio:.2f} |")
print(f"| soxi | {si:,} | {statistics.median(t[0] for t in theirs) / 1e6:.3f} | 1.00 | | "
      f"{statistics.median(t[1] for t in theirs) * 1e3:.3f} | 1.00 |")
bad = []
if wi > 500_000: bad.append(f"{wi:,} instructions (target: at most 500,000)")
if ratio > 0.8: bad.append(f"{ratio:.2f} of soxi's time (target: at most 0.80)")
if bad:
    print("missed: " + "; ".join(bad))
    sys.exit(1)
print("met: at most 500,000 instructions and at most 0.80 of soxi's time")
PY
