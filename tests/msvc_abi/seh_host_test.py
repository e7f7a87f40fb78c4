"""A host that guards ReadSound with __try/__except catches the structured exception
its own callback raised inside the module, at every point where the module calls the
host back during ReadSound, then takes the source back and releases the reader and
the instance without a crash; a fresh instance then reads the file to its end. The
same through the checking layer, which must leave nothing dangling either."""
from wavhost_run import expect_equal, main, run_program, sample, setting, tool_path

POINTS = ["GetBuffer", "CommitBuffer", "stream-Read", "TakeStream"]


def survives(*module):
    run = run_program(setting("SEH_HOST"), sample("pcm16"), *module, timeout=120)
    lines = [line for line in run.out.splitlines() if not line.startswith("catalogue ")]
    expected = [f"raise {point} caught 1 released" for point in POINTS]
    expected.append("after read status 0x00000000 bytes 44100")
    expect_equal(lines, expected, f"what the host saw{' through ' + module[0] if module else ''}")
    run.expect(0, "the host that caught its own exceptions")


def host_survives_its_own_exception():
    survives()


def host_survives_it_through_the_layer():
    survives(tool_path(setting("LAYER")))


if __name__ == "__main__":
    main([host_survives_its_own_exception, host_survives_it_through_the_layer])
