"""wavhost --check against the direct run: catalogue, registry, info and extract in all
four modes on every sample file give the same output, the same exit status and the
same bytes, and the layer finds nothing (its one "wavhost: check:" line says so)."""
from wavhost_run import expect_equal, fail, main, sample, sample_table, tool_path, wavhost, work_folder

OUT = work_folder("wavhost_check")
NAMES = [row.name for row in sample_table()]
FILES = [sample(name) for name in NAMES]
# The layer's last line, when it found nothing; taken off before the errors are compared.
NOTHING_FOUND = "wavhost: check: no host mistakes found\n"


def without_the_check_line(run, what):
    at = run.err.rfind(NOTHING_FOUND)
    if at == -1:
        fail(f"{what}: the layer does not say it found nothing: {run.err}")
    return run.err[:at]


def compare(what, *arguments):
    """Runs one command directly and through the layer and compares the two."""
    direct = wavhost(*arguments)
    checked = wavhost("--check", *arguments)
    err = without_the_check_line(checked, what)
    expect_equal(checked.exit, direct.exit, f"{what}: the exit status through the layer")
    expect_equal(checked.out, direct.out, f"{what}: the output through the layer")
    expect_equal(err, direct.err, f"{what}: the errors through the layer (a check line is a violation)")


def reports():
    compare("catalogue", "catalogue", "--json")
    compare("registry", "registry", "--json")
    compare("info", "info", *FILES, "--json")
    compare("info, people's form", "info", *FILES)


MODES = [("default", []), ("--whole-file", ["--whole-file"]), ("--stream", ["--stream"]),
         ("--stream --whole-file", ["--stream", "--whole-file"])]


def extractions():
    for name, file in zip(NAMES, FILES):
        for index, (mode, flags) in enumerate(MODES, start=1):
            out = {road: OUT / f"{name}_{index}_{road}.raw" for road in ["direct", "checked"]}
            what = f"extract {name} {mode}"
            direct = wavhost("extract", file, "-o", tool_path(out["direct"]), "-q", *flags).expect(0, what)
            checked = wavhost("--check", "extract", file, "-o", tool_path(out["checked"]), "-q", *flags)
            err = without_the_check_line(checked, what)
            expect_equal(checked.exit, direct.exit, f"{what}: the exit status through the layer")
            expect_equal(err, direct.err, f"{what}: the errors through the layer")
            if out["checked"].read_bytes() != out["direct"].read_bytes():
                fail(f"{what}: the bytes through the layer differ")


if __name__ == "__main__":
    main([reports, extractions])
