"""levels --loudness against ffmpeg's ebur128 filter (peak=true) on PCM and float files:
integrated loudness within 0.1 LU, loudness range within 0.1 LU and true peak within
0.1 dB of the figures ffmpeg prints (to one decimal, so 0.05 more is allowed for its
rounding). The true peak of broadband noise lies between samples where the two
interpolators differ (ffmpeg resamples to 48 kHz, then to 192 kHz; libebur128
oversamples by its own filter): there the tolerance of EBU Tech 3341, +0.2 / -0.4 dB; --total over several files against ffmpeg on the files joined; and the
levels of samples no meter should trust: NaN, infinities, huge floats, A-law at its
extremes, each against figures worked out here."""
import json
import math
import re
import struct
import subprocess

from wavhost_run import expect_equal, expect_in, expect_near, fail, main, setting, tool_path, wavhost, work_folder

SOX = setting("SOX")
FFMPEG = setting("FFMPEG")
ROUNDING = 0.05  # ffmpeg prints one decimal

# Sound a person measures: noise and tones that rise, fall and swing, of every stored
# width, 1 and 2 channels (ffmpeg measures at 48 kHz, resampling the others). The
# noise files' true peaks are held to Tech 3341's tolerance (NOISE).
NOISE = {"pink16", "brown24", "white16_22k", "pink_f64", "pink32"}
FILES = [
    ("tone16", 44100, 2, ["-b", "16"], ["synth", "12", "sine", "997", "sine", "60", "vol", "0.8"]),
    ("pink16", 44100, 2, ["-b", "16"], ["synth", "30", "pinknoise", "vol", "0.3", "fade", "5", "30", "10"]),
    ("brown24", 44100, 1, ["-b", "24"], ["synth", "25", "brownnoise", "vol", "0.5", "tremolo", "0.2", "60"]),
    ("sweep_f32", 44100, 2, ["-e", "floating-point", "-b", "32"],
     ["synth", "20", "sine", "300-3000", "vol", "0.7", "tremolo", "0.1", "80"]),
    ("white16_22k", 22050, 1, ["-b", "16"], ["synth", "20", "whitenoise", "vol", "0.2", "fade", "0", "20", "15"]),
    ("pink_f64", 44100, 2, ["-e", "floating-point", "-b", "64"], ["synth", "20", "pinknoise", "vol", "0.9", "fade", "3", "20", "3"]),
    ("steps8", 48000, 1, ["-e", "unsigned-integer", "-b", "8"],
     ["synth", "8", "sine", "1000", "vol", "0.5", ":", "synth", "6", "pinknoise", "vol", "0.1"]),
    # Quiet, fading to the silence gate: its range ends at -69.8 LUFS, just above -70.
    ("quiet24", 44100, 1, ["-b", "24"], ["synth", "30", "sine", "1000", "vol", "0.0006", "fade", "0", "30", "28"]),
    ("pink32", 44100, 2, ["-e", "signed-integer", "-b", "32"], ["synth", "15", "pinknoise", "vol", "0.6"]),
]


def run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{what}: {' '.join(command)} exited {done.returncode}: {done.stderr}")
    return done


def ffmpeg_loudness(path):
    summary = run([FFMPEG, "-nostats", "-hide_banner", "-i", str(path), "-af", "ebur128=peak=true", "-f", "null", "-"],
                  f"ffmpeg ebur128 {path.name}").stderr
    summary = summary[summary.rindex("Summary:"):]
    figure = lambda label: float(re.search(rf"{label}:\s+(-?[0-9.]+|-inf)", summary).group(1))
    return {"integratedLufs": figure("I"), "loudnessRangeLu": figure("LRA"), "truePeakDbtp": figure("Peak")}


def make(folder, name, rate, channels, encoding, synth):
    path = folder / f"{name}.wav"
    run([SOX, "-R", "-n", "-r", str(rate), "-c", str(channels)] + encoding + [str(path)] + synth, name)
    return path


def expect_loudness(ours, theirs, what):
    for key in ("integratedLufs", "loudnessRangeLu", "truePeakDbtp"):
        if key == "truePeakDbtp" and what in NOISE:
            difference = ours[key] - theirs[key]
            if not -0.4 - ROUNDING <= difference <= 0.2 + ROUNDING:
                fail(f"{what}: true peak {ours[key]} against ffmpeg's {theirs[key]}, beyond +0.2 / -0.4 dB")
            continue
        expect_near(ours[key], theirs[key], 0.1 + ROUNDING, f"{what}: {key} against ffmpeg's")


