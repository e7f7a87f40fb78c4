"""extract --decode against the peer that decodes each coding as its published
algorithm does, whole and over ranges that start and end inside blocks; and the fact
chunk that extract --wav writes, read back by ffprobe and soxi, for piped, cut and
empty files of the block codings.

The reference peers: sox for IMA ADPCM (ffmpeg's IMA decoder rounds each step its own
way and differs by a unit or two), ffmpeg for Microsoft ADPCM (sox shifts the
prediction where the algorithm divides, and drifts from it by a few units), both for
A-law, µ-law and GSM 6.10 (they agree), and for PCM and float the stored bytes as the
peer copies them. Where a block codec's fact chunk ends the sound inside the last
block, the peers decode the block's padding as well; wavhost ends at the fact count,
as info counts the frames."""
import json
import re
import struct
import subprocess

from wavhost_run import EMULATOR, expect_equal, expect_in, fail, main, setting, tool_path, walk_wav, wavhost, work_folder

SOX = setting("SOX")
FFMPEG = setting("FFMPEG")
FFPROBE = setting("FFPROBE")
SOXI = setting("SOXI")

# name, sox's encoding for making the file, channels, peer, the peer's arguments to the
# raw output, the output sample's bytes.
CODINGS = [
    ("u8", ["-e", "unsigned-integer", "-b", "8"], 2, "sox", ["-e", "unsigned-integer", "-b", "8"], 1),
    ("s16", ["-e", "signed-integer", "-b", "16"], 2, "sox", ["-e", "signed-integer", "-b", "16"], 2),
    ("s24", ["-e", "signed-integer", "-b", "24"], 2, "sox", ["-e", "signed-integer", "-b", "24"], 3),
    ("s32", ["-e", "signed-integer", "-b", "32"], 1, "ffmpeg", ["-c:a", "pcm_s32le", "-f", "s32le"], 4),
    ("f32", ["-e", "floating-point", "-b", "32"], 2, "ffmpeg", ["-c:a", "pcm_f32le", "-f", "f32le"], 4),
    ("f64", ["-e", "floating-point", "-b", "64"], 1, "ffmpeg", ["-c:a", "pcm_f64le", "-f", "f64le"], 8),
    ("alaw", ["-e", "a-law"], 2, "both", None, 2),
    ("ulaw", ["-e", "u-law"], 2, "both", None, 2),
    ("ima", ["-e", "ima-adpcm"], 2, "sox", None, 2),
    ("ms", ["-e", "ms-adpcm"], 2, "ffmpeg", None, 2),
    ("gsm", ["-e", "gsm-full-rate"], 1, "both", None, 2),
]
S16 = {"sox": ["-e", "signed-integer", "-b", "16"], "ffmpeg": ["-c:a", "pcm_s16le", "-f", "s16le"]}

# Ranges as the options give them and the frames [first, end) they mean at 8000 Hz;
# None for the end of the sound. They start and end inside blocks of every coding.
RANGES = [
    ([], 0, None),
    (["--start", "1000", "--frames", "777"], 1000, 1777),
    # Pieces of 37 bytes split frames and blocks between pieces; the stream road too.
    (["--start", "999", "--end", "3001", "--piece", "37"], 999, 3001),
    (["--start", "5", "--stream", "--piece", "100"], 5, None),
    (["--start", "0.25", "--end", "0.5"], 2000, 4000),
    (["--start", "3999"], 3999, None),
    (["--frames", "1"], 0, 1),
]


