"""The fixture of the wavhost tests: writes the sample files into SAMPLES with sox
(natively, also for the Windows build) and with wavtone, plus the files that the
failure tests need and the crafted files of wavhost_cases. Expects SOX and FFMPEG (may
be empty) besides the harness's settings."""
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from wavhost_run import fail, run_program, sample_table, setting, tool_path

SAMPLES = Path(setting("SAMPLES"))
SOX = setting("SOX")
FFMPEG = setting("FFMPEG", "")


def sox(*arguments, what):
    done = subprocess.run([SOX, *map(str, arguments)], capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"sox could not write {what}: {done.stderr}")


def sox_tone(file, *options):
    """Half a second of 440 Hz."""
    sox("-n", *options, file, "synth", "0.5", "sine", "440", what=file)


def cut(file, size):
    """Cuts the file to `size` bytes (as truncate -s does)."""
    with open(file, "r+b") as f:
        f.truncate(size)


def wavtone(file, *arguments):
    run_program(setting("WAVTONE"), tool_path(file), *arguments).expect(0, f"wavtone {file}")


def the_table():
    for row in sample_table():
        file = SAMPLES / f"{row.name}.wav"
        if row.encoding == "wavtone":
            wavtone(file)
        else:
            sox_tone(file, "-r", row.rate, "-c", row.channels, "-b", row.bits, "-e", row.encoding)


def files_of_the_failure_tests():
    # A compressed format above 44100 samples per second, which the module refuses.
    sox_tone(SAMPLES / "extensible24_48k.wav", "-r", 48000, "-c", 1, "-b", 24, "-e", "signed-integer")
    (SAMPLES / "not_a_wav.txt").write_text("This is a text file, not a RIFF file.\n")
    # A WAV file cut short inside its sample data.
    shutil.copyfile(SAMPLES / "pcm16.wav", SAMPLES / "cut_short.wav")
    cut(SAMPLES / "cut_short.wav", 10044)
    # The crafted files of the refusal, warning and chunks tests.
    (SAMPLES / "cases").mkdir()
    run_program(setting("WAVHOST_CASES"), tool_path(SAMPLES / "cases")).expect(0, "wavhost_cases")
    (SAMPLES / "cases" / "empty.wav").write_bytes(b"")