def loudness_agrees_with_ffmpeg():
    folder = work_folder("files")
    paths = []
    for name, rate, channels, encoding, synth in FILES:
        path = make(folder, name, rate, channels, encoding, synth)
        paths.append(path)
        ours = json.loads(wavhost("levels", "--loudness", "--json", tool_path(path)).expect(0, name).out)
        expect_loudness(ours, ffmpeg_loudness(path), name)
        # The text shows the same figures, to one decimal.
        text = wavhost("levels", "--loudness", tool_path(path)).expect(0, name).out
        line = f"  loudness {ours['integratedLufs']:.1f} LUFS, range {ours['loudnessRangeLu']:.1f} LU, " \
               f"true peak {ours['truePeakDbtp']:.1f} dBTP\n"
        expect_in(line, text, f"{name}: the text's loudness line")
    # Two files of one rate taken together are the loudness of the two joined.
    pair = [folder / "pink16.wav", folder / "sweep_f32.wav"]
    joined = folder / "joined.wav"
    run([SOX] + [str(p) for p in pair] + ["-e", "floating-point", "-b", "32", str(joined)], "joining")
    lines = wavhost("levels", "--loudness", "--total", "--json", *map(tool_path, pair)).expect(0, "--total").out
    total = json.loads(lines.splitlines()[-1])
    expect_equal(total["totalFiles"], 2, "--total's files")
    expect_equal(total["frames"], 30 * 44100 + 20 * 44100, "--total's frames")
    theirs = ffmpeg_loudness(joined)
    expect_near(total["integratedLufs"], theirs["integratedLufs"], 0.1 + ROUNDING, "--total's integrated loudness")
    expect_near(total["truePeakDbtp"], theirs["truePeakDbtp"], 0.1 + ROUNDING, "--total's true peak")
    # The range of the two joined differs only in the windows that span the join.
    expect_near(total["loudnessRangeLu"], theirs["loudnessRangeLu"], 0.3, "--total's loudness range")
    text = wavhost("levels", "--loudness", "--total", *map(tool_path, pair)).expect(0, "--total").out
    expect_in("total: 2205000 frames in 2 files, peak ", text, "--total's text")
    # Silence has no loudness: null in JSON, -inf in the text.
    silence = folder / "silence.wav"
    silence.write_bytes(wav_bytes(1, 16, 1, [0] * 32000, "<h"))
    quiet = json.loads(wavhost("levels", "--loudness", "--json", tool_path(silence)).expect(0, "silence").out)
    expect_equal([quiet["integratedLufs"], quiet["truePeakDbtp"]], [None, None], "silence's loudness")
    expect_in("loudness -inf LUFS, range 0.0 LU, true peak -inf dBTP",
              wavhost("levels", "--loudness", tool_path(silence)).expect(0, "silence").out, "silence's text")


