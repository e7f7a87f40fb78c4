"""wavhost on bad input: a file that is not a WAV file, a missing file, a compressed
file the module refuses, several files with bad ones among them, and outputs that
cannot be written. Each names the file on stderr with the reason and the status, exits
1, and leaves no output behind."""
import os
import re
import subprocess

from wavhost_run import (EMULATOR, expect_absent, expect_equal, expect_file_bytes, expect_match, expect_no_leftovers,
                         fail, json_lines, layout_of, main, one_json, samples_path, setting, tool_path, wavhost,
                         work_folder)

WORK = work_folder("failures")
FILES = {name: tool_path(samples_path(native)) for name, native in [
    ("pcm16", "pcm16.wav"), ("pcm8", "pcm8.wav"), ("not_a_wav", "not_a_wav.txt"),
    ("extensible24_48k", "extensible24_48k.wav"), ("missing", "missing.wav")]}

# file, status, status name, words, the reason that follows them on stderr
BAD_FILES = [
    ("not_a_wav", "0x800412C2", "badWaveFile", "not a usable WAV file",
     ": no RIFF header: the file begins with 'This' (54 68 69 73)"),
    ("extensible24_48k", "0x800412C2", "badWaveFile", "not a usable WAV file",
     ": format tag 0xFFFE (extensible), sub-format PCM at 48000 Hz: the samples are PCM, but this module takes every format tag other than 1 as compressed and reads those only up to 44100 Hz"),
    ("missing", "0x80041001", "fileAccess", "cannot open or read the file: No such file or directory", ""),
]


def one_bad_file_each():
    """The line on stderr and the JSON object on stdout; a failed extract leaves an
    existing OUT as it was."""
    for name, status, status_name, words, reason in BAD_FILES:
        file = FILES[name]
        run = wavhost("info", file).expect(1, f"info {name}")
        if name == "extensible24_48k":
            # A WAVE file the module refuses is still described from the tool's own
            # reading, with the refusal beside it.
            expect_match(run.out, f"\n  module           refuses the file: {words}: format tag 0xFFFE", f"info {name} stdout")
            expect_match(run.out, "\n  sample rate      48000 Hz\n", f"info {name} stdout")
            expect_match(run.out, "\n  frames           24000\n  duration         0.500 s", f"info {name} stdout")
        else:
            expect_equal(run.out, "", f"info {name} stdout")
        expect_equal(run.err, f"{file}: {words}{reason} ({status})\n", f"info {name} stderr")

        run = wavhost("info", "--json", file).expect(1, f"info --json {name}")
        report = one_json(run.out, f"info --json {name}")
        for key, value in [("path", file), ("status", status), ("statusName", status_name), ("error", words)]:
            expect_equal(report.get(key), value, f"info --json {name} {key}")
        if name == "extensible24_48k":
            expect_equal(report.get("sampleRate"), 48000, f"info --json {name} sampleRate")
            expect_equal(report.get("presentFrames"), 24000, f"info --json {name} presentFrames")
            if "frameCount" in report:
                fail(f"info --json {name} has the module's frameCount: {report['frameCount']}")
        # The object says it all: stderr stays quiet for a file that fails.
        expect_equal(run.err, "", f"info --json {name} stderr")

        out = WORK / f"{name}.raw"
        out.write_text("earlier content")
        run = wavhost("extract", file, "-o", tool_path(out)).expect(1, f"extract {name}")
        expect_equal(run.err, f"{file}: {words}{reason} ({status})\n", f"extract {name} stderr")
        expect_equal(out.read_text(), "earlier content", f"extract {name} kept OUT")
        wavhost("extract", file, "--stream", "-o", tool_path(out) + ".new").expect(1, f"extract --stream {name}")
        expect_absent(f"{out}.new", f"extract --stream {name} wrote its output")


