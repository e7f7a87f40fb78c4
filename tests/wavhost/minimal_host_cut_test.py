"""The example host on a file cut short inside its sample data: every road (pushed and
through the view, sample data and whole file) ends without a failure and delivers the
bytes present, though the data chunk declares more; the host stream's end-of-stream
answer under the view is the end, not a failure."""
import re
from pathlib import Path

from wavhost_run import expect_equal, main, run_program, setting, tool_path, work_folder

HEADER = 44
PRESENT = 1000  # sample bytes left of pcm16's 44100


def every_road_ends_at_the_cut():
    folder = work_folder("cut")
    whole = (Path(setting("SAMPLES")) / "pcm16.wav").read_bytes()
    cut = folder / "cut.wav"
    cut.write_bytes(whole[:HEADER + PRESENT])
    run = run_program(setting("MINIMAL_HOST"), "--module", tool_path(setting("MODULE")), tool_path(cut)).expect(0)
    deliveries = dict(re.findall(r"^delivery (\S+) status (0x[0-9A-F]+ bytes \d+)", run.out, re.M))
    expect_equal(deliveries, {
        "pushed": f"0x00000000 bytes {PRESENT}",
        "pushed-whole-file": f"0x00000000 bytes {HEADER + PRESENT}",
        "stream": f"0x00000000 bytes {PRESENT}",
        "stream-whole-file": f"0x00000000 bytes {HEADER + PRESENT}",
    }, "the example host's roads on the cut file")


if __name__ == "__main__":
    main([every_road_ends_at_the_cut])
