#!/usr/bin/env python3
"""Runs each GoogleTest program of a build once whole, every case in one process.

ctest runs the programs found by gtest_discover_tests one case a process, which hides
a case that leaves the process changed (an environment variable, the working folder,
a global) for the cases after it; a host developer who runs the program by hand sees
them fail. This runs each such program once as it stands, with the environment and
working folder ctest gives its cases, and fails when one of them fails.

    scripts/run-gtest-whole.py BUILD_DIR
"""
import json
import os
import subprocess
import sys
import time


def gtest_programs(build):
    """The GoogleTest programs of the build: (command without case filter, env, folder)."""
    listed = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                            capture_output=True, text=True).stdout
    programs = {}
    for test in json.loads(listed)["tests"]:
        command = test.get("command") or []
        if not command:
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        arguments = [a for a in command[1:] if not a.startswith("--gtest_")]
        filtered = any(a.startswith("--gtest_filter") for a in command[1:])
        program = command[0]
        # A program that gtest_discover_tests split into cases, or one that ctest runs
        # whole already (wavread_add_test).
        if not filtered and not is_gtest(program, arguments):
            continue
        key = tuple([program] + arguments)
        if key in programs:
            continue
        environment = dict(os.environ)
        for entry in properties.get("ENVIRONMENT", []):
            name, _, value = entry.partition("=")
            environment[name] = value
        programs[key] = (list(key), environment, properties.get("WORKING_DIRECTORY", build))
    return list(programs.values())


def is_gtest(program, arguments):
    """Whether the command runs a GoogleTest program (one that lists its cases when
    asked), directly or under an emulator (Wine)."""
    target = arguments[0] if os.path.basename(program).startswith("wine") and arguments else program
    if os.path.basename(target) in ("cmake", "ctest", "bash", "sh") or os.path.basename(target).startswith("python") \
            or target.endswith((".py", ".sh", ".cmake")):
        return False
    try:
        listed = subprocess.run([program] + arguments + ["--gtest_list_tests"], capture_output=True, text=True,
                                timeout=120)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return listed.returncode == 0 and "\n  " in listed.stdout


def main(argv):
    build = os.path.abspath(argv[1])
    failed = []
    started = time.monotonic()
    programs = gtest_programs(build)
    for command, environment, folder in programs:
        name = os.path.basename(command[1] if os.path.basename(command[0]).startswith("wine") else command[0])
        run = subprocess.run(command, env=environment, cwd=folder, capture_output=True, text=True)
        summary = [line for line in run.stdout.splitlines() if line.startswith("[  PASSED") or
                   line.startswith("[  FAILED") or line.startswith("[  SKIPPED")]
        print(f"{name}: {'ok' if run.returncode == 0 else 'FAILED (exit %d)' % run.returncode}"
              f"{' ' + summary[0] if summary else ''}")
        if run.returncode != 0:
            failed.append(name)
            sys.stdout.write(run.stdout[-4000:])
            sys.stdout.write(run.stderr[-2000:])
    print(f"{len(programs)} GoogleTest programs run whole in {time.monotonic() - started:.0f} s"
          f"{': failed ' + ', '.join(failed) if failed else ''}")
    return 1 if failed or not programs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
