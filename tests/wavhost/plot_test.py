"""wavhost plot: the pictures of known tones checked column by column by plot_check
(amplitude, period, silence), as SVG and as PNG (on every target, Windows under Wine
too) decoded by stb_image; the compressed codings against a peer's decoding; the time
axis, the lanes' names, clipping marks, many channels; the encodings that are not
drawn, and what the options refuse. Expects SCRIPT (may be empty) besides the
harness's settings."""
import hashlib
import re

from wavhost_run import (emulated_command, expect_absent, expect_equal, expect_match, expect_no_leftovers, fail,
                         main, on_terminal, run_program, sample, samples_path, setting, tool_path, wavhost,
                         work_folder)

WORK = work_folder("plot")
KINDS = ["svg", "png"]
TONES = ["8_unsigned-integer_1", "16_signed-integer_1", "24_signed-integer_1", "32_signed-integer_1",
         "32_floating-point_1", "64_floating-point_1", "16_signed-integer_2"]


def plot_check(picture, frames, rate, *lanes, what):
    run_program(setting("PLOT_CHECK"), tool_path(picture), frames, rate, *lanes).expect(0, f"plot_check of {what}")


def svg_texts(svg, kind):
    """The texts of the SVG's <text class="KIND"> elements, in order."""
    return re.findall(rf'<text class="{kind}"[^>]*>([^<]*)</text>', svg)


def known_tones():
    """8000 frames at 8000 per second, 100 Hz (300 Hz on the right) at half of full
    scale, silent from frame 4000. 854 pixels leave 800 columns: 10 frames each, 8
    columns per period of 100 Hz."""
    for tone in TONES:
        lanes = ["100:0.5:4000"]
        height = 200
        if tone.endswith("_2"):
            lanes.append("300:0.5:4000")
            height = 360
        for kind in KINDS:
            picture = WORK / f"{tone}.{kind}"
            run = wavhost("plot", sample(f"plot_{tone}"), "-o", tool_path(picture), "--width", 854, "--height", height)
            run.expect(0, f"plot {tone} as {kind}")
            expect_match(run.out, rf"plot_{tone}\.wav: 8000 frames in (1 channel|2 channels) drawn to ",
                         f"plot {tone} as {kind}")
            plot_check(picture, 8000, 8000, *lanes, what=f"{tone} as {kind}")
    # Fewer frames than columns: 16000 columns, two for each frame.
    for kind in KINDS:
        picture = WORK / f"wide.{kind}"
        wavhost("plot", sample("plot_16_signed-integer_1"), "-o", tool_path(picture), "--width", 16054, "--height",
                200).expect(0, f"plot across 16000 columns as {kind}")
        plot_check(picture, 8000, 8000, "100:0.5:4000", what=f"16000 columns as {kind}")
    # The time axis in seconds: marks every 0.1 s from 0 to 1 s.
    svg = (WORK / "16_signed-integer_1.svg").read_text()
    marks = svg_texts(svg, "time")
    for label in ["0s", "0.1s", "0.5s", "1s"]:
        if label not in marks:
            fail(f"the time axis has no mark {label}: {marks}")
    if ">1.1s<" in svg:
        fail("the time axis goes past the end of the sound")


def compressed_codings():
    """Each picture is the very picture of the peer's decoding into 16-bit PCM (same
    frames, same levels), so the decoders agree with the peers sample for sample, the
    block codings in mono and in stereo."""
    for coding in ["a-law", "u-law", "ima-adpcm", "ms-adpcm"]:
        for channels in [1, 2]:
            name = f"plot_{coding}_{channels}"
            if not samples_path(f"{name}_decoded.wav").exists():
                continue  # no ffmpeg for Microsoft ADPCM
            for kind in KINDS:
                for source in [name, f"{name}_decoded"]:
                    run = wavhost("plot", sample(source), "-o", tool_path(WORK / f"{source}.{kind}"), "--height", 360)
                    run.expect(0, f"plot {source} as {kind}")
                    expect_match(run.out, rf"{source}\.wav: 8000 frames in", f"plot {source} as {kind}")
                if (WORK / f"{name}.{kind}").read_bytes() != (WORK / f"{name}_decoded.{kind}").read_bytes():
                    fail(f"the {kind} picture of {name} is not that of the peer's decoding")


