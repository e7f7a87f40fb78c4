"""extract beyond one file to one OUT: to standard output when no -o is given (never to
a terminal), several files into a folder (--into DIR, -o DIR/), and a range of frames
or seconds cut at whole frames, refused where a coding has no whole frames; --wav
writes the range as a WAV file in the source's own format chunk. Expects SOX and SCRIPT
(may be empty) besides the harness's settings."""
import os
import shutil
import subprocess

from wavhost_run import (emulated_command, expect_absent, expect_equal, expect_file_bytes, expect_match,
                         expect_no_leftovers, fail, layout_of, le_value, main, on_terminal, sample, sample_data,
                         samples_path, setting, tool_path, wavhost, work_folder)

WORK = work_folder("extract")
PCM16 = sample("pcm16")
PCM16_DATA = sample_data("pcm16")  # 2 channels of 16 bits: 4 bytes a frame, 22050 Hz
TONE_DATA = sample_data("tone")
RANGE = WORK / "range.raw"


def prepare():
    (WORK / "in" / "sub").mkdir(parents=True)
    (WORK / "out").mkdir()
    shutil.copyfile(samples_path("pcm16.wav"), WORK / "in" / "b.wav")
    shutil.copyfile(samples_path("tone.wav"), WORK / "in" / "sub" / "a.wav")


def fresh_out():
    shutil.rmtree(WORK / "out", ignore_errors=True)
    (WORK / "out").mkdir()


def to_standard_output_unless_a_terminal():
    run = wavhost("extract", PCM16, out_file=WORK / "piped.raw")
    run.expect(0, f"extract FILE > out: {run.err}")
    expect_file_bytes(WORK / "piped.raw", PCM16_DATA, "extract FILE > out")
    expect_match(run.err, "bytes written to standard output", "extract FILE > out stderr")
    if setting("SCRIPT", ""):
        code, shown = on_terminal(emulated_command(setting("WAVHOST"), "extract", PCM16), WORK / "typescript")
        expect_equal(code, 2, "extract FILE on a terminal")
        expect_match(shown, "standard output is a terminal", "extract FILE on a terminal")


def into_a_folder():
    out = tool_path(WORK / "out")
    for how in (["--into", out], ["-o", f"{out}/"]):
        fresh_out()
        run = wavhost("extract", "-r", tool_path(WORK / "in"), *how)
        run.expect(0, f"extract -r {how}: {run.err}")
        expect_file_bytes(WORK / "out" / "b.raw", PCM16_DATA, f"extract {how}: b.raw")
        expect_file_bytes(WORK / "out" / "a.raw", TONE_DATA, f"extract {how}: a.raw")
        expect_match(run.out, r"^[^\n]*b\.wav: [0-9]+ bytes written to [^\n]*b\.raw\n[^\n]*a\.wav: [0-9]+ bytes written to [^\n]*a\.raw\n$",
                     f"extract {how}: a summary line per file, in order")
    whole = samples_path("pcm16.wav").read_bytes()
    layout = layout_of(whole)
    run = wavhost("extract", "--whole-file", PCM16, tool_path(WORK / "in" / "sub" / "a.wav"), "--into", out)
    run.expect(0, "extract --whole-file --into")
    expect_file_bytes(WORK / "out" / "pcm16.wav", whole[:layout.data_offset + layout.data_size],
                      "extract --whole-file --into: NAME.wav")
    # A file that fails is named; the others are still written.
    fresh_out()
    run = wavhost("extract", tool_path(samples_path("not_a_wav.txt")), PCM16, "--into", out)
    run.expect(1, "extract --into with a bad file")
    expect_match(run.err, r"^[^\n]*not_a_wav\.txt: not a usable WAV file", "extract --into with a bad file")
    expect_file_bytes(WORK / "out" / "pcm16.raw", PCM16_DATA, "extract --into: the good file")
    expect_no_leftovers(WORK / "out", "extract --into with a bad file")
    # The folder must be there; nothing is written otherwise.
    none = tool_path(WORK / "no-folder-yet")
    for how in (["--into", none], ["-o", f"{none}/"]):
        run = wavhost("extract", PCM16, *how)
        run.expect(1, f"extract {how}")
        expect_match(run.err, "no-folder-yet/?: is not a folder; make it first", f"extract {how}")
    expect_absent(WORK / "no-folder-yet", "extract made the folder it was not given")


