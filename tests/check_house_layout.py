"""Which top folder may include which: the module's folders (module/*) include host/
and each other downward, never common/, standin/, check/ or tools/; common/ includes
host/ alone; the stand-in and the checking layer know the module only through host/ and
share common/; the tools sit on top. No shipped folder includes tests/ (the tests'
fault plan and call log, tests/support/, stay out of the stand-in host's library and
the tools). A folder not named here fails too. Expects SOURCE (the source tree)."""
import os
import re
import sys
from pathlib import Path

ALLOWED = {
    "host": {"host", "wavread"},
    "module/framework": {"host", "module/framework"},
    "module/reader": {"host", "module/framework", "module/reader"},
    "module/delivery": {"host", "module/framework", "module/reader", "module/delivery"},
    "module/registration": {"host", "module/framework", "module/registration"},
    "common": {"host", "wavread", "common"},
    "standin": {"host", "wavread", "common", "standin"},
    "check": {"host", "common", "check"},
    "tools": {"host", "common", "standin", "tools"},
}
OUTSIDE = {"tests", "bench", "fuzz", "examples"}  # stand outside the shipped code


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())


def failures(source):
    found = []
    for folder, allowed in ALLOWED.items():
        for path in sources(source / folder):
            for line in path.read_text(errors="replace").splitlines():
                # A folder of the module is named with module/ before it.
                m = re.match(r'#include "(module/[a-z_]+|[a-z_]+)/', line)
                if m and m.group(1) not in allowed:
                    found.append(f"  {path}: {line}")
    # Every top folder with C++ sources is one of the above, or one that stands outside
    # the shipped code; so is every folder of the module.
    for top in sorted(source.iterdir()):
        code = any(p.suffix in (".h", ".cpp") for p in top.iterdir() if p.is_file()) if top.is_dir() else False
        if code and top.name not in ALLOWED and top.name not in OUTSIDE:
            found.append(f"  {top}: a folder the house's order does not name")
    for part in sorted((source / "module").iterdir()):
        if part.is_dir() and f"module/{part.name}" not in ALLOWED:
            found.append(f"  {part}: a folder of the module the house's order does not name")
    return found


if __name__ == "__main__":
    found = failures(Path(os.environ["SOURCE"]))
    if found:
        sys.exit("includes against the house's order:\n" + "\n".join(found))
    print("the house's includes follow its order")
