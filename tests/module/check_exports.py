"""Lists the export table of MODULE with LISTER (objdump -p for a Windows DLL, else nm
-D) and fails unless it names exactly the entry points in EXPECTED (separated by
commas). Expects WINDOWS (1 or 0)."""
import os
import re
import subprocess
import sys


def exported_names(lister, module, windows):
    if windows:
        done = subprocess.run([lister, "-p", module], capture_output=True, text=True)
        # The names stand in the "[Ordinal/Name Pointer] Table" as "[   n] Name".
        table = re.search(r"\[Ordinal/Name Pointer\] Table[^\n]*\n((?:[ \t]*\[[ 0-9]+\][^\n]*\n)*)", done.stdout)
        names = re.findall(r"\[[ 0-9]+\] ([A-Za-z0-9_@?]+)", table.group(1)) if table else []
    else:
        done = subprocess.run([lister, "-D", "--defined-only", module], capture_output=True, text=True)
        # Every defined dynamic symbol counts, whatever its kind, so that nothing leaks out.
        names = [m.group(1) for m in re.finditer(r"^[0-9a-fA-F]+ [A-Za-z] (\S+)$", done.stdout, re.M)]
    if done.returncode != 0:
        sys.exit(f"{lister} failed on {module}: {done.stderr}")
    return sorted(names)


if __name__ == "__main__":
    module = os.environ["MODULE"]
    names = exported_names(os.environ["LISTER"], module, os.environ["WINDOWS"] == "1")
    expected = sorted(os.environ["EXPECTED"].split(","))
    if names != expected:
        sys.exit(f"exports of {module}:\n  found:    {names}\n  expected: {expected}")
    print(f"exports of {module}: {names}")