# arguments, first frame, frames: bytes first × 4 to (first + frames) × 4 of the data.
RANGES = [
    (["--start", "100", "--end", "300"], 100, 200),
    (["--frames", "10"], 0, 10),
    (["--start", "11000"], 11000, 25),
    # 0.25 s at 22050 Hz is 5512.5 frames: to the nearest, 5513.
    (["--start", "0.1s", "--frames", "0.25s"], 2205, 5513),
    # The same times written as a clock, in milliseconds and in bare seconds.
    (["--start", "0:00.1", "--frames", "250ms"], 2205, 5513),
    (["--start", "0.1", "--end", "0.35"], 2205, 5513),
    (["--start", "100ms", "--end", "0:00:00.35"], 2205, 5513),
    (["--end", "0.5s"], 0, 11025),
]

# arguments, exit, words: an empty range is a usage error; one that starts at or past
# the end of the sample data (11025 frames) an error of the file.
REFUSED_RANGES = [
    (["--start", "0.5s", "--end", "0.25s"], 2,
     "the range is empty: it ends at frame 5513, not after its start at frame 11025"),
    (["--frames", "0"], 2, "the range is empty"),
    (["--start", "0.5s", "--frames", "0.25s"], 1,
     "the range starts at frame 11025, at or past the end of the sample data, which holds 11025 frames"),
    (["--start", "1s"], 1, "the range starts at frame 22050, at or past the end"),
]


def ranges():
    for road in ([], ["--stream"]):
        for arguments, first, frames in RANGES:
            RANGE.unlink(missing_ok=True)
            run = wavhost("extract", PCM16, *road, *arguments, "-o", tool_path(RANGE))
            run.expect(0, f"extract {road} {arguments}: {run.err}")
            expect_file_bytes(RANGE, PCM16_DATA[first * 4:(first + frames) * 4], f"extract {road} {arguments}")
    # A range past the end of the sample data is written as far as it goes, with a warning.
    run = wavhost("extract", PCM16, "--start", "11000", "--frames", "100", "-o", tool_path(RANGE))
    expect_match(run.err, "warning: the sample data ends at frame 11025, before the range does: 25 frames written",
                 "extract past the end")
    run = wavhost("extract", PCM16, "--start", "100", "--frames", "100", "-o", tool_path(RANGE))
    expect_equal(run.err, "", "extract of a range inside the data: no warning")
    # Float and A-law have whole frames too.
    run = wavhost("extract", sample("float32"), "--start", "3", "--frames", "5", "-o", tool_path(RANGE))
    run.expect(0, "extract float32 --start 3 --frames 5")
    expect_file_bytes(RANGE, sample_data("float32")[12:32], "extract float32 --start 3 --frames 5")
    # A block coding has no whole frames of bytes: refused, and nothing written.
    RANGE.unlink(missing_ok=True)
    for name in ["ima_adpcm", "ms_adpcm", "gsm"]:
        run = wavhost("extract", sample(name), "--start", "10", "-o", tool_path(RANGE))
        run.expect(1, f"extract {name} --start 10")
        expect_match(run.err, "a range is cut at whole frames, and this coding has none", f"extract {name} --start 10")
        expect_absent(RANGE, f"extract {name} --start 10 wrote its output")
    # Neither an empty range nor one past the end writes anything.
    for arguments, code, words in REFUSED_RANGES:
        for road in ([], ["--stream"]):
            RANGE.unlink(missing_ok=True)
            run = wavhost("extract", PCM16, *road, *arguments, "-o", tool_path(RANGE))
            run.expect(code, f"extract {road} {arguments}")
            expect_match(run.err, words, f"extract {road} {arguments}")
            expect_absent(RANGE, f"extract {road} {arguments} wrote its output")
    expect_no_leftovers(WORK, "extract of ranges")


def a_file_cut_inside_a_frame():
    """Whole frames, and a word of what was left out."""
    whole = samples_path("pcm16.wav").read_bytes()
    layout = layout_of(whole)
    cut = WORK / "cut.wav"
    cut.write_bytes(whole[:layout.data_offset + 10001])
    whole_frames = PCM16_DATA[:10000]
    for arguments, expected in (([], whole_frames), (["--start", "2000"], whole_frames[8000:])):
        run = wavhost("extract", tool_path(cut), *arguments, "-o", tool_path(RANGE))
        run.expect(0, f"extract of a file cut inside a frame {arguments}: {run.err}")
        expect_file_bytes(RANGE, expected, f"extract {arguments} of a file cut inside a frame")
        expect_match(run.err, r"the sample data ends inside a frame \(of 4 bytes\): 1 byte after the last whole frame left out",
                     f"extract of a file cut inside a frame {arguments}")
    # A range past the end of a file cut short: both the file's shortfall and the range's.
    run = wavhost("extract", tool_path(cut), "--start", "2000", "--frames", "100000", "-o", tool_path(RANGE))
    run.expect(0, f"extract of a range past the end of a file cut short: {run.err}")
    expect_file_bytes(RANGE, whole_frames[8000:], "extract of a range past the end of a file cut short")
    expect_match(run.err, f"warning: the file ends {layout.data_size - 10001} bytes before its sample data does",
                 "extract of a range past the end of a file cut short")
    expect_match(run.err, "warning: the sample data ends at frame 2500, before the range does: 500 frames written",
                 "extract of a range past the end of a file cut short")