def refused_files():
    """Encodings plot does not draw are refused with their name, and nothing is
    written; a file the module refuses is refused with its reason, as info gives it."""
    for name, words in [("gsm", r"format tag 49 \(GSM 6.10\) with 0 bits per sample is not drawn")]:
        picture = WORK / f"{name}.svg"
        run = wavhost("plot", sample(name), "-o", tool_path(picture)).expect(1, f"plot {name}")
        expect_match(run.err, rf"{name}\.wav: {words}: plot draws PCM of 1 to 32 bits, IEEE float of 32 or 64 bits, A-law and .+-law of 8 bits, and IMA and Microsoft ADPCM of 4 bits\n$",
                     f"plot {name} stderr")
        expect_absent(picture, f"plot {name} wrote a picture")
    run = wavhost("plot", sample("float_48k"), "-o", tool_path(WORK / "refused.svg")).expect(1, "plot of a refused file")
    expect_match(run.err, r"float_48k\.wav: not a usable WAV file: format tag 3 \(IEEE float\) at 48000 Hz",
                 "plot of a refused file")


def options():
    file = sample("pcm16")
    picture = tool_path(WORK / "wave.svg")
    needs_width = "--width needs a number of pixels from 70 to 16384"
    # arguments, exit, what stderr says
    cases = [
        ([file, "-o", tool_path(WORK / "wave.gif")], 2, r"must end in \.png or \.svg"),
        ([file], 2, "no picture file given"),
        ([file, "-o", picture, "--width", "0"], 2, needs_width),
        ([file, "-o", picture, "--width", "20"], 2, needs_width),
        ([file, "-o", picture, "--width", "69"], 2, needs_width),
        ([file, "-o", picture, "--width", "16385"], 2, needs_width),
        ([file, "-o", picture, "--height", "47"], 2, "--height needs a number of pixels from 48 to 16384"),
        ([file, "-o", picture, "--height", "73"], 2, "--height must be at least 74 for the 2 channel lanes of "),
        ([file, "-o", picture, "--format", "gif"], 2, "--format must be png or svg: gif"),
        ([file, "-o", picture, "--format", "png"], 2, "--format png disagrees with "),
    ]
    for arguments, code, words in cases:
        run = wavhost("plot", *arguments).expect(code, f"plot {arguments}")
        expect_match(run.err, words, f"plot {arguments} stderr")
    # The smallest sizes themselves are drawn.
    wavhost("plot", file, "-o", picture, "--width", 70, "--height", 74).expect(0, "plot at the smallest size")


def to_standard_output():
    """-o - writes the picture alone: SVG, or PNG with --format png; never to a terminal."""
    file = sample("plot_16_signed-integer_1")
    run = wavhost("plot", file, "-o", "-", "--width", 854, "--height", 200, out_file=WORK / "stdout.svg")
    run.expect(0, f"plot -o -: {run.err}")
    if (WORK / "stdout.svg").read_bytes() != (WORK / "16_signed-integer_1.svg").read_bytes():
        fail("plot -o - wrote other bytes than plot -o FILE.svg")
    run = wavhost("plot", file, "-o", "-", "--format", "png", "--width", 854, "--height", 200,
                  out_file=WORK / "stdout.png")
    run.expect(0, f"plot -o - --format png: {run.err}")
    digest = lambda name: hashlib.sha256((WORK / name).read_bytes()).hexdigest()
    expect_equal(digest("stdout.png"), digest("16_signed-integer_1.png"), "plot -o - --format png against plot -o FILE.png")
    if setting("SCRIPT", ""):
        code, shown = on_terminal(emulated_command(setting("WAVHOST"), "plot", file, "-o", "-"), WORK / "typescript")
        expect_equal(code, 2, "plot -o - on a terminal")
        expect_match(shown, "standard output is a terminal", "plot -o - on a terminal")
        if "<svg" in shown:
            fail("plot -o - wrote the picture to a terminal")
        (WORK / "typescript").unlink()


def time_axis_units():
    """Units that suit the length: 10 frames in milliseconds, 90 s in minutes and
    seconds, more than an hour in hours, minutes and seconds."""
    for name, labels, beyond in [("plot_10_frames", ["0ms", "0.2ms", "1ms", "1.2ms"], "1.4ms"),
                                 ("plot_90_seconds", ["0:00", "0:10", "1:00", "1:30"], "1:40"),
                                 ("plot_hour", ["0:00:00", "0:10:00", "1:00:00"], "1:10:00")]:
        picture = WORK / f"{name}.svg"
        wavhost("plot", sample(name), "-o", tool_path(picture)).expect(0, f"plot {name}")
        marks = svg_texts(picture.read_text(), "time")
        for label in labels:
            if label not in marks:
                fail(f"the time axis of {name} has no mark {label}: {marks}")
        if beyond in marks:
            fail(f"the time axis of {name} goes past the end: {marks}")
    if any(mark.endswith("s") for mark in marks):
        fail(f"an hour's time axis counts seconds: {marks}")
    # 10 frames across 800 columns: every column meets the next, in PNG as in SVG.
    for kind in KINDS:
        picture = WORK / f"ten.{kind}"
        wavhost("plot", sample("plot_10_frames"), "-o", tool_path(picture), "--width", 854, "--height",
                200).expect(0, f"plot of 10 frames as {kind}")
        plot_check(picture, 10, 8000, "100:0.5:10", what=f"10 frames as {kind}")


