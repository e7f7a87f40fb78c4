#!/usr/bin/env bash
# Runs every test program of the native 64-bit build under valgrind memcheck, each as
# ctest runs it (its working folder and environment, its fixtures made first). Any
# memory error, and any block definitely or indirectly lost, fails the run.
# Usage: scripts/memcheck.sh [build folder, default build/linux64]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/linux64}

command -v valgrind >/dev/null && command -v python3 >/dev/null || scripts/install-deps.sh
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  cmake --preset linux64 -B "$build" >/dev/null
fi
cmake --build "$build" >/dev/null

logs="$build/memcheck"
rm -rf "$logs"
mkdir -p "$logs"
ctest --test-dir "$build" --show-only=json-v1 >"$logs/tests.json"

# The test programs are the entries whose command is a program of the build; the
# others (scripts, the export check) only drive programs that the tests cover anyway.
python3 - "$build" "$logs" <<'EOF'
import concurrent.futures, json, os, subprocess, sys

build, logs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
bin_folder = os.path.join(build, "bin")
tests = json.load(open(os.path.join(logs, "tests.json")))["tests"]

LEAKS_ON_PURPOSE = "memcheck: this case leaks on purpose"

def prop(test, name, default=None):
    for p in test.get("properties", []):
        if p["name"] == name:
            return p["value"]
    return default

programs = [t for t in tests if t.get("command") and os.path.dirname(os.path.abspath(t["command"][0])) == bin_folder]
if not programs:
    sys.exit(f"memcheck: no test program found in {bin_folder}")

# Fixtures first, run by ctest as usual, so that the programs find what they need.
needed = {f for t in programs for f in prop(t, "FIXTURES_REQUIRED", [])}
setups = [t["name"] for t in tests if set(prop(t, "FIXTURES_SETUP", [])) & needed]
if setups:
    pattern = "^(" + "|".join(setups) + ")$"
    if subprocess.run(["ctest", "--test-dir", build, "-R", pattern, "--output-on-failure"],
                      stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit(f"memcheck: the fixtures {setups} failed")

def check(test):
    """Runs one test program under valgrind; answers its name, exit status and report."""
    name = test["name"]
    env = dict(os.environ)
    # Tells the tests that measure the process's memory that valgrind's own is in it.
    env["WAVREAD_UNDER_VALGRIND"] = "1"
    for assignment in prop(test, "ENVIRONMENT", []):
        key, _, value = assignment.partition("=")
        env[key] = value
    log = os.path.join(logs, name + ".log")
    report = log + ".valgrind"
    # valgrind runs one thread at a time; without fair scheduling a thread that spins
    # (the test that asks DllCanUnloadNow while others work) keeps the others waiting
    # for minutes.
    # A test that leaves blocks behind on purpose says so to the leak checker
    # (ASAN_OPTIONS=detect_leaks=0); its other errors still count.
    leaks = "none" if "detect_leaks=0" in env.get("ASAN_OPTIONS", "") else "definite,indirect"
    command = ["valgrind", "--fair-sched=yes", "--error-exitcode=1", "--leak-check=full",
               "--errors-for-leak-kinds=" + leaks, "--track-origins=yes",
               "--log-file=" + report] + test["command"]
    def run(command):
        with open(log, "w") as out:
            return subprocess.run(command, cwd=prop(test, "WORKING_DIRECTORY", build), env=env,
                                  stdout=out, stderr=subprocess.STDOUT).returncode
    status = run(command)
    # A case found by the test runner (one of many in its program) says it leaks on
    # purpose in its output (tests/support/leaks_on_purpose.h); it runs once more with
    # leaks not counted, so that its other errors still fail it.
    if status != 0 and leaks != "none" and LEAKS_ON_PURPOSE in open(log, errors="replace").read():
        status = run([word if not word.startswith("--errors-for-leak-kinds=") else "--errors-for-leak-kinds=none"
                      for word in command])
    return name, status, log, report

# The programs are independent of each other, so they run side by side, one per core;
# the results are told in the order of the list.
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
    for name, status, log, report in pool.map(check, programs):
        summary = next((line.split("== ", 1)[1].strip() for line in open(report) if "ERROR SUMMARY" in line), "no summary")
        if status == 0:
            print(f"memcheck clean: {name} ({summary})", flush=True)
            continue
        failed.append(name)
        print(f"memcheck FAILED: {name}, exit status {status} ({summary}); see {log} and {report}")
        lines = [line.rstrip() for line in open(report)
                 if any(word in line for word in ("Invalid", "uninitialised", "Mismatched", "lost in", " at 0x", " by 0x"))]
        print("\n".join(lines[:40]))
        print("".join(open(log).readlines()[-5:]), flush=True)

if failed:
    sys.exit(f"memcheck: {len(failed)} of {len(programs)} test programs failed: {' '.join(failed)}")
print(f"memcheck: all {len(programs)} test programs clean (no errors, no definite or indirect leaks)")
EOF