def run(command, what):
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        fail(f"{what}: {' '.join(command)} exited {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def make(folder, name, encoding, channels, seconds="0.5123", piped=False):
    path = folder / f"{name}.wav"
    synth = ["synth", seconds, "sine", "440", "sine", "1234"][: 3 + 2 * (channels - 1)] + ["vol", "0.9"]
    if piped:
        data = run([SOX, "-n", "-r", "8000", "-c", str(channels)] + encoding + ["-t", "wav", "-"] + synth, name)
        path.write_bytes(data)
    else:
        run([SOX, "-n", "-r", "8000", "-c", str(channels)] + encoding + [str(path)] + synth, name)
    return path


def peer_decoding(peer, path, arguments):
    if peer == "sox":
        return run([SOX, str(path), "-t", "raw"] + arguments + ["-"], f"sox decoding {path.name}")
    return run([FFMPEG, "-v", "error", "-i", str(path)] + arguments + ["-"], f"ffmpeg decoding {path.name}")


def first_difference(ours, theirs, width):
    for i in range(0, min(len(ours), len(theirs)), width):
        if ours[i:i + width] != theirs[i:i + width]:
            return f"sample {i // width}: {ours[i:i + width].hex()} for {theirs[i:i + width].hex()}"
    return f"{len(ours)} bytes for {len(theirs)}"


def decoded_bytes_equal_the_reference_peer():
    folder = work_folder("peers")
    for name, encoding, channels, peer, arguments, width in CODINGS:
        path = make(folder, name, encoding, channels)
        if name == "gsm" and setting("GSM") != "1":
            # A build without libgsm says why, and decodes every other coding.
            refused = wavhost("extract", "--decode", tool_path(path), "-o", tool_path(folder / "gsm.raw"))
            refused.expect(1, "GSM without libgsm")
            expect_in("GSM 6.10 decoding needs a build of wavhost with libgsm", refused.err, "GSM without libgsm")
            continue
        peers = ["sox", "ffmpeg"] if peer == "both" else [peer]
        references = [peer_decoding(p, path, arguments or S16[p]) for p in peers]
        expect_equal(len(set(references)), 1, f"{name}: sox and ffmpeg decode alike")
        reference = references[0]
        frame = width * channels
        # sox decodes a block codec's last block whole; the sound ends at the fact
        # chunk's count, as info counts it.
        frames = info_frames(path)
        if name in ("ima", "ms", "gsm") and len(reference) < frames * frame:
            fail(f"{name}: the peer decodes {len(reference) // frame} frames, fewer than the {frames} of the file")
        reference = reference[:frames * frame]
        for options, first, end in RANGES:
            out = folder / f"{name}.raw"
            wavhost("extract", "-q", "--decode", *options, tool_path(path), "-o", tool_path(out)).expect(
                0, f"extract --decode {name} {options}")
            wanted = reference[first * frame:None if end is None else end * frame]
            ours = out.read_bytes()
            if ours != wanted:
                fail(f"extract --decode {name} {options} against {peers[0]}: {first_difference(ours, wanted, width)}")
        # As a WAV file: the same samples, the frames told by both peers.
        out = folder / f"{name}_decoded.wav"
        wavhost("extract", "-q", "--decode", "--start", "100", tool_path(path), "-o", tool_path(out)).expect(
            0, f"extract --decode {name} to .wav")
        expect_equal(read_back_frames(out), [len(reference) // frame - 100] * 2, f"{name} decoded WAV's frames")
        data = out.read_bytes()
        fields = walk_wav(data)
        offset, size = int(fields["dataOffset"]), int(fields["dataSize"])
        expect_equal(data[offset:offset + size] == reference[100 * frame:], True, f"{name} decoded WAV's samples")


def read_back_frames(path):
    """The frames ffprobe and soxi find in a WAV file."""
    probe = run([FFPROBE, "-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", str(path)],
                f"ffprobe {path.name}").decode().strip()
    soxi = run([SOXI, "-s", str(path)], f"soxi {path.name}").decode().strip()
    return [0 if probe == "N/A" else int(probe), int(soxi)]


def info_frames(path):
    return int(wavhost("info", "--field", "presentFrames", tool_path(path)).expect(0, f"info {path.name}").out)


def fact_chunk_holds_the_frames_written():
    folder = work_folder("fact")
    sources = []
    for name, encoding in [("ms", ["-e", "ms-adpcm"]), ("ima", ["-e", "ima-adpcm"]), ("gsm", ["-e", "gsm-full-rate"])]:
        channels = 1 if name == "gsm" else 2
        piped = make(folder, f"{name}_piped", encoding, channels, piped=True)
        cut = folder / f"{name}_cut.wav"
        cut.write_bytes(piped.read_bytes()[:700])
        sources += [piped, cut]
    # ffmpeg's file of no frames, whose fact chunk says 1.
    empty = folder / "ms_empty.wav"
    run([FFMPEG, "-v", "error", "-f", "lavfi", "-i", "sine=f=440:r=8000", "-frames:a", "0", "-c:a", "adpcm_ms",
         str(empty)], "ffmpeg's empty MS ADPCM")
    sources.append(empty)
    for source in sources:
        out = folder / f"{source.stem}_out.wav"
        wavhost("extract", "-q", tool_path(source), "-o", tool_path(out)).expect(0, f"extract {source.name}")
        frames = info_frames(source)
        expect_equal(info_frames(out), frames, f"{source.name}: info's frames of the copy")
        expect_equal(read_back_frames(out), [frames, frames], f"{source.name}: ffprobe's and soxi's frames of the copy")
        if not source.name.startswith("gsm"):
            # levels and --decode count the frames info counts, a block cut short's too.
            measured = json.loads(wavhost("levels", "--json", tool_path(source)).expect(0, f"levels {source.name}").out)
            expect_equal(measured["frames"], frames, f"{source.name}: levels' frames")
        decoded = folder / f"{source.stem}_decoded.raw"
        wavhost("extract", "-q", "--decode", tool_path(source), "-o", tool_path(decoded)).expect(
            0 if setting("GSM") == "1" or not source.name.startswith("gsm") else 1, f"extract --decode {source.name}")
        if decoded.exists():
            channels = 1 if source.name.startswith("gsm") else 2
            expect_equal(decoded.stat().st_size, frames * 2 * channels, f"{source.name}: decoded bytes")
    # The counts themselves, known apart from the tool: 0.5123 s at 8000 Hz is 4099 frames,
    # padded to whole blocks by the ADPCM encoders; GSM's 700 bytes hold 9 whole blocks.
    expect_equal(info_frames(folder / "gsm_cut_out.wav"), 9 * 320, "GSM cut at 700 bytes")
    expect_equal(info_frames(folder / "ms_empty_out.wav"), 0, "the empty file")


def decode_refusals_and_warnings():
    folder = work_folder("refusals")
    path = make(folder, "ima", ["-e", "ima-adpcm"], 2)
    frames = info_frames(path)
    late = wavhost("extract", "--decode", "--start", str(frames), tool_path(path), "-o", tool_path(folder / "x.raw"))
    late.expect(1, "a range past the end")
    expect_in(f"holds {frames} frames", late.err, "a range past the end")
    over = wavhost("extract", "-q", "--decode", "--start", str(frames - 3), "--frames", "10", tool_path(path),
                   "-o", tool_path(folder / "y.raw")).expect(0, "a range past the end of the sound")
    expect_in("3 frames written", over.err, "a range that runs past the end")
    expect_equal((folder / "y.raw").stat().st_size, 3 * 4, "a range that runs past the end")
    whole = wavhost("extract", "--decode", "--whole-file", tool_path(path), "-o", tool_path(folder / "z.raw"))
    whole.expect(2, "--decode with --whole-file")
    # GSM 6.10 in WAV is mono: a file that claims two channels is not decoded as if it were.
    gsm = make(folder, "gsm", ["-e", "gsm-full-rate"], 1)
    data = bytearray(gsm.read_bytes())
    fmt = data.index(b"fmt ") + 8
    data[fmt + 2:fmt + 4] = struct.pack("<H", 2)
    stereo = folder / "gsm_stereo.wav"
    stereo.write_bytes(bytes(data))
    refused = wavhost("extract", "--decode", tool_path(stereo), "-o", tool_path(folder / "g.raw"))
    refused.expect(1, "stereo GSM")
    expect_in("GSM 6.10 is mono, and the file declares 2 channels" if setting("GSM") == "1" else "GSM 6.10",
              refused.err, "stereo GSM")


def decoded_wav_headers_tell_rate_and_size():
    """The format chunk that --decode writes, read back by soxi and ffprobe, at rates whose
    fields need more than 15 bits (44.1 kHz; its byte rate 176,400)."""
    folder = work_folder("headers")
    for name, encoding, channels in [("alaw", ["-e", "a-law"], 2), ("ima", ["-e", "ima-adpcm"], 1)]:
        path = folder / f"{name}.wav"
        run([SOX, "-n", "-r", "44100", "-c", str(channels)] + encoding + [str(path), "synth", "0.3", "sine", "440"],
            name)
        out = folder / f"{name}_decoded.wav"
        wavhost("extract", "-q", "--decode", tool_path(path), "-o", tool_path(out)).expect(0, f"--decode {name}")
        expect_equal(run([SOXI, "-r", str(out)], "soxi").decode().strip(), "44100", f"{name}: soxi's rate")
        expect_equal(run([SOXI, "-b", str(out)], "soxi").decode().strip(), "16", f"{name}: soxi's bits")
        probe = run([FFPROBE, "-v", "error", "-show_entries", "stream=sample_rate,channels,codec_name,bit_rate",
                     "-of", "csv=p=0", str(out)], "ffprobe").decode().strip()
        expect_equal(probe, f"pcm_s16le,44100,{channels},{44100 * 16 * channels}", f"{name}: ffprobe's stream")


def decoding_shows_its_progress_on_a_terminal():
    """The bar runs to 100 % on a terminal (which `script` gives the tool), and -q hides it."""
    script = setting("SCRIPT", "")
    if not script:
        return
    folder = work_folder("progress")
    # Decoded, more than the bar's 8 MiB: a minute of stereo at 44.1 kHz.
    path = folder / "ms.wav"
    run([SOX, "-n", "-r", "44100", "-c", "2", "-e", "ms-adpcm", str(path), "synth", "60", "sine", "440"], "a minute")
    for quiet in ([], ["-q"]):
        out = folder / "ms.raw"
        command = " ".join(EMULATOR + [f"'{setting('WAVHOST')}'", "extract", "--decode", *quiet,
                                       f"'{tool_path(path)}'", "-o", f"'{tool_path(out)}'"])
        done = subprocess.run([script, "-qec", command, "/dev/null"], capture_output=True, stdin=subprocess.DEVNULL)
        expect_equal(done.returncode, 0, f"extract --decode {quiet} on a terminal")
        terminal = re.sub(rb"\x1b\[[?0-9;]*[A-Za-z]", b"", done.stdout).decode(errors="replace")
        percentages = re.findall(r"[0-9]+%", terminal)
        if quiet:
            expect_equal(percentages, [], "extract --decode -q on a terminal: no bar")
        else:
            expect_equal(percentages[-1:], ["100%"], f"extract --decode on a terminal: the bar's end in {terminal!r}")


if __name__ == "__main__":
    main([decoded_bytes_equal_the_reference_peer, fact_chunk_holds_the_frames_written, decode_refusals_and_warnings,
          decoded_wav_headers_tell_rate_and_size, decoding_shows_its_progress_on_a_terminal])
