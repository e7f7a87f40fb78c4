#!/usr/bin/env python3
"""Nothing of the tests ships: no symbol of the tests' own libraries (tests/support) is
defined in wavhost or in the kit's libraries, and none of the names that belong to the
tests alone (the fault plan, the call log, the read answers, the JSON reader) appears
there or in the headers the kit installs.

    shipped_symbols_test.py NM SOURCE --tests LIB... --shipped FILE...
"""
import re
import subprocess
import sys
from pathlib import Path

# What the tests alone use: names that must not appear in what ships, whatever namespace
# or file they come back in.
TEST_ONLY_WORDS = ["FaultPlan", "CallLog", "WatchedHost", "WatchWord", "ReadAnswer", "ShortAnswersOk",
                   "FailureDeliversAll", "OverstatesCount", "kOverstatement", "CallCounts", "JsonReader",
                   "jsonMember"]
# The folders whose headers the kit installs.
INSTALLED_HEADERS = ["host", "common", "standin"]


def defined_symbols(nm, path, strong_only):
    """The demangled names (without their parameter lists) that `path` defines."""
    out = subprocess.run([nm, "-C", "--defined-only", str(path)], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) != 3:
            continue  # an archive member's name, or a blank line
        kind, name = parts[1], parts[2]
        # Weak and template instances (W, V, u) come from headers that anyone may include.
        if strong_only and kind not in "TDBR":
            continue
        if name.startswith(("__", ".")):
            continue  # the compiler's and the runtime's own (__x86.get_pc_thunk.bx, ...)
        names.add(re.sub(r"\(.*$", "", name).lstrip("_"))
    return names


def main(argv):
    nm, source = argv[1], Path(argv[2])
    split = argv.index("--shipped")
    test_libraries, shipped = argv[argv.index("--tests") + 1:split], argv[split + 1:]
    failures = []
    test_names = set()
    for library in test_libraries:
        test_names |= {n for n in defined_symbols(nm, library, True)
                       if not n.startswith(("std::", "testing::", "__gnu"))}
    if not test_names:
        failures.append("the tests' libraries define nothing: the test looks at the wrong files")
    words = re.compile("|".join(TEST_ONLY_WORDS))
    for path in shipped:
        names = defined_symbols(nm, path, False)
        for name in sorted(names & test_names):
            failures.append(f"{path}: defines the tests' {name}")
        for name in sorted(n for n in names if words.search(n)):
            failures.append(f"{path}: defines {name}, which belongs to the tests")
    for folder in INSTALLED_HEADERS:
        for header in sorted((source / folder).rglob("*.h")):
            for number, line in enumerate(header.read_text(encoding="utf-8").splitlines(), 1):
                if words.search(line):
                    failures.append(f"{header}:{number}: {line.strip()}")
    for failure in failures:
        print(failure)
    print(f"{len(test_names)} symbols of the tests' libraries, {len(shipped)} shipped files: "
          f"{'FAILED' if failures else 'none of them ships'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