def files_as_other_writers_leave_them():
    """Streamed to a pipe (the data size is a placeholder), the block codecs, whose
    frames the bits per sample miscount, and a RIFX file (big-endian sizes and fields)."""
    with open(SAMPLES / "streamed.wav", "wb") as out:
        sox_run = subprocess.Popen([SOX, "-n", "-r", "22050", "-c", "1", "-b", "16", "-t", "wav", "-", "synth", "1",
                                    "sine", "440"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        cat = subprocess.run(["cat"], stdin=sox_run.stdout, stdout=out)
        sox_run.stdout.close()
        if sox_run.wait() != 0 or cat.returncode != 0:
            fail("sox could not write to a pipe")
    sox_tone(SAMPLES / "gsm.wav", "-r", 8000, "-c", 1, "-e", "gsm-full-rate")
    # One second of each block codec, whose frames only the fact chunk and the blocks tell.
    for name, rate, encoding in [("gsm_1s", 8000, "gsm-full-rate"), ("ima_1s", 22050, "ima-adpcm"),
                                 ("ms_1s", 22050, "ms-adpcm")]:
        sox("-n", "-r", rate, "-c", 1, "-e", encoding, SAMPLES / f"{name}.wav", "synth", 1, "sine", 440, what=name)
    sox("-n", "-B", "-r", 22050, "-c", 1, "-b", 16, SAMPLES / "rifx.wav", "synth", 0.5, "sine", 440, what="a RIFX file")
    sox_tone(SAMPLES / "ms_adpcm.wav", "-r", 22050, "-c", 1, "-e", "ms-adpcm")
    sox_tone(SAMPLES / "float_48k.wav", "-r", 48000, "-c", 1, "-b", 32, "-e", "floating-point")


def tones(channels):
    return ["sine", "100"] if channels == 1 else ["sine", "100", "sine", "300"]


def tones_for_the_plot():
    """100 Hz at half of full scale for half a second, then half a second of silence,
    at 8000 frames per second, without dither; stereo with 300 Hz on the right."""
    for bits, encoding, channels in [(8, "unsigned-integer", 1), (16, "signed-integer", 1), (24, "signed-integer", 1),
                                     (32, "signed-integer", 1), (32, "floating-point", 1), (64, "floating-point", 1),
                                     (16, "signed-integer", 2)]:
        sox("-D", "-n", "-r", 8000, "-c", channels, "-b", bits, "-e", encoding,
            SAMPLES / f"plot_{bits}_{encoding}_{channels}.wav", "synth", 0.5, *tones(channels), "vol", 0.5,
            "pad", 0, 0.5, what="a plot tone")
    # The compressed codings plot decodes, as the same tones, each beside its samples
    # decoded by a peer into 16-bit PCM: sox for A-law, µ-law and IMA ADPCM (cut to the
    # fact chunk's 8000 frames, as sox decodes the last block's padding too), ffmpeg
    # for Microsoft ADPCM (sox rounds its prediction the other way: a sample in a
    # thousand differs by one).
    for coding in ["a-law", "u-law", "ima-adpcm", "ms-adpcm"]:
        for channels in [1, 2]:
            coded = SAMPLES / f"plot_{coding}_{channels}.wav"
            decoded = SAMPLES / f"plot_{coding}_{channels}_decoded.wav"
            sox("-D", "-n", "-r", 8000, "-c", channels, "-e", coding, coded, "synth", 0.5, *tones(channels), "vol", 0.5,
                "pad", 0, 0.5, what=coded)
            if coding == "ms-adpcm":
                if not FFMPEG:
                    continue
                done = subprocess.run([FFMPEG, "-v", "error", "-y", "-i", str(coded), "-c:a", "pcm_s16le", str(decoded)],
                                      capture_output=True, text=True)
            else:
                done = subprocess.run([SOX, "-D", str(coded), "-e", "signed-integer", "-b", "16", str(decoded), "trim",
                                       "0", "8000s"], capture_output=True, text=True)
            if done.returncode != 0:
                fail(f"could not decode {coded}: {done.stderr}")
    # For the time axis, the lanes' names and the clipping marks: 10 frames; 90
    # seconds; more than an hour (at 100 frames per second); six channels with their
    # speakers in the channel mask; a tone too loud for 16 bits, which sox clips. The
    # format goes to the input as well, so that sox synthesises at the rate itself.
    for name, form, effects in [
            ("plot_10_frames", "-r 8000 -c 1 -b 16", "synth 1 sine 100 vol 0.5 trim 0 10s"),
            ("plot_90_seconds", "-r 100 -c 1 -b 16", "synth 90 sine 10 vol 0.5"),
            ("plot_hour", "-r 100 -c 1 -b 16", "synth 3700 sine 10 vol 0.5"),
            ("plot_six", "-r 8000 -c 6 -b 16", "synth 0.1 sine 100 vol 0.5"),
            ("plot_clipped", "-r 8000 -c 2 -b 16", "synth 0.1 sine 100 sine 100 remix 1 2v0.5 vol 1.5")]:
        sox("-D", *shlex.split(form), "-n", *shlex.split(form), SAMPLES / f"{name}.wav", *shlex.split(effects),
            what=f"{name}.wav")


def a_long_file_cut_short():
    """More than 8 MiB, cut inside its sample data, for extract's progress."""
    wavtone(SAMPLES / "long_cut.wav", "--seconds", "120")
    cut(SAMPLES / "long_cut.wav", 9000044)


if __name__ == "__main__":
    shutil.rmtree(SAMPLES, ignore_errors=True)
    SAMPLES.mkdir(parents=True)
    try:
        for step in [the_table, files_of_the_failure_tests, files_as_other_writers_leave_them, tones_for_the_plot,
                     a_long_file_cut_short]:
            step()
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        sys.exit(1)