def as_a_wav_file():
    """--wav (or an OUT named .wav): the range in the file's own format chunk byte for
    byte (the extensible one of pcm24 too), which sox reads back. 301 frames: pcm8
    (mono) has data of odd size, which a pad byte ends."""
    for name in ["pcm8", "pcm16", "pcm24", "float32"]:
        source = samples_path(f"{name}.wav").read_bytes()
        src = layout_of(source)
        start = src.data_offset + 100 * src.block_align
        expected_data = source[start:start + 301 * src.block_align]
        for how, written in ((["--wav", "-o"], WORK / "range.out"), (["-o"], WORK / "range.WAV")):
            shown = f"{' '.join(how)} {written.name}"
            run = wavhost("extract", sample(name), "--start", "100", "--frames", "301", *how, tool_path(written))
            run.expect(0, f"extract {name} {shown}: {run.err}")
            out = written.read_bytes()
            got = layout_of(out)
            expect_equal((got.tag, got.extension), (src.tag, src.extension), f"extract {name} {shown}: format chunk")
            expect_equal(out[got.data_offset:got.data_offset + len(expected_data)], expected_data,
                         f"extract {name} {shown}: sample data")
            expect_equal(le_value(out, 4, 4), len(out) - 8, f"extract {name} {shown}: RIFF size")
            sox = subprocess.run([setting("SOX"), "--i", "-s", str(written)], capture_output=True, text=True)
            expect_equal((sox.returncode, sox.stdout.strip()), (0, "301"), f"sox reads the range of {name} written {shown}")
            # A fact chunk with the frames for float (not PCM, also not extensible PCM).
            fact = out[:got.data_offset].find(b"fact")
            if name == "float32":
                if fact < 0:
                    fail(f"extract {name} {shown}: no fact chunk")
                expect_equal(le_value(out, fact + 8, 4), 301, f"extract {name} {shown}: the fact chunk's frames")
            elif fact >= 0:
                fail(f"extract {name} {shown}: a fact chunk in a PCM file")
            written.unlink()


def pcm_between_whole_bytes():
    """PCM of 12 bits in 16 has frames by its block align (8 bytes for 4 channels):
    ranges are cut at them, and plot and levels read it."""
    source = samples_path("cases/pcm12_quad.wav").read_bytes()
    layout = layout_of(source)
    start = layout.data_offset + 10 * 8
    twelve = tool_path(samples_path("cases/pcm12_quad.wav"))
    RANGE.unlink(missing_ok=True)
    run = wavhost("extract", twelve, "--start", "10", "--frames", "5", "-o", tool_path(RANGE))
    run.expect(0, f"extract of 12-bit PCM --start 10 --frames 5: {run.err}")
    expect_file_bytes(RANGE, source[start:start + 40], "extract of 12-bit PCM --start 10 --frames 5")
    run = wavhost("plot", twelve, "-o", tool_path(WORK / "twelve.svg"))
    run.expect(0, f"plot of 12-bit PCM: {run.err}")
    expect_match(run.out, "100 frames in 4 channels drawn to", "plot of 12-bit PCM")
    (WORK / "twelve.svg").unlink()
    run = wavhost("levels", twelve)
    run.expect(0, f"levels of 12-bit PCM: {run.err}")
    expect_match(run.out, "100 frames in 4 channels\n", "levels of 12-bit PCM")
    wavhost("extract", PCM16, "--wav", "--whole-file", "-o", tool_path(RANGE)).expect(2, "extract --wav --whole-file")
    expect_no_leftovers(WORK, "extract --wav")


if __name__ == "__main__":
    prepare()
    main([to_standard_output_unless_a_terminal, into_a_folder, ranges, a_file_cut_inside_a_frame, as_a_wav_file,
          pcm_between_whole_bytes])