def several_files():
    """A refused file that info describes from its own reading counts as described, with
    its duration; one it cannot describe at all counts among the files, not in the
    total duration; the bad ones are reported, the good ones still read, in order."""
    described = wavhost("info", FILES["pcm16"], FILES["extensible24_48k"]).out
    unread = wavhost("info", FILES["pcm16"], FILES["not_a_wav"]).out
    total = lambda out: (re.search(r"\ntotal [^\n]*\n$", out) or fail(f"no total line in {out!r}")).group(0)
    expect_match(total(unread), r"total +1 of 2 files described, 0\.500 s ", "info total with a refused file")
    expect_match(total(described), r"total +2 files, 1\.000 s ", "info total with a refused file that is described")

    run = wavhost("info", "--json", FILES["pcm16"], FILES["not_a_wav"], FILES["pcm8"], FILES["missing"])
    run.expect(1, "info with bad files among good ones")
    reports = json_lines(run.out, "info --json of four files")
    expect_equal(len(reports), 4, "info --json objects for four files")
    for index, (name, status) in enumerate([("pcm16", "0x00000000"), ("not_a_wav", "0x800412C2"),
                                            ("pcm8", "0x00000000"), ("missing", "0x80041001")]):
        expect_equal(reports[index]["path"], FILES[name], f"info --json object {index} path")
        expect_equal(reports[index]["status"], status, f"info --json object {index} status")
    expect_equal(run.err, "", "info --json stderr with two bad files")
    run = wavhost("info", FILES["pcm16"], FILES["missing"], FILES["pcm8"]).expect(1, "info for a person with a missing file")
    expect_match(run.out, r"^[^\n]*pcm16\.wav\n.*\n\n[^\n]*pcm8\.wav\n", "info for a person shows both good files")


def outputs_that_cannot_be_written():
    """Nothing is left behind."""
    # An existing folder as OUT: refused before any work. (A name that ends in / asks
    # for the files to go into that folder: extract_test.py.)
    (WORK / "folder").mkdir()
    folder = tool_path(WORK / "folder")
    run = wavhost("extract", FILES["pcm16"], "-o", folder).expect(1, "extract onto folder")
    expect_equal(run.err, f"{folder}: is a folder, not a file\n", "extract onto folder stderr")
    expect_equal(run.out, "", "extract onto folder stdout")
    # Before any work: not even the module is needed to tell.
    wavhost("--module", tool_path(WORK / "no-such-module"), "extract", FILES["pcm16"], "-o",
            folder).expect(1, "extract onto a folder, with no module")
    if not (WORK / "folder").is_dir():
        fail("extract replaced the folder")
    # OUT in a folder that does not exist: the temporary file cannot be made.
    run = wavhost("extract", FILES["pcm16"], "--whole-file", "-o", tool_path(WORK / "no/such/folder/out.raw"))
    run.expect(1, "extract into a missing folder")
    expect_match(run.err, r"^[^\n]*out\.raw: cannot create the output: [^\n]+\n$", "extract into a missing folder stderr")
    # A write that fails half way (natively: a file size limit of 8 KiB, with the
    # signal it raises ignored so that the write reports the error).
    if not EMULATOR:
        for mode in [[], ["--stream"]]:
            done = subprocess.run(["sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"", setting("WAVHOST"),
                                   "extract", FILES["pcm16"], "-o", str(WORK / "limited.raw"), "--piece", "1000", *mode],
                                  capture_output=True, text=True)
            expect_equal(done.returncode, 1, f"extract {mode} with a failing write")
            expect_match(done.stderr, r"^[^\n]*limited\.raw: cannot write the output: [^\n]+\n$",
                         f"extract {mode} with a failing write stderr")
            expect_absent(WORK / "limited.raw", f"extract {mode} with a failing write left its output")
    expect_no_leftovers(WORK, "failed extractions")
    expect_equal(sorted(os.listdir(WORK)), ["extensible24_48k.raw", "folder", "missing.raw", "not_a_wav.raw"],
                 "files in the work folder")


def a_file_cut_short():
    """Inside its sample data: what there is, with a warning."""
    data = samples_path("cut_short.wav").read_bytes()
    layout = layout_of(data)
    present = data[layout.data_offset:]
    cut = tool_path(samples_path("cut_short.wav"))
    for mode in [[], ["--stream"]]:
        run = wavhost("extract", cut, "-o", tool_path(WORK / "cut.raw"), *mode).expect(0, f"extract {mode} of a file cut short")
        expect_equal(run.err, f"{cut}: warning: the file ends {layout.data_size - len(present)} bytes before its sample data does\n",
                     f"extract {mode} of a file cut short stderr")
        expect_file_bytes(WORK / "cut.raw", present, f"extract {mode} of a file cut short")


if __name__ == "__main__":
    main([one_bad_file_each, several_files, outputs_that_cannot_be_written, a_file_cut_short])
