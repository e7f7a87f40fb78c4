#!/usr/bin/env bash
# scripts/bench-compare.sh [REV]: the module's cost in the working tree beside REV's (a
# commit or tag; default the last release's commit, below), by counted instructions,
# with the wall clock beside as information.
#
# REV's tree is exported with `git archive` into the work folder; both trees are built
# with the `bench` preset's options as an optimised build that keeps its symbols (-O3
# -g). Each gated row runs once per build under callgrind (valgrind), which counts the
# instructions executed inside the module's ReadSound: per piece for the piece and
# pushed rows (over the lending receptor's CommitBuffer calls), per chunk for the scan
# (over ReadSound's calls times the chunks). Counted instructions do not move with the
# machine's load, so a step of a few per cent shows; this machine's wall clock swings
# by up to 2.5 times between processes. The script fails when a gated row takes more
# than 5 % more instructions than REV's. Then the same rows run ROUNDS times on one
# pinned CPU, the two builds in turns, and the ratio of the medians of their wall
# clock is printed beside, never judged.
#
# Environment: BENCH_COMPARE_ROUNDS (wall-clock rounds, default 5; 0 leaves them out),
# BENCH_COMPARE_CPU (default the idlest CPU over one second before the runs),
# BENCH_COMPARE_LIMIT (the largest allowed instruction ratio, default 1.05),
# BENCH_COMPARE_DIR (default build/bench-compare), BENCH_COMPARE_JOBS (build jobs, default 6).
set -euo pipefail
cd "$(dirname "$0")/.."

# The last release. Move it forward when a release is made.
baseline=a234117

rev="${1:-$baseline}"
rounds="${BENCH_COMPARE_ROUNDS:-5}"
cpu="${BENCH_COMPARE_CPU:-}"
limit="${BENCH_COMPARE_LIMIT:-1.05}"
work="${BENCH_COMPARE_DIR:-build/bench-compare}"
# The gated rows and what their instructions are counted over.
gated=("piece/module_memory/64 piece" "scan/module/1000 chunk" "pushed/module/512 piece" "pushed/module/65536 piece")

for tool in git cmake ninja taskset python3 valgrind; do
  command -v "$tool" >/dev/null || { echo "bench-compare: $tool is missing" >&2; exit 2; }
done
sha="$(git rev-parse --verify --quiet "$rev^{commit}")" ||
  { echo "bench-compare: $rev names no commit" >&2; exit 2; }

mkdir -p "$work"
work="$(cd "$work" && pwd)"
base_src="$work/rev-$sha/src"
base_build="$work/rev-$sha/build-counted"
current_build="$work/current-counted"

# REV's tree: exported once per commit and kept for the next run.
if [ ! -f "$base_src/CMakeLists.txt" ]; then
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git archive --format=tar "$sha" | tar -x -C "$base_src"
fi
# The Release build's flags, with the symbols that callgrind names functions by.
counted=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG"
         "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG")
echo "building the benchmarks of $rev ($sha) in $base_build"
cmake -S "$base_src" --preset bench -B "$base_build" "${counted[@]}" >/dev/null
cmake --build "$base_build" --target wavread_bench --parallel "${BENCH_COMPARE_JOBS:-6}" >/dev/null
echo "building the benchmarks of the working tree in $current_build"
cmake --preset bench -B "$current_build" "${counted[@]}" >/dev/null
cmake --build "$current_build" --target wavread_bench --parallel "${BENCH_COMPARE_JOBS:-6}" >/dev/null

results="$work/results"
rm -rf "$results"
mkdir -p "$results"

