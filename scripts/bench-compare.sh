#!/usr/bin/env bash
# scripts/bench-compare.sh [REV]: the benchmarks of the working tree beside those of
# REV (a commit or tag; default the last release's commit, below), measured in one
# run on one pinned core.
#
# REV's tree is exported with `git archive` into the work folder and built with the
# `bench` preset there; the working tree is built into a folder of its own. Then the
# two benchmark programs run in turns, one benchmark at a time, each benchmark of one
# build right beside the same benchmark of the other (the order swapped every time,
# so that a slow moment of the machine falls on both alike), ROUNDS times, every run
# pinned to the same CPU with taskset. For each benchmark the script prints both medians and
# the ratio of the working tree's median time to REV's (above 1: slower), and the
# noise of the run: the larger of the two builds' spread between their own
# repetitions (interquartile range over median). It fails when one of the watched
# rows (the piece cost from memory, the scan of 1,000 chunks, pushed 512 B and
# 64 KiB) is slower than REV by more than that noise.
#
# Environment: BENCH_COMPARE_ROUNDS (default 11), BENCH_COMPARE_REPETITIONS per run
# (default 1), BENCH_COMPARE_CPU (default the idlest CPU over one second before the
# runs), BENCH_COMPARE_FILTER (a
# Google Benchmark filter; default the watched rows and memcpy from a map beside
# them), BENCH_COMPARE_DIR (default build/bench-compare).
set -euo pipefail
cd "$(dirname "$0")/.."

# The last release. Move it forward when a release is made.
baseline=a234117

rev="${1:-$baseline}"
rounds="${BENCH_COMPARE_ROUNDS:-11}"
repetitions="${BENCH_COMPARE_REPETITIONS:-1}"
cpu="${BENCH_COMPARE_CPU:-}"
filter="${BENCH_COMPARE_FILTER:-^(piece/(module|memcpy)_memory/64/|scan/module/1000/|pushed/module/(512|65536)/|read/memcpy_from_map/(512|65536)/)}"
work="${BENCH_COMPARE_DIR:-build/bench-compare}"
# The rows that must not be slower than REV.
watched='^(piece/module_memory/64/|scan/module/1000/|pushed/module/512/|pushed/module/65536/)'

for tool in git cmake ninja taskset python3; do
  command -v "$tool" >/dev/null || { echo "bench-compare: $tool is missing" >&2; exit 2; }
done
sha="$(git rev-parse --verify --quiet "$rev^{commit}")" ||
  { echo "bench-compare: $rev names no commit" >&2; exit 2; }

mkdir -p "$work"
work="$(cd "$work" && pwd)"
base_src="$work/rev-$sha/src"
base_build="$work/rev-$sha/build"
current_build="$work/current"

# REV's tree: exported once per commit and kept for the next run.
if [ ! -f "$base_src/CMakeLists.txt" ]; then
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git archive --format=tar "$sha" | tar -x -C "$base_src"
fi
echo "building the benchmarks of $rev ($sha) in $base_build"
cmake -S "$base_src" --preset bench -B "$base_build" >/dev/null
cmake --build "$base_build" --target wavread_bench >/dev/null
echo "building the benchmarks of the working tree in $current_build"
cmake --preset bench -B "$current_build" >/dev/null
cmake --build "$current_build" --target wavread_bench >/dev/null

# The CPU that was idlest over one second, unless one is named.
if [ -z "$cpu" ]; then
  cpu="$(python3 -c '
import os, time
def sample():
    with open("/proc/stat") as f:
        rows = [l.split() for l in f if l.startswith("cpu") and l[3].isdigit()]
    return {r[0][3:]: (int(r[4]) + int(r[5]), sum(int(v) for v in r[1:9])) for r in rows}
allowed = {str(c) for c in os.sched_getaffinity(0)}
a = sample(); time.sleep(1); b = sample()
idle = {c: (b[c][0] - a[c][0]) / max(1, b[c][1] - a[c][1]) for c in b if c in allowed and c in a}
print(max(idle, key=idle.get))
')"
fi

results="$work/results"
rm -rf "$results"
mkdir -p "$results"
# The benchmarks both programs have, by name without their timing options.
rows() {
  # The program prints its table after the list: only the names are kept.
  taskset -c "$cpu" "$1" --benchmark_list_tests=true --benchmark_filter="$filter" 2>/dev/null |
    grep -E '^[a-z_]+/[^ |]+$' | sed -E 's#/(min_time|real_time|iterations|repeats|threads)[:/].*$##; s#/real_time$##' | sort -u
}
mapfile -t benchmarks < <(comm -12 <(rows "$base_build/bin/wavread_bench") \
                                   <(rows "$current_build/bin/wavread_bench"))