def wav_bytes(tag, bits, channels, samples, pack):
    data = b"".join(struct.pack(pack, s) for s in samples)
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, 8000, 8000 * block, block, bits)
    if tag != 1:
        fmt += b"\0\0"
    fact = b"fact" + struct.pack("<II", 4, len(samples) // channels) if tag != 1 else b""
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + fact + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def alaw(code):
    """G.711 A-law to 16-bit linear, written from the standard's table."""
    code ^= 0x55
    t = (code & 0x0F) << 4
    segment = (code & 0x70) >> 4
    t = t + 8 if segment == 0 else (t + 0x108) << (segment - 1)
    return t if code & 0x80 else -t


def stats(values):
    """Peak, RMS and DC offset as levels count them: NaN as silence."""
    values = [0.0 if math.isnan(v) else v for v in values]
    peak = max(abs(v) for v in values)
    with_inf = any(math.isinf(v) for v in values)
    rms = math.inf if with_inf else math.sqrt(sum(v * v for v in values) / len(values))
    return peak, rms, sum(values) / len(values)


def db(level):
    return None if level == 0 or math.isinf(level) or math.isnan(level) else round(20 * math.log10(level), 4)


def untrustworthy_samples_have_true_levels():
    folder = work_folder("samples")
    cases = [
        # name, tag, bits, pack, samples (one channel), clipped
        ("nan", 3, 32, "<f", [0.5, math.nan, -0.5, 0.25], 0),
        ("nan64", 3, 64, "<d", [math.nan, 0.125, math.nan, -0.375], 0),
        ("huge", 3, 32, "<f", [5e30, 0.0, -1.0, 0.5], 2),
        ("inf", 3, 32, "<f", [math.inf, 0.5, 0.25, 0.0], 1),
        ("neg_inf", 3, 64, "<d", [-math.inf, -0.5, 0.0, 0.0], 1),
        ("both_inf", 3, 32, "<f", [math.inf, -math.inf, 0.5, 0.0], 2),
    ]
    for name, tag, bits, pack, samples, clipped in cases:
        path = folder / f"{name}.wav"
        path.write_bytes(wav_bytes(tag, bits, 1, samples, pack))
        # float32 holds what Python's double rounds to
        values = [struct.unpack(pack, struct.pack(pack, s))[0] for s in samples]
        peak, rms, dc = stats(values)
        channel = json.loads(wavhost("levels", "--json", tool_path(path)).expect(0, name).out)["channels"][0]
        expect_equal(channel["peak"] is None, math.isinf(peak), f"{name}: an infinite peak is null")
        if not math.isinf(peak):
            expect_near(channel["peak"], peak, peak * 1e-9, f"{name}: peak")
        expect_equal(channel["peakDbfs"], db(peak), f"{name}: peak dBFS")
        expect_equal(channel["rmsDbfs"], db(rms), f"{name}: RMS dBFS")
        if math.isfinite(dc):
            expect_near(channel["dcOffset"], dc, 1e-9 * max(1.0, abs(dc)), f"{name}: DC offset")
        else:
            expect_equal(channel["dcOffset"], None, f"{name}: an infinite DC offset is null")
        expect_equal(channel["clipped"], clipped, f"{name}: clipped samples")
        text = wavhost("levels", tool_path(path)).expect(0, name).out
        row = text.splitlines()[2].split()
        if math.isinf(peak):
            expect_equal(row[1:4], ["inf", "inf", "inf"], f"{name}: the text's infinite peak and RMS")
            expect_equal(row[4], "nan" if math.isnan(dc) else "inf" if dc > 0 else "-inf", f"{name}: the text's DC offset")
        else:
            expect_equal(row[3], f"{20 * math.log10(rms):.2f}", f"{name}: the text's RMS")
    # A-law at its extremes: each code decoded as G.711 says, the peaks counted.
    codes = list(range(256)) * 3
    path = folder / "alaw.wav"
    path.write_bytes(wav_bytes(6, 8, 2, codes, "<B"))
    channels = json.loads(wavhost("levels", "--json", tool_path(path)).expect(0, "A-law").out)["channels"]
    for c, channel in enumerate(channels):
        linear = [alaw(code) for code in codes[c::2]]
        expect_equal(channel["clipped"], sum(1 for v in linear if abs(v) >= 32256), f"A-law channel {c}: clipped")
        peak, rms, dc = stats([v / 32768 for v in linear])
        expect_near(channel["peak"], peak, 1e-9, f"A-law channel {c}: peak")
        expect_near(channel["rmsDbfs"], 20 * math.log10(rms), 1e-4, f"A-law channel {c}: RMS")
        expect_near(channel["dcOffset"], dc, 1e-9, f"A-law channel {c}: DC offset")


def without_the_library_levels_says_so():
    folder = work_folder("without")
    path = make(folder, "tone", 44100, 1, ["-b", "16"], ["synth", "1", "sine", "440"])
    run_ = wavhost("levels", "--loudness", tool_path(path)).expect(0, "levels --loudness without libebur128")
    expect_in("loudness is measured with libebur128, and this wavhost has none", run_.err, "the one line")
    expect_equal("LUFS" in run_.out, False, "no loudness figures")


def ulaw(code):
    """G.711 µ-law to 16-bit linear, written from the standard's formula."""
    code = ~code & 0xFF
    t = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4)
    return 0x84 - t if code & 0x80 else t - 0x84