def lane_names():
    """Named by the speakers of the channel mask, else ch1..chN; a single plain channel
    has no name. Each name stands on a box of the background drawn after the envelope."""
    for name, expected in [("plot_six", ["FL", "FR", "FC", "LFE", "BL", "BR"]),
                           ("plot_16_signed-integer_2", ["ch1", "ch2"]), ("plot_16_signed-integer_1", [])]:
        picture = WORK / "names.svg"
        wavhost("plot", sample(name), "-o", tool_path(picture)).expect(0, f"plot {name}")
        svg = picture.read_text()
        expect_equal(svg_texts(svg, "name"), expected, f"the lanes' names of {name}")
        if expected and not svg.rfind('<rect class="name"') > svg.rfind('<path class="envelope"'):
            fail(f"the lanes' names of {name} lie under the envelope")


def clipped_columns():
    """sox clipped the left channel of plot_clipped, not the right one at half its
    level; the tones of the other cases stay below full scale."""
    picture = WORK / "clipped.svg"
    wavhost("plot", sample("plot_clipped"), "-o", tool_path(picture), "--width", 854).expect(0, "plot of a clipped tone")
    svg = picture.read_text()
    expect_equal(svg.count('<path class="clipped"'), 1, "lanes with clipped columns")
    marks = re.search(r'<path class="clipped" d="([^"]*)"', svg).group(1)
    # 800 frames in 800 columns, one period of 100 Hz in 80 frames: sox clips about a
    # third of each period.
    columns = marks.count("M")
    if not 100 <= columns <= 600:
        fail(f"{columns} clipped columns in the loud tone")
    if 'class="clipped"' in (WORK / "16_signed-integer_2.svg").read_text():
        fail("a tone at half of full scale is marked clipped")


def many_channels():
    """The default height stays within the largest picture (16384), and a file with
    more channels than lanes of the smallest size fit there is refused."""
    picture = WORK / "many.svg"
    run = wavhost("plot", tool_path(samples_path("cases/channels_629.wav")), "-o", tool_path(picture))
    run.expect(0, f"plot of 629 channels: {run.err}")
    svg = picture.read_text()
    height = int(re.search(r'height="([0-9]+)"', svg).group(1))
    if height > 16384:
        fail(f"plot of 629 channels: the default height is {height}, above 16384")
    expect_equal(svg.count('<rect class="lane"'), 629, "plot of 629 channels: its lanes")
    for kind in KINDS:
        too_many = WORK / f"too_many.{kind}"
        run = wavhost("plot", tool_path(samples_path("cases/channels_700.wav")), "-o", tool_path(too_many))
        run.expect(1, f"plot of 700 channels to {kind}")
        expect_match(run.err, "its 700 channels do not fit into a picture of at most 16384 pixels: plot draws up to 629 channels",
                     f"plot of 700 channels to {kind}")
        expect_absent(too_many, "plot of 700 channels wrote a picture")


def last_time_label_inside():
    """Right-aligned where centring on its mark would cut it off at the right edge."""
    for width in [1000, 1013, 854]:
        picture = WORK / "edge.svg"
        wavhost("plot", sample("plot_clipped"), "-o", tool_path(picture), "--width", width).expect(0, f"plot --width {width}")
        labels = re.findall(r'<text class="time" x="([0-9.]+)"([^>]*)>([^<]*)<', picture.read_text())
        if not labels:
            fail(f"plot --width {width}: no time labels")
        for x, rest, text in labels:
            # 6.5 pixels a character, as the writer reckons a 10-pixel sans-serif text.
            right = float(x) if 'text-anchor="end"' in rest else float(x) + len(text) * 6.5 / 2
            if right > width:
                fail(f"plot --width {width}: the time label {text} at {x} reaches past the right edge")
    expect_no_leftovers(WORK, "plot")


if __name__ == "__main__":
    main([known_tones, compressed_codings, refused_files, options, to_standard_output, time_axis_units, lane_names,
          clipped_columns, many_channels, last_time_label_inside])
