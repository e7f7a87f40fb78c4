"""extract's progress bar on a terminal (which `script` gives the tool) for a file cut
short inside its sample data: the bar runs to the bytes the file holds, pushed and
through the stream."""
import re

from wavhost_run import (emulated_command, expect_equal, expect_match, fail, main, on_terminal, samples_path, setting,
                         tool_path, wavhost, work_folder)

WORK = work_folder("progress")


def the_bar_runs_to_the_bytes_there_are():
    source = samples_path("long_cut.wav")
    size = source.stat().st_size
    out = WORK / "long.raw"
    for mode in [[], ["--stream"], ["--whole-file"]]:
        code, shown = on_terminal(emulated_command(setting("WAVHOST"), "extract", tool_path(source), "-o", tool_path(out),
                                                   *mode), WORK / "typescript")
        expect_equal(code, 0, f"extract {mode} on a terminal")
        expect_equal(out.stat().st_size, size if mode == ["--whole-file"] else size - 44,
                     f"extract {mode} on a terminal: bytes written")
        # The last drawing of the bar: full (Wine's console redraws each character with
        # escape sequences and wraps long lines: on_terminal takes those out).
        percentages = re.findall("[0-9]+%", shown)
        if len(percentages) < 2:
            fail(f"extract {mode} on a terminal drew no progress bar: {shown}")
        expect_equal(percentages[-1], "100%", f"extract {mode} on a terminal: the bar's end")
        expect_match(shown, "warning: the file ends [0-9]+ bytes before its sample data does",
                     f"extract {mode} on a terminal: the warning")


if __name__ == "__main__":
    main([the_bar_runs_to_the_bytes_there_are])