# Every coding's samples as levels: (value - offset) / scale, and the values at and
# beyond which a sample counts as clipped.
INTEGER_CODINGS = {
    "u8": (1, 8, "<B", 128, 128, 0, 255),
    "s16": (1, 16, "<h", 0, 32768, -32768, 32767),
    "s24": (1, 24, None, 0, 8388608, -8388608, 8388607),
    "s32": (1, 32, "<i", 0, 2147483648, -2147483648, 2147483647),
}


def pack24(values):
    return b"".join((v & 0xFFFFFF).to_bytes(3, "little") for v in values)


def levels_of_every_coding_against_an_oracle():
    """Few samples, so that one sample more or less, or a first frame left out, shows;
    the extremes at the first and the last frame; packed 16-bit stereo long enough for
    the vector lanes and its tail, and 3 channels, which take the plain loop."""
    folder = work_folder("codings")
    ramp = lambda n, lo, hi: [lo + (hi - lo) * i // (n - 1) for i in range(n)]
    cases = [
        ("u8", 1, [255, 128, 3, 0, 200]),
        ("u8", 2, [0, 255, 64, 192, 128, 128]),
        ("s16", 1, [-32768, 5, -7, 32767, 1000]),
        ("s16", 3, [-32768, 0, 32767, 100, -100, 7, 9, 8, -32767]),
        ("s16", 2, ramp(2 * 101, -32768, 32767)),
        ("s16", 1, [-20000] + ramp(300, -1000, 1000) + [30000]),
        ("s24", 1, [-8388608, 1, 2, 8388607, -3]),
        ("s24", 2, [8388600, -5, 1, 2, -8388608, 8388607]),
        ("s32", 1, [-2147483648, 12345, 2147483647, -1]),
        ("s32", 2, [7, -2147483648, 2147483647, 0]),
    ]
    for n, (coding, channels, samples) in enumerate(cases):
        width, bits, pack, offset, scale, lowest, highest = (INTEGER_CODINGS[coding][0],) + INTEGER_CODINGS[coding][1:]
        data = pack24(samples) if pack is None else b"".join(struct.pack(pack, v) for v in samples)
        path = folder / f"{coding}_{channels}_{n}.wav"
        block = channels * bits // 8
        fmt = struct.pack("<HHIIHH", 1, channels, 8000, 8000 * block, block, bits)
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
        path.write_bytes(b"RIFF" + struct.pack("<I", len(body) + (len(data) & 1)) + body + b"\0" * (len(data) & 1))
        report = json.loads(wavhost("levels", "--json", tool_path(path)).expect(0, path.name).out)
        expect_equal(report["frames"], len(samples) // channels, f"{path.name}: frames")
        for c, channel in enumerate(report["channels"]):
            values = samples[c::channels]
            levels = [(v - offset) / scale for v in values]
            peak, rms, dc = stats(levels)
            what = f"{path.name} channel {c}"
            expect_near(channel["peak"], peak, 1e-9, f"{what}: peak")
            expect_equal(channel["rmsDbfs"], db(rms), f"{what}: RMS dBFS")
            expect_near(channel["dcOffset"], dc, 1e-9, f"{what}: DC offset")
            expect_equal(channel["clipped"], sum(1 for v in values if v <= lowest or v >= highest), f"{what}: clipped")
    # µ-law as A-law above: every code, two channels.
    codes = list(range(256)) * 2 + [0xFF, 0x80]
    path = folder / "ulaw.wav"
    path.write_bytes(wav_bytes(7, 8, 2, codes, "<B"))
    for c, channel in enumerate(json.loads(wavhost("levels", "--json", tool_path(path)).expect(0, "µ-law").out)["channels"]):
        linear = [ulaw(code) for code in codes[c::2]]
        peak, rms, dc = stats([v / 32768 for v in linear])
        expect_near(channel["peak"], peak, 1e-9, f"µ-law channel {c}: peak")
        expect_near(channel["dcOffset"], dc, 1e-9, f"µ-law channel {c}: DC offset")
        expect_equal(channel["clipped"], sum(1 for v in linear if abs(v) >= 32124), f"µ-law channel {c}: clipped")


if __name__ == "__main__":
    if setting("LOUDNESS") == "1":
        main([loudness_agrees_with_ffmpeg, untrustworthy_samples_have_true_levels,
              levels_of_every_coding_against_an_oracle])
    else:
        main([without_the_library_levels_says_so, untrustworthy_samples_have_true_levels,
              levels_of_every_coding_against_an_oracle])
