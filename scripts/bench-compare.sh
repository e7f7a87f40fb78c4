#!/usr/bin/env bash
# scripts/bench-compare.sh [REV]: the module's own instructions in the working tree
# beside REV's module (a commit or tag; default the last release's commit, below),
# counted by callgrind in one host, with the wall clock beside as information.
#
# What is counted: the instructions executed inside the module's own object
# (WAVRead.so: callgrind's cost per object, the self cost of every function of that
# object), nothing of the host's. Both modules run in the same host: the working
# tree's drive program (wavread_bench) and stand-in host, with only WAVRead.so
# swapped. REV's tree is exported with `git archive`, and its module alone is built
# with the working tree's flags for the module (the hardening and optimisation flags
# of its compile and link lines, read from the working tree's build; the flags that
# leave out exceptions and type information are left out for REV, whose sources may
# need them), so that the rows compare code, not flags.
#
# Each row runs under callgrind twice per module, with WAVREAD_BENCH_ITERATIONS at two
# counts; the difference of the module's instructions over the difference of the units
# (pieces or reads the drive program reports, or chunks times passes) leaves out what
# a run does once (loading, the check of the delivered bytes). Rows: 64-byte pieces
# from memory, pushed 512 B, 64 KiB and 1 MiB pieces, the stream view read in pieces
# of 512 B, 64 KiB and 1 MiB, and the scan per chunk of a file of 1,000 chunks. The
# script fails when a row takes more than BENCH_COMPARE_LIMIT (default 1.02) of REV's
# instructions: counted instructions do not drift, and a loop of five turns per piece
# or per chunk is above that on every row (planted as `for (volatile int turn = 0;
# turn < 5; turn = turn + 1) {}`: with an empty asm statement for its body the compiler
# unrolls it into nothing; docs/performance.md has the run). Then the rows run ROUNDS times on one
# pinned CPU, the two modules in turns, and the ratio of the medians of their wall
# clock is printed beside, never judged (this machine's clock swings by up to 2.5
# times between processes).
#
# Environment: BENCH_COMPARE_ROUNDS (wall-clock rounds, default 3; 0 leaves them out),
# BENCH_COMPARE_CPU (default the idlest CPU over one second before the runs),
# BENCH_COMPARE_LIMIT (the largest allowed instruction ratio, default 1.02),
# BENCH_COMPARE_DIR (default build/bench-compare), BENCH_COMPARE_JOBS (build jobs and
# callgrind runs at once, default 6).
set -euo pipefail
cd "$(dirname "$0")/.."

# The last release. Move it forward when a release is made.
baseline=a234117

rev="${1:-$baseline}"
rounds="${BENCH_COMPARE_ROUNDS:-3}"
cpu="${BENCH_COMPARE_CPU:-}"
limit="${BENCH_COMPARE_LIMIT:-1.02}"
work="${BENCH_COMPARE_DIR:-build/bench-compare}"
jobs="${BENCH_COMPARE_JOBS:-6}"
# The rows: benchmark name, unit, and the two iteration counts whose difference is
# counted (more passes where a pass is short).
rows=("piece/module_memory/64 piece 1 3"
      "pushed/module/512 piece 1 2"
      "pushed/module/65536 piece 1 3"
      "pushed/module/1048576 piece 1 5"
      "stream/module/512 read 1 2"
      "stream/module/65536 read 1 3"
      "stream/module/1048576 read 1 5"
      "scan/module/1000 chunk 2 6")

for tool in git cmake ninja taskset python3 valgrind; do
  command -v "$tool" >/dev/null || { echo "bench-compare: $tool is missing" >&2; exit 2; }
done
sha="$(git rev-parse --verify --quiet "$rev^{commit}")" ||
  { echo "bench-compare: $rev names no commit" >&2; exit 2; }

mkdir -p "$work"
work="$(cd "$work" && pwd)"
base_src="$work/rev-$sha/src"
base_build="$work/rev-$sha/module-build"
base_host="$work/rev-$sha/host"
current_build="$work/current-counted"

# REV's tree: exported once per commit and kept for the next run.
if [ ! -f "$base_src/CMakeLists.txt" ]; then
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git archive --format=tar "$sha" | tar -x -C "$base_src"
fi