[ ${#benchmarks[@]} -gt 0 ] || { echo "bench-compare: no benchmark matches $filter in both" >&2; exit 2; }
run() {  # run BUILD PROGRAM ROUND INDEX
  local name="${benchmarks[$4]}"
  local out="$results/$1-$3-$4.json"
  # The program's own verdict on its targets does not matter here, its measurements do.
  taskset -c "$cpu" "$2" --benchmark_filter="^${name}(/|\$)" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=false --benchmark_report_aggregates_only=false \
    --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>"$results/$1-$3-$4.err" || true
  [ -s "$out" ] || { echo "bench-compare: $2 wrote no results for $name:" >&2; cat "$results/$1-$3-$4.err" >&2; exit 2; }
}
echo "Load average before the runs (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg); CPU $cpu"
# Each benchmark of the two builds back to back, the order swapped every round.
for ((round = 1; round <= rounds; round++)); do
  for index in "${!benchmarks[@]}"; do
    if (((round + index) % 2)); then
      run rev "$base_build/bin/wavread_bench" "$round" "$index"
      run current "$current_build/bin/wavread_bench" "$round" "$index"
    else
      run current "$current_build/bin/wavread_bench" "$round" "$index"
      run rev "$base_build/bin/wavread_bench" "$round" "$index"
    fi
  done
  echo "round $round of $rounds done"
done
echo "Load average after the runs: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$rev" "$watched" <<'EOF'
import glob, json, os, re, statistics, sys

folder, rev, watched = sys.argv[1], sys.argv[2], re.compile(sys.argv[3])
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def samples(build):
    times, failed = {}, set()
    for path in sorted(glob.glob(os.path.join(folder, build + "-*.json"))):
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type", "iteration") != "iteration":
                    continue
                name = b.get("run_name", b["name"])
                if b.get("error_occurred"):
                    failed.add(name)
                    continue
                times.setdefault(name, []).append(b["real_time"] * scale[b["time_unit"]])
    return times, failed

def spread(values):
    if len(values) < 4:
        return 0.0
    q = statistics.quantiles(values, n=4)
    return (q[2] - q[0]) / statistics.median(values)

base, base_failed = samples("rev")
current, current_failed = samples("current")
names = sorted(set(base) | set(current) | base_failed | current_failed)
rows, bad = [], []
for name in names:
    short = re.sub(r"/(min_time:[^/]*|real_time)", "", name)
    if name in base_failed or name in current_failed or name not in base or name not in current:
        rows.append((short, "-", "-", "-", "-", "failed or missing"))
        if watched.search(name):
            bad.append(f"{short}: no measurement in both builds")
        continue
    b, c = statistics.median(base[name]), statistics.median(current[name])
    noise = max(spread(base[name]), spread(current[name]), 0.01)
    ratio = c / b
    verdict = ""
    if watched.search(name):
        if ratio - 1 > noise:
            verdict = "SLOWER"
            bad.append(f"{short}: {ratio:.3f} of {rev}'s time, more than 1 + noise {noise:.3f}")
        else:
            verdict = "ok"
    rows.append((short, f"{b / 1e3:.2f}", f"{c / 1e3:.2f}", f"{ratio:.3f}", f"{noise:.3f}", verdict))

samples_per_row = len(next(iter(current.values()), []))
print(f"\nMedians of {samples_per_row} runs per benchmark and build, in microseconds:\n")
print(f"| benchmark | {rev} µs | working tree µs | working tree / {rev} | noise | watched |")
print("|---|---|---|---|---|---|")
for row in rows:
    print("| " + " | ".join(row) + " |")

def median_of(times, prefix):
    hits = [v for k, v in times.items() if k.startswith(prefix)]
    return statistics.median(hits[0]) if hits else None

for build, times in ((rev, base), ("working tree", current)):
    pushed, copied = median_of(times, "pushed/module/512/"), median_of(times, "read/memcpy_from_map/512/")
    if pushed and copied:
        print(f"\npushed 512 B, {build}: {copied / pushed:.2f} of memcpy from a map", end="")
print()
if bad:
    print("\nslower than " + rev + ":\n  " + "\n  ".join(bad))
    sys.exit(1)
print(f"\nno watched row is slower than {rev} beyond the noise of this run")
EOF