# Instructions per unit of one row in one build: callgrind collects inside ReadSound
# only; the row's own loop is the caller that called ReadSound most often (the check
# of the delivered bytes before the pushed rows calls it too, far fewer times).
count_row() {  # build-label program row unit
  local out="$results/$1-${3//\//_}.callgrind"
  valgrind --tool=callgrind --callgrind-out-file="$out" --compress-strings=no --compress-pos=no \
    --toggle-collect='*ReadSound*' "$2" --benchmark_filter="^$3/" --benchmark_min_time=0.01 \
    >"$out.log" 2>&1 || true
  [ -s "$out" ] || { echo "bench-compare: callgrind wrote nothing for $3 ($2):" >&2; tail "$out.log" >&2; exit 2; }
  python3 - "$out" "$3" "$4" <<'PY'
import re, sys
path, row, unit = sys.argv[1:]
caller = callee = None
read_sound = {}   # caller -> [calls, inclusive instructions]
commits = 0
with open(path) as f:
    lines = iter(f)
    for line in lines:
        if line.startswith("fn="):
            caller = line[3:].strip()
        elif line.startswith("cfn="):
            callee = line[4:].strip()
        elif line.startswith("calls="):
            calls = int(line.split()[0][6:])
            cost = int(next(lines).split()[1])
            if "::ReadSound(" in callee:
                entry = read_sound.setdefault(caller, [0, 0])
                entry[0] += calls
                entry[1] += cost
            elif callee.startswith("bench::LendingReceptor::CommitBuffer("):
                commits += calls
if not read_sound:
    sys.exit(f"bench-compare: no call of ReadSound in {path}")
calls, instructions = max(read_sound.values())
if unit == "piece":
    units = commits
else:
    units = calls * int(re.search(r"/(\d+)$", row).group(1))
if units == 0:
    sys.exit(f"bench-compare: no {unit} counted for {row}")
print(f"{instructions / units:.1f}")
PY
}

echo "counting instructions under callgrind (about a minute per build)"
counts=()
for entry in "${gated[@]}"; do
  read -r row unit <<<"$entry"
  base_count=$(count_row rev "$base_build/bin/wavread_bench" "$row" "$unit")
  current_count=$(count_row current "$current_build/bin/wavread_bench" "$row" "$unit")
  counts+=("$row $unit $base_count $current_count")
done

# The wall clock, for information: each row of the two builds back to back, the order
# swapped every round, on the idlest CPU.
if [ "$rounds" -gt 0 ]; then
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
  echo "wall clock: $rounds rounds on CPU $cpu, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  timed() {  # build-label program row round
    taskset -c "$cpu" "$2" --benchmark_filter="^$3/" --benchmark_out="$results/$1-${3//\//_}-$4.json" \
      --benchmark_out_format=json >/dev/null 2>&1 || true
  }
  for ((round = 1; round <= rounds; round++)); do
    for index in "${!gated[@]}"; do
      read -r row _ <<<"${gated[$index]}"
      if (((round + index) % 2)); then
        timed rev "$base_build/bin/wavread_bench" "$row" "$round"
        timed current "$current_build/bin/wavread_bench" "$row" "$round"
      else
        timed current "$current_build/bin/wavread_bench" "$row" "$round"
        timed rev "$base_build/bin/wavread_bench" "$row" "$round"
      fi
    done
  done
fi

python3 - "$results" "$rev" "$limit" "${counts[@]}" <<'EOF_PY'
import glob, json, os, statistics, sys

folder, rev, limit, rows = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4:]
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def wall(build, row):
    times = []
    for path in glob.glob(os.path.join(folder, f"{build}-{row.replace('/', '_')}-*.json")):
        try:
            with open(path) as f:
                for b in json.load(f)["benchmarks"]:
                    if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
                        times.append(b["real_time"] * scale[b["time_unit"]])
        except (OSError, ValueError, KeyError):
            pass
    return statistics.median(times) if times else None

print(f"\nInstructions inside ReadSound, counted by callgrind; wall clock: medians, for information only.\n")
print(f"| row | per | {rev} | working tree | instructions, tree / {rev} | wall clock, tree / {rev} | verdict |")
print("|---|---|---|---|---|---|---|")
bad = []
for entry in rows:
    row, unit, base, current = entry.split()
    ratio = float(current) / float(base)
    b, c = wall("rev", row), wall("current", row)
    clock = f"{c / b:.3f}" if b and c else "-"
    verdict = "ok" if ratio <= limit else "MORE"
    if ratio > limit:
        bad.append(f"{row}: {current} instructions per {unit} against {base}, {ratio:.3f} of {rev}'s")
    print(f"| {row} | {unit} | {base} | {current} | {ratio:.3f} | {clock} | {verdict} |")
if bad:
    print(f"\nmore than {limit:.2f} of {rev}'s instructions:\n  " + "\n  ".join(bad))
    sys.exit(1)
print(f"\nno gated row takes more than {limit:.2f} of {rev}'s instructions")
EOF_PY
