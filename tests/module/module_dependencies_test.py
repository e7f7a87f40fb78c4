#!/usr/bin/env python3
"""What the built module needs at run time, read from its dynamic section: the C
library alone (libm too, were it ever needed), nothing of a C++ run time or of libgcc_s,
and no symbol of theirs; the one weak reference is the host's new-handler getter, with
no version, so that it binds to whatever C++ run time the host has, or to nothing. The
tool, which links its C++ library in, exports that getter for the module.

Usage: module_dependencies_test.py READELF MODULE TOOL"""
import re
import subprocess
import sys

ALLOWED_LIBRARIES = {"libc.so.6", "libm.so.6"}
FOREIGN_VERSIONS = re.compile(r"@+(GLIBCXX|CXXABI|GCC)_")
NEW_HANDLER = "_ZSt15get_new_handlerv"


def readelf(tool, *arguments):
    return subprocess.run([tool, *arguments], check=True, capture_output=True, text=True).stdout


def dynamic_symbols(tool, path):
    """(name with version, binding, section) of every dynamic symbol."""
    symbols = []
    for line in readelf(tool, "--dyn-syms", "--wide", path).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":") and fields[0][:-1].isdigit():
            symbols.append((fields[7], fields[4], fields[6]))
    return symbols


def main():
    tool, module, wavhost = sys.argv[1:4]
    failures = []
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf(tool, "--dynamic", module)))
    if "libc.so.6" not in needed:
        failures.append(f"the module does not name the C library: {sorted(needed)}")
    for library in sorted(needed - ALLOWED_LIBRARIES):
        failures.append(f"the module needs {library}")
    for name, binding, section in dynamic_symbols(tool, module):
        if FOREIGN_VERSIONS.search(name):
            failures.append(f"the module refers to {name}, a C++ run time's or libgcc_s's")
        if section == "UND" and name.split("@")[0] == NEW_HANDLER and (binding != "WEAK" or "@" in name):
            failures.append(f"the module's reference to the new-handler getter is {binding} {name}, not weak and unversioned")
    if not any(name.split("@")[0] == NEW_HANDLER and section == "UND" for name, _, section in dynamic_symbols(tool, module)):
        failures.append("the module no longer looks up the host's new-handler")
    if not any(name.split("@")[0] == NEW_HANDLER and section != "UND" for name, _, section in dynamic_symbols(tool, wavhost)):
        failures.append("wavhost does not export the new-handler getter for the module")
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"the module needs {', '.join(sorted(needed))} alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