# The working tree: the drive program and its module, with the Release flags and the
# symbols callgrind names functions by.
counted=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG"
         "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
echo "building the benchmarks of the working tree in $current_build"
cmake --preset bench -B "$current_build" "${counted[@]}" >/dev/null
cmake --build "$current_build" --target wavread_bench WAVRead --parallel "$jobs" >/dev/null

# The module's compile and link flags as the working tree builds them.
read -r module_cflags module_lflags < <(python3 - "$current_build" <<'PY'
import json, os, re, shlex, sys
build = sys.argv[1]
with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)
entry = next(e for e in entries if e["file"].endswith("/module/reader/wav_reader.cpp"))
words = shlex.split(entry["command"])[1:]
keep, skip = [], False
for w in words:
    if skip:
        skip = False
        continue
    if w in ("-o", "-c", "-MF", "-MT", "-MQ"):
        skip = True
        continue
    if w.startswith(("-I", "-MD", "-MMD", "-std=")) or w == entry["file"] or w.endswith(".cpp"):
        continue
    if w.startswith("-D") and not w.startswith("-D_FORTIFY_SOURCE"):
        continue
    if w in ("-fno-exceptions", "-fno-rtti"):
        continue
    keep.append(w)
with open(os.path.join(build, "build.ninja")) as f:
    ninja = f.read()
block = re.search(r"^build bin/WAVRead\.so:.*?(?=^build |\Z)", ninja, re.M | re.S).group(0)
flags = re.search(r"^\s*LINK_FLAGS = (.*)$", block, re.M)
links = [w for w in shlex.split(flags.group(1) if flags else "") if w.startswith("-Wl,-z,")]
print(" ".join(keep).replace(" ", "\x1f"), " ".join(links).replace(" ", "\x1f"))
PY
)
module_cflags="${module_cflags//$'\x1f'/ }"
module_lflags="${module_lflags//$'\x1f'/ }"
echo "building $rev's module ($sha) with the working tree's flags in $base_build"
echo "  compile: $module_cflags"
echo "  link:    $module_lflags"
cmake -S "$base_src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO= -DCMAKE_C_FLAGS_RELWITHDEBINFO= \
  "-DCMAKE_CXX_FLAGS=$module_cflags" "-DCMAKE_SHARED_LINKER_FLAGS=$module_lflags" \
  -DWAVREAD_TESTS=OFF -DWAVREAD_BENCH=OFF >/dev/null
cmake --build "$base_build" --target WAVRead --parallel "$jobs" >/dev/null
# REV's host: the working tree's drive program, with REV's module beside it.
rm -rf "$base_host"
mkdir -p "$base_host"
cp "$current_build/bin/wavread_bench" "$base_host/"
cp "$base_build/bin/WAVRead.so" "$base_host/"

results="$work/results"
rm -rf "$results"
mkdir -p "$results"

# One callgrind run: build label, program, row, iterations. Writes the profile and the
# benchmark's JSON beside it.
profile() {
  local out="$results/$1-${3//\//_}-$4"
  WAVREAD_BENCH_ITERATIONS="$4" valgrind --tool=callgrind --dump-instr=no --compress-strings=no \
    --compress-pos=no --callgrind-out-file="$out.callgrind" "$2" --benchmark_filter="^$3/" --benchmark_repetitions=1 \
    --benchmark_out="$out.json" --benchmark_out_format=json >"$out.log" 2>&1 || true
}

echo "counting instructions under callgrind, $jobs runs at once"
for entry in "${rows[@]}"; do
  read -r row _ low high <<<"$entry"
  for build in rev current; do
    if [ "$build" = rev ]; then program="$base_host/wavread_bench"; else program="$current_build/bin/wavread_bench"; fi
    for iterations in "$low" "$high"; do
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
      profile "$build" "$program" "$row" "$iterations" &
    done
  done
