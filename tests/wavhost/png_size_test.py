"""plot's PNG files against what optipng -o2 makes of the same pixels: at most 1.25
times its size, on pictures of one to eight lanes, tones, noise, clipping and a file
shorter than the picture is wide; the pixels the same when both are decoded by ffmpeg,
and the file a palette of as few bits as its colours need. The size is deterministic,
so the ratio is a test, not a benchmark."""
import shutil
import struct
import subprocess

from wavhost_run import expect_equal, fail, main, setting, tool_path, wavhost, work_folder

SOX = setting("SOX")
FFMPEG = setting("FFMPEG")
OPTIPNG = setting("OPTIPNG")

# name, sox's making of the sound, plot's options
PICTURES = [
    ("tone_minute", ["-c", "2", "-b", "16"], ["synth", "60", "sine", "440", "sine", "441"], ["--width", "1600", "--height", "190"]),
    ("noise", ["-c", "2", "-b", "16"], ["synth", "20", "pinknoise", "vol", "0.5", "tremolo", "0.3", "50"], []),
    ("mono_sweep", ["-c", "1", "-b", "24"], ["synth", "10", "sine", "20-2000", "fade", "2", "10", "3"], ["--width", "700"]),
    ("clipped", ["-c", "1", "-b", "16"], ["synth", "5", "sine", "100", "gain", "6"], []),
    ("six_lanes", ["-c", "6", "-b", "16"], ["synth", "5", "sine", "100", "sine", "200", "sine", "300", "sine", "400",
                                            "pinknoise", "brownnoise"], ["--height", "900"]),
    ("short", ["-c", "2", "-b", "16"], ["synth", "0.005", "sine", "440"], ["--width", "2000"]),
]


def run(command, what):
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        fail(f"{what}: {' '.join(map(str, command))} exited {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def pixels(path):
    return run([FFMPEG, "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], f"decoding {path.name}")


def png_header(data):
    """Width, height, bit depth and colour type from the IHDR chunk."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        fail("not a PNG file")
    return struct.unpack(">IIBB", data[16:26])


def pictures_are_as_small_as_optipng_makes_them():
    folder = work_folder("pictures")
    for name, encoding, synth, options in PICTURES:
        sound = folder / f"{name}.wav"
        run([SOX, "-R", "-n", "-r", "44100"] + encoding + [str(sound)] + synth, f"making {name}")
        ours = folder / f"{name}.png"
        wavhost("plot", tool_path(sound), "-o", tool_path(ours), *options).expect(0, f"plot {name}")
        theirs = folder / f"{name}_optipng.png"
        shutil.copy(ours, theirs)
        run([OPTIPNG, "-quiet", "-force", "-o2", str(theirs)], f"optipng {name}")
        size, best = ours.stat().st_size, theirs.stat().st_size
        if size > 1.25 * best:
            fail(f"{name}: {size} bytes, {size / best:.2f} times optipng's {best}")
        expect_equal(pixels(ours) == pixels(theirs), True, f"{name}: the same pixels as optipng's file")
        width, height, depth, colour = png_header(ours.read_bytes())
        expect_equal(colour, 3, f"{name}: a palette")
        palette = ours.read_bytes()
        at = palette.index(b"PLTE")
        colours = struct.unpack(">I", palette[at - 4:at])[0] // 3
        wanted = 1 if colours <= 2 else 2 if colours <= 4 else 4 if colours <= 16 else 8
        expect_equal(depth, wanted, f"{name}: bits for {colours} colours")


if __name__ == "__main__":
    main([pictures_are_as_small_as_optipng_makes_them])
