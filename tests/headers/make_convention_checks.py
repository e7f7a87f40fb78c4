#!/usr/bin/env python3
"""Writes a C++ file of static assertions that every operation of every table, every
export and callback type and every C++ interface operation carries the stdcall
convention, for compiling as 32-bit Microsoft's compiler would (scripts/check-headers.sh).

  make_convention_checks.py PREPROCESSED_C_HEADER HOST_DIR OUT

PREPROCESSED_C_HEADER is wavread/wavread.h run through the preprocessor (any target), so
that the slots hidden in its macros are listed too; HOST_DIR holds the C++ headers. Every
slot found is checked by name, so a slot added later is checked without a change here;
fewer slots than the interface has fail the run."""
import pathlib
import re
import sys

preprocessed, host_dir, out = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
text = pathlib.Path(preprocessed).read_text()

lines = []
slots = 0
for table, body in re.findall(r"typedef struct (wavr_\w+Table) \{(.*?)\} \1;", text, re.S):
    for member in re.findall(r"\(\s*(?:__stdcall\s*)?\*\s*(\w+)\s*\)\s*\(", body):
        lines.append(f"WAVR_EXPECT_STDCALL(decltype({table}::{member}));")
        slots += 1
procs = re.findall(r"typedef [^;]*?\(\s*(?:__stdcall\s*)?\*\s*(wavr_\w+Proc)\s*\)", text)
lines += [f"WAVR_EXPECT_STDCALL({proc});" for proc in procs]

methods = 0
for header in sorted(host_dir.glob("*.h")):
    source = header.read_text()
    for name, body in re.findall(r"\nclass (\w+)(?: : public \w+)? \{(.*?)\n\};", source, re.S):
        for method in re.findall(r"virtual [^;(]*?WAVR_CALL (\w+)\(", body):
            lines.append(f"WAVR_EXPECT_STDCALL(decltype(&wavread::{name}::{method}));")
            methods += 1
    for alias in re.findall(r"using (\w+Proc) = ", source):
        lines.append(f"WAVR_EXPECT_STDCALL(wavread::{alias});")
    for member in re.findall(r"\(WAVR_CALL\* (\w+)\)\(void\* instance", source):
        lines.append(f"WAVR_EXPECT_STDCALL(decltype(wavread::InstanceBaseTable::{member}));")

# The interface has 18 C tables with 142 slots in all (base operations and the
# instance's table included), 8 export and callback types, and 73 C++ operations.
if slots < 142 or len(procs) < 8 or methods < 73:
    sys.exit(f"make_convention_checks: found only {slots} C slots, {len(procs)} export types, "
             f"{methods} C++ operations")
pathlib.Path(out).write_text("\n".join(lines) + "\n")
print(f"{slots} C table slots, {len(procs)} export and callback types, {methods} C++ operations")