done
wait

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
    taskset -c "$cpu" "$2" --benchmark_filter="^$3/" --benchmark_out="$results/wall-$1-${3//\//_}-$4.json" \
      --benchmark_out_format=json >/dev/null 2>&1 || true
  }
  for ((round = 1; round <= rounds; round++)); do
    for index in "${!rows[@]}"; do
      read -r row _ <<<"${rows[$index]}"
      if (((round + index) % 2)); then
        timed rev "$base_host/wavread_bench" "$row" "$round"
        timed current "$current_build/bin/wavread_bench" "$row" "$round"
      else
        timed current "$current_build/bin/wavread_bench" "$row" "$round"
        timed rev "$base_host/wavread_bench" "$row" "$round"
      fi
    done
  done
fi

python3 - "$results" "$rev" "$limit" "${rows[@]}" <<'EOF_PY'
import glob, json, os, re, statistics, sys

folder, rev, limit, rows = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4:]
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def module_instructions(path):
    """The self cost of every function of the module's object, summed."""
    total = 0
    obj = ""
    after_call = False
    with open(path) as f:
        for line in f:
            if line.startswith("ob="):
                obj = line[3:].strip()
            elif line.startswith("calls="):
                after_call = True
                continue
            elif line[:1].isdigit() or line[:1] in "+-*":
                if not after_call and os.path.basename(obj) == "WAVRead.so":
                    parts = line.split()
                    if len(parts) >= 2:
                        total += int(parts[1])
            after_call = False
    return total

def units(path, row, unit, iterations):
    with open(path) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    if not runs or any(b.get("error_occurred") or b["iterations"] != iterations for b in runs):
        sys.exit(f"bench-compare: {path} holds no run of {iterations} iterations")
    if unit == "chunk":
        return len(runs) * iterations * int(re.search(r"/(\d+)$", row).group(1))
    return sum(iterations * b["pieces_per_pass"] for b in runs)

def per_unit(build, row, unit, low, high):
    counts = []
    for iterations in (low, high):
        base = os.path.join(folder, f"{build}-{row.replace('/', '_')}-{iterations}")
        profile = base + ".callgrind"
        if not os.path.exists(profile) or os.path.getsize(profile) == 0:
            sys.exit(f"bench-compare: callgrind wrote nothing for {row} ({build}); see {base}.log")
        counts.append((module_instructions(base + ".callgrind"), units(base + ".json", row, unit, iterations)))
    (m1, u1), (m2, u2) = counts
    if m2 <= m1 or u2 <= u1:
        sys.exit(f"bench-compare: no module instructions counted for {row} ({build})")
    return (m2 - m1) / (u2 - u1)

def wall(build, row):
    times = []
    for path in glob.glob(os.path.join(folder, f"wall-{build}-{row.replace('/', '_')}-*.json")):
        try:
            with open(path) as f:
                for b in json.load(f)["benchmarks"]:
                    if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
                        times.append(b["real_time"] * scale[b["time_unit"]])
        except (OSError, ValueError, KeyError):
            pass
    return statistics.median(times) if times else None

print(f"\nInstructions inside WAVRead.so (callgrind, per object), same host; wall clock: medians, for information only.\n")
print(f"| row | per | {rev}'s module | working tree's | instructions, tree / {rev} | wall clock, tree / {rev} | verdict |")
print("|---|---|---|---|---|---|---|")
bad = []
for entry in rows:
    row, unit, low, high = entry.split()
    base = per_unit("rev", row, unit, int(low), int(high))
    current = per_unit("current", row, unit, int(low), int(high))
    ratio = current / base
    b, c = wall("rev", row), wall("current", row)
    clock = f"{c / b:.3f}" if b and c else "-"
    verdict = "ok" if ratio <= limit else "MORE"
    if ratio > limit:
        bad.append(f"{row}: {current:.1f} instructions per {unit} against {base:.1f}, {ratio:.3f} of {rev}'s")
    print(f"| {row} | {unit} | {base:.1f} | {current:.1f} | {ratio:.3f} | {clock} | {verdict} |")
if bad:
    print(f"\nmore than {limit:.2f} of {rev}'s instructions:\n  " + "\n  ".join(bad))
    sys.exit(1)
print(f"\nno row takes more than {limit:.2f} of {rev}'s instructions")
EOF_PY
