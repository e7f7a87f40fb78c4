"""info, plot, levels and extract tell one frame count for one file: info's frames,
plot's summary and the span of its time axis, levels' frames, and extract's ranges (the
frames a range past the end writes, the end a start past it is refused at) or, for a
coding without whole frames, the frames of its WAV output. The files are those whose
frames only the block align, the whole bytes of a sample or the first fact chunk tell."""
import re
from fractions import Fraction

from wavhost_run import (expect_equal, expect_match, fail, main, one_json, samples_path, tool_path, wavhost,
                         work_folder)

WORK = work_folder("frames_agree")
PICTURE = WORK / "wave.svg"
RANGE = WORK / "range.raw"
WAV_OUT = WORK / "range.wav"


def label_seconds(label):
    """A label of the time axis ("12ms", "0.5ms", "1.5s") in seconds, exactly."""
    m = re.fullmatch(r"([0-9]+(?:\.[0-9]+)?)(ms|s)", label)
    if not m:
        fail(f"the time axis label '{label}' is in no unit this test reads")
    return Fraction(m.group(1)) / (1000 if m.group(2) == "ms" else 1)


def expect_axis_spans(svg, frames, rate, what):
    """The time axis spans `frames` at `rate`: its last mark stands as far from its
    first (0) as its time is of the lanes' inner width, within a pixel."""
    lane = re.search(r'<rect class="lane" [^>]* width="([0-9]+)"', svg)
    if not lane:
        fail(f"{what}: no lane in the picture")
    inner = int(lane.group(1)) - 1
    marks = re.findall(r'<path d="M([0-9.]+) [0-9.]+v4"[^\n]*\n<text class="time"[^>]*>([^<]*)</text>', svg)
    if len(marks) < 2:
        fail(f"{what}: fewer than two time marks")
    columns = [re.fullmatch(r"([0-9]+)\.5", at) for at, _ in (marks[0], marks[-1])]
    if not all(columns):
        fail(f"{what}: a time mark off the middle of its column: {marks}")
    first_at, last_at, label = int(columns[0].group(1)), int(columns[1].group(1)), marks[-1][1]
    # (last - first) / inner = time / (frames / rate), within a pixel of the drawn width.
    off = abs(Fraction(last_at - first_at) / inner - label_seconds(label) * rate / frames)
    if off * inner > 1:
        fail(f"{what}: the mark {label} stands at column {last_at} from {first_at} of {inner}, "
             f"which is not where {frames} frames at {rate} Hz put it")


# file, sample rate, bytes of a frame (0: the coding has no whole frames), whether plot
# and levels read its coding
ROWS = [
    ("cases/pcm12_quad.wav", 8000, 8, True), ("cases/pcm12_packed.wav", 8000, 8, True),
    ("cases/pcm20_stereo.wav", 8000, 6, True), ("cases/pcm5_mono.wav", 8000, 1, True),
    ("cases/odd_block_align.wav", 22050, 6, True), ("cases/small_block_align.wav", 8000, 4, True),
    ("cases/ima_two_facts.wav", 8000, 0, True), ("ms_1s.wav", 22050, 0, True), ("cases/mp3_fact.wav", 44100, 0, False),
]


def one_count_for_one_file():
    for name, rate, frame_bytes, drawn in ROWS:
        wav = tool_path(samples_path(name))
        run = wavhost("info", "--field", "presentFrames", wav).expect(0, f"info {name}")
        expect_match(run.out.strip(), "^[0-9]+$", f"info {name}: its frames")
        frames = int(run.out)
        if frames < 2:
            fail(f"info {name}: {frames} frames are too few to show a count")

        PICTURE.unlink(missing_ok=True)
        plot = wavhost("plot", wav, "-o", tool_path(PICTURE))
        levels = wavhost("levels", wav, "--json")
        if drawn:
            plot.expect(0, f"plot {name}: {plot.err}")
            expect_match(plot.out, f": {frames} frames in ", f"plot {name}: the frames info counts ({frames})")
            expect_axis_spans(PICTURE.read_text(), frames, rate, f"plot {name}'s time axis")
            levels.expect(0, f"levels {name}: {levels.err}")
            expect_equal(one_json(levels.out, f"levels {name}")["frames"], frames, f"levels {name}: the frames info counts")
        else:
            plot.expect(1, f"plot {name}")
            expect_match(plot.err, "is not drawn", f"plot {name}")
            levels.expect(1, f"levels {name}")
            expect_match(levels.err, "is not measured", f"levels {name}")

        if frame_bytes > 0:
            # A range that runs past the end writes the frames there are, and says how many.
            RANGE.unlink(missing_ok=True)
            run = wavhost("extract", wav, "--frames", frames + 1, "-q", "-o", tool_path(RANGE))
            run.expect(0, f"extract {name} --frames {frames + 1}: {run.err}")
            expect_match(run.err, f"ends at frame {frames}, before the range does: {frames} frames written",
                         f"extract {name} --frames {frames + 1}")
            expect_equal(RANGE.stat().st_size, frames * frame_bytes, f"extract {name} --frames {frames + 1}: bytes written")
            # A range that starts at the end is refused by the same count.
            run = wavhost("extract", wav, "--start", frames, "-q", "-o", tool_path(RANGE))
            run.expect(1, f"extract {name} --start {frames}")
            expect_match(run.err, f"which holds {frames} frames", f"extract {name} --start {frames}")
        else:
            # No ranges; the WAV file of the whole data holds the frames info counts in the file.
            WAV_OUT.unlink(missing_ok=True)
            run = wavhost("extract", wav, "-q", "-o", tool_path(WAV_OUT))
            run.expect(0, f"extract {name} -o range.wav: {run.err}")
            again = wavhost("info", "--field", "presentFrames", tool_path(WAV_OUT)).out.strip()
            expect_equal(again, str(frames), f"info of extract {name}'s WAV output: the source's frames")


if __name__ == "__main__":
    main([one_count_for_one_file])
