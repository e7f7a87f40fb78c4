"""The folders of tools/ include one way only, downward in this order: a file may
include its own folder and those before it, never one after it; a folder the order
does not name fails too. Expects TOOLS (the tools/ folder)."""
import os
import re
import sys
from pathlib import Path

ORDER = ["report", "cli", "files", "wav", "session", "picture", "commands"]


def failures(tools):
    found = []
    for rank, folder in enumerate(ORDER):
        for path in sorted(p for p in (tools / folder).glob("*") if p.suffix in (".h", ".cpp")):
            for line in path.read_text(errors="replace").splitlines():
                m = re.match(r'#include "tools/([a-z]+)/', line)
                if m and (m.group(1) not in ORDER or ORDER.index(m.group(1)) > rank):
                    found.append(f"  {path}: {line}")
    for folder in sorted(tools.iterdir()):
        if folder.is_dir() and folder.name not in ORDER:
            found.append(f"  {folder}: a folder the order does not name")
    return found


if __name__ == "__main__":
    found = failures(Path(os.environ["TOOLS"]))
    if found:
        sys.exit(f"includes against the order {' '.join(ORDER)}:\n" + "\n".join(found))
    print("the tools' includes follow their order")
