"""The example host linked implicitly through WAVRead.lib reads every sample file as
the same host that loads the module and looks its exports up: the same lines, the same
exit status. It refuses --module, which it cannot honour."""
import os
from pathlib import Path

from wavhost_run import expect_equal, expect_in, fail, main, run_program, setting, tool_path


def samples():
    files = sorted(Path(setting("SAMPLES")).glob("*.wav"))
    if not files:
        fail(f"no sample files in {setting('SAMPLES')}")
    return files


def every_sample_reads_as_through_the_loader():
    for path in samples():
        linked = run_program(setting("LINKED_HOST"), tool_path(path))
        loading = run_program(setting("LOADING_HOST"), tool_path(path))
        expect_equal(linked.exit, loading.exit, f"{path.name}: exit")
        expect_equal(linked.out, loading.out, f"{path.name}: what the host saw")


def module_option_is_refused():
    run = run_program(setting("LINKED_HOST"), "--module", "elsewhere.dll", tool_path(samples()[0])).expect(2)
    expect_in("--module does not apply", run.err, "the linked host's word on --module")


if __name__ == "__main__":
    main([every_sample_reads_as_through_the_loader, module_option_is_refused])
