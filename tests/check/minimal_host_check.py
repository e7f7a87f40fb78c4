"""The C example host reads every sample file with the module and then with the
checking layer in its place: the same lines on its output, the same bytes saved, and
no violation in the layer's report. Expects MINIMAL_HOST, LAYER and LOG (the layer's
report, also in WAVREAD_CHECK_LOG) besides the harness's settings."""
import os
import re
from pathlib import Path

from wavhost_run import expect_equal, fail, main, run_program, sample, sample_table, setting, tool_path, work_folder

FILES = [sample(row.name) for row in sample_table()]
# The lines that name the module's file are the only ones allowed to differ.
MODULE_LINE = r"[^\n]*(WAVRead|WAVReadCheck)\.(so|dll)[^\n]*\n"


def through_the_layer():
    Path(setting("LOG")).unlink(missing_ok=True)
    runs = {}
    for road, module in [("direct", setting("MODULE")), ("checked", setting("LAYER"))]:
        saved = work_folder(f"minimal_host_{road}")
        runs[road] = run_program(setting("MINIMAL_HOST"), "--module", tool_path(module), "--save", tool_path(saved),
                                 *FILES).expect(0, f"the minimal host, {road}")
    direct, checked = runs["direct"], runs["checked"]
    expect_equal(re.sub(MODULE_LINE, "", checked.out), re.sub(MODULE_LINE, "", direct.out),
                 "the minimal host's output through the layer")
    expect_equal(checked.err, direct.err, "the minimal host's errors through the layer")
    work = Path(setting("WORK"))
    saved = sorted(os.listdir(work / "minimal_host_direct"))
    if not saved:
        fail("the minimal host saved nothing")
    expect_equal(sorted(os.listdir(work / "minimal_host_checked")), saved, "the files saved through the layer")
    for name in saved:
        if (work / "minimal_host_checked" / name).read_bytes() != (work / "minimal_host_direct" / name).read_bytes():
            fail(f"{name} saved through the layer differs")
    log = Path(setting("LOG"))
    if log.exists() and '"event":"violation"' in log.read_text(errors="replace"):
        fail(f"the layer reported violations of the C host:\n{log.read_text(errors='replace')}")


if __name__ == "__main__":
    main([through_the_layer])
