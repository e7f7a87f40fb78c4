"""What info tells of a file, on files built here byte by byte: the sampler, instrument,
loop and XML chunks, cue points with every adtl entry and their warnings, bext's time
reference as a number, --field for refused files, the total line, and --md5 against
Python's hashlib and ffmpeg's md5 muxer."""
import hashlib
import json
import os
import re
import struct
import subprocess

from wavhost_run import expect_equal, expect_in, fail, main, sample, setting, tool_path, wavhost, work_folder


def chunk(cid, body, big=False):
    size = struct.pack(">I" if big else "<I", len(body))
    return cid + size + body + (b"\0" if len(body) % 2 else b"")


def wav(chunks, big=False):
    body = b"WAVE" + b"".join(chunks)
    return (b"RIFX" if big else b"RIFF") + struct.pack(">I" if big else "<I", len(body)) + body


def pcm_format(channels=1, rate=8000, bits=16, big=False):
    align = channels * (bits // 8)
    return chunk(b"fmt ", struct.pack(">HHIIHH" if big else "<HHIIHH", 1, channels, rate, rate * align, align, bits), big)


def cue_body(points):
    out = struct.pack("<I", len(points))
    for ident, frame in points:
        out += struct.pack("<II4sIII", ident, frame, b"data", 0, 0, frame)
    return out


def adtl(entries):
    return chunk(b"LIST", b"adtl" + b"".join(chunk(cid, body) for cid, body in entries))


def labl(ident, text):
    return struct.pack("<I", ident) + text + b"\0"


def ltxt(ident, length, purpose, text):
    return struct.pack("<II4sHHHH", ident, length, purpose, 0, 0, 0, 0) + text + b"\0"


def bext(time_reference):
    fixed = b"Take 1".ljust(256, b"\0") + b"Desk".ljust(32, b"\0") + b"\0" * 32 + b"2027-01-05" + b"06:00:00"
    return fixed + struct.pack("<Q", time_reference) + b"\0" * (602 - 346)


FRAMES = 1000
IXML = b'<?xml version="1.0" encoding="UTF-8"?>\n<BWFXML><PROJECT>Tag "one" \\ two</PROJECT></BWFXML>\n'
AXML = b"\n  <ebuCoreMain>caf\xc3\xa9</ebuCoreMain>"


def metadata_file(folder):
    smpl = struct.pack("<9I", 0, 0, 125000, 60, 0x80000000, 0, 0, 2, 0)
    smpl += struct.pack("<6I", 7, 0, 100, 199, 0, 0) + struct.pack("<6I", 8, 1, 300, 899, 7, 3)
    inst = struct.pack("<BbbBBBB", 60, -5, 3, 0, 127, 1, 127)
    acid = struct.pack("<IHHfIHHf", 0x01 | 0x04, 60, 0x8000, 0.0, 8, 4, 4, 120.0)
    data = bytes(range(256)) * (FRAMES * 2 // 256) + bytes(FRAMES * 2 % 256)
    path = folder / "metadata.wav"
    path.write_bytes(wav([
        pcm_format(), chunk(b"bext", bext(88200)), chunk(b"smpl", smpl), chunk(b"inst", inst), chunk(b"acid", acid),
        chunk(b"iXML", IXML), chunk(b"axml", AXML),
        chunk(b"cue ", cue_body([(1, 0), (2, 500), (3, 5000)])),
        adtl([(b"ltxt", ltxt(2, 250, b"rgn ", b"Chorus region")), (b"labl", labl(2, b"Chorus")),
              (b"note", labl(2, b"loud")), (b"labl", labl(1, b"Verse")), (b"labl", labl(9, b"Nowhere"))]),
        chunk(b"data", data)]))
    return path


def metadata_chunks_are_shown():
    path = metadata_file(work_folder("metadata"))
    name = tool_path(path)
    report = json.loads(wavhost("info", "--json", name).expect(0).out)
    expect_equal(report["sampler"], {
        "samplePeriod": 125000, "unityNote": 60, "pitchFraction": 2147483648, "fineTuneCents": 50.0,
        "loops": [{"id": 7, "type": "forward", "typeCode": 0, "start": 100, "end": 199, "fraction": 0, "count": 0},
                  {"id": 8, "type": "alternating", "typeCode": 1, "start": 300, "end": 899, "fraction": 7,
                   "count": 3}]}, "sampler")
    expect_equal(report["instrument"], {"unshiftedNote": 60, "fineTuneCents": -5, "gainDecibels": 3, "lowNote": 0,
                                        "highNote": 127, "lowVelocity": 1, "highVelocity": 127}, "instrument")
    expect_equal(report["acid"], {"flags": ["one-shot", "stretch"], "rootNote": 60, "beats": 8, "meterNumerator": 4,
                                  "meterDenominator": 4, "tempo": 120.0}, "acid")
    expect_equal(report["ixml"], IXML.decode(), "iXML whole")
    expect_equal(report["axml"], AXML.decode(), "axml whole")
    expect_equal(report["tags"]["timeReference"], 88200, "bext's time reference is a number")
    expect_equal(report["cuePoints"], [
        {"id": 1, "frame": 0, "label": "Verse"},
        {"id": 2, "frame": 500, "label": "Chorus", "note": "loud", "length": 250, "purpose": "rgn ",
         "text": "Chorus region"},
        {"id": 3, "frame": 5000}], "cue points with every adtl entry (a labl names the point before an ltxt)")
    warnings = report["warnings"]
    expect_equal(len(warnings), 2, f"two warnings in {warnings}")
    expect_in("cue point 3 marks frame 5000, past the 1000 frames the file holds", warnings[0], "the late point")
    expect_in("labl at offset", warnings[1], "the orphan label")
    expect_in("is for cue point 9, which the cue chunk does not hold", warnings[1], "the orphan label")

    text = wavhost("info", name).expect(0).out
    for line in ["  sampler          unity note 60, fine tune 50.000 cents, 2 loops\n",
                 "                   loop 1 (id 7): forward, frames 100 to 199, played for ever\n",
                 "                   loop 2 (id 8): alternating, frames 300 to 899, played 3 times\n",
                 "  instrument       note 60, fine tune -5 cents, gain 3 dB, notes 0 to 127, velocities 1 to 127\n",
                 "  acid             root note 60, 8 beats, meter 4/4, tempo 120.000 bpm (one-shot, stretch)\n",
                 '  iXML             <?xml version="1.0" encoding="UTF-8"?>\n',
                 "  axml             <ebuCoreMain>caf\u00e9</ebuCoreMain>\n",
                 "  time reference   88200\n",
                 "  cue point        2 at frame 500 (0.062 s): Chorus (note: loud); region of 250 frames (0.031 s),"
                 " purpose 'rgn ': Chorus region\n",
                 "  warning: cue point 3 marks frame 5000"]:
        expect_in(line, text, "the text report")
    # Each field the JSON has, --field gives as the JSON does.
    for field, value in [("sampler", report["sampler"]), ("acid", report["acid"]), ("ixml", None)]:
        got = wavhost("info", "--field", field, name).expect(0).out
        if value is not None:
            expect_equal(json.loads(got), value, f"--field {field}")
        else:
            expect_equal(got, IXML.decode().replace("\n", "\\x0A") + "\n", "--field ixml, escaped as the text is")


def big_endian_file(folder, name, frames):
    path = folder / name
    path.write_bytes(wav([pcm_format(big=True), chunk(b"data", bytes(frames * 2), big=True)], big=True))
    return path


def refused_files_give_their_fields():
    folder = work_folder("refused")
    files = [big_endian_file(folder, "a.wav", 1600), big_endian_file(folder, "b.wav", 1600)]
    (folder / "c.wav").write_bytes(b"hello, not a wave file")
    names = [tool_path(p) for p in files] + [tool_path(folder / "c.wav")]
    objects = [json.loads(line) for line in wavhost("info", "--json", *names).expect(1).out.splitlines()]
    expect_equal(len(objects), 3, "one object a file")
    for field in ["path", "status", "statusName", "error", "reason", "sampleRate", "presentSeconds", "form",
                  "frameCount"]:
        run = wavhost("info", "--field", field, *names).expect(1)
        lines = run.out.split("\n")[:-1]
        expected = []
        for o in objects:
            value = o.get(field)
            expected.append("" if value is None else f"{value:.6f}" if isinstance(value, float) else str(value))
        expect_equal(lines, expected, f"--field {field} gives each refused file what its JSON has")
        expect_equal(len(run.err.splitlines()), 3, f"--field {field}: each failure on stderr")
    # The total counts the files described: the two RIFX files at 0.200 s each.
    total = wavhost("info", names[0], names[1]).expect(1).out
    expect_in("\ntotal            2 files, 0.400 s (0:00:00.400)\n", total, "the total of two described files")
    total = wavhost("info", *names).expect(1).out
    expect_in("\ntotal            2 of 3 files described, 0.400 s (0:00:00.400)\n", total, "one file not described")


def ffmpeg_md5(path):
    ffmpeg = setting("FFMPEG", "")
    if not ffmpeg or setting("EMULATOR", ""):
        return None
    done = subprocess.run([ffmpeg, "-v", "error", "-i", str(path), "-c", "copy", "-f", "md5", "-"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"ffmpeg md5 of {path}: {done.stderr}")
    return done.stdout.strip().removeprefix("MD5=")


def md5_is_the_sample_datas():
    folder = work_folder("md5")
    cut = folder / "cut.wav"  # cut inside a frame: the hash covers the whole frames, as extract writes them
    whole = (folder / "src.wav")
    whole.write_bytes(wav([pcm_format(channels=2), chunk(b"data", bytes(range(200)) * 4)]))
    cut.write_bytes(whole.read_bytes()[:44 + 403])
    for name, native in [("pcm16", None), ("pcm24", None), ("pcm8", None), ("alaw", None), ("quad16", None),
                         ("cut", cut), ("src", whole)]:
        path = sample(name) if native is None else tool_path(native)
        native_path = os.path.join(setting("SAMPLES"), f"{name}.wav") if native is None else native
        digest = wavhost("info", "--field", "soundMd5", path).expect(0).out.strip()
        if not re.fullmatch(r"[0-9a-f]{32}", digest):
            fail(f"--field soundMd5 {name}: {digest!r}")
        raw = folder / f"{name}.raw"  # a file, not standard output: Wine's text mode would change line ends
        wavhost("extract", "-q", path, "-o", tool_path(raw)).expect(0)
        written = raw.read_bytes()
        expect_equal(digest, hashlib.md5(written).hexdigest(), f"{name}: the MD5 of what extract writes")
        report = json.loads(wavhost("info", "--md5", "--json", path).expect(0).out)
        expect_equal(report["soundMd5"], digest, f"{name}: --md5 in JSON")
        expect_in(f"\n  sound MD5        {digest}\n", wavhost("info", "--md5", path).expect(0).out, f"{name}: text")
        if native is None:
            theirs = ffmpeg_md5(native_path)
            if theirs is not None:
                expect_equal(digest, theirs, f"{name}: ffmpeg -c copy -f md5")
    # Without --md5 no hash is made, and a file without the chunks has none of their fields.
    plain = json.loads(wavhost("info", "--json", sample("pcm16")).expect(0).out)
    for key in ["soundMd5", "sampler", "instrument", "acid", "ixml", "axml", "cuePoints", "tags", "codingHistory"]:
        if key in plain:
            fail(f"pcm16.wav has {key}: {plain[key]!r}")
        if key != "soundMd5":  # --field soundMd5 asks for the hash
            expect_equal(wavhost("info", "--field", key, sample("pcm16")).expect(0).out, "\n", f"--field {key} of pcm16")


def outputs_and_positions_are_judged_as_typed():
    folder = work_folder("outputs")
    for name in ["x.mp3", "y.FLAC", "z.ogg", "w.aiff"]:
        out = folder / name
        run = wavhost("extract", sample("pcm16"), "-o", tool_path(out)).expect(2, f"extract -o {name}")
        expect_in("names another format", run.err, name)
        expect_in("--wav", run.err, name)
        if out.exists():
            fail(f"extract -o {name} wrote the file")
    for name in ["x.raw", "x.pcm", "x.mp3.raw"]:
        wavhost("extract", "-q", sample("pcm16"), "-o", tool_path(folder / name)).expect(0, f"extract -o {name}")
    run = wavhost("extract", sample("pcm16"), "--start", "9999999999999999999", "-o", tool_path(folder / "far.raw"))
    run.expect(2, "a start past any sound")
    expect_in("--start 9999999999999999999 is past any sound", run.err, "the position as typed")
    if "9223372036854775807" in run.err or "4611686018427387903" in run.err:
        fail(f"the position shown as a saturated number: {run.err}")
    for typed, part in [("1:75", "the clock's seconds, 75, are not below 60"),
                        ("1.1234567891", "the fraction '1234567891' has 10 digits")]:
        run = wavhost("extract", sample("pcm16"), "--start", typed, "-o", tool_path(folder / "bad.raw")).expect(2)
        expect_in(f"not '{typed}': {part}", run.err, f"--start {typed}")
    for typed in [".1", "0.1"]:
        wavhost("extract", "-q", sample("pcm16"), "--start", typed, "-o", tool_path(folder / f"start{typed}.raw")).expect(0)
    expect_equal((folder / "start.1.raw").read_bytes(), (folder / "start0.1.raw").read_bytes(), ".1 is 0.1 seconds")


def a_cut_keeps_the_metadata():
    folder = work_folder("keep")
    source = folder / "source.wav"
    data = bytes(range(200)) * 10  # 1000 frames of 16-bit mono
    reference = (5 << 32) + 88200  # a time reference past 32 bits: both halves move
    source.write_bytes(wav([
        pcm_format(), chunk(b"bext", bext(reference)),
        chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Song\0") + chunk(b"IART", b"Band\0")),
        chunk(b"cue ", cue_body([(1, 0), (2, 500), (3, 900), (4, 950)])),
        adtl([(b"labl", labl(1, b"Start")), (b"labl", labl(2, b"Verse")), (b"note", labl(3, b"late")),
              (b"ltxt", ltxt(3, 40, b"rgn ", b"tail"))]),
        chunk(b"data", data)]))
    out = folder / "cut.wav"
    wavhost("extract", "-q", tool_path(source), "--start", "400", "--end", "950", "--keep-metadata",
            "-o", tool_path(out)).expect(0, "extract --keep-metadata")
    report = json.loads(wavhost("info", "--json", tool_path(out)).expect(0).out)
    expect_equal(report["presentFrames"], 550, "the cut's frames")
    expect_equal(report["tags"], {"title": "Song", "artist": "Band", "description": "Take 1", "originator": "Desk",
                                  "originationDate": "2027-01-05", "originationTime": "06:00:00",
                                  "timeReference": reference + 400}, "INFO and bext, the time reference moved")
    expect_equal(report["cuePoints"], [
        {"id": 2, "frame": 100, "label": "Verse"},
        {"id": 3, "frame": 500, "label": "tail", "note": "late", "length": 40, "purpose": "rgn ", "text": "tail"}],
        "the points within the range, moved, with their labels; those outside dropped")
    expect_equal(report["warnings"], [], "no warning on the cut")
    expect_equal(out.read_bytes()[-1100:], data[800:1900], "the sample data of the range")
    # Without the option the WAV file has none of it; without a WAV output it is refused.
    plain = folder / "plain.wav"
    wavhost("extract", "-q", tool_path(source), "--start", "400", "-o", tool_path(plain)).expect(0)
    bare = json.loads(wavhost("info", "--json", tool_path(plain)).expect(0).out)
    if "tags" in bare or "cuePoints" in bare:
        fail(f"a cut without --keep-metadata has metadata: {bare}")
    # A cue chunk too short for its count is left out (read past its end under the
    # sanitizers if it were not).
    short = folder / "short_cue.wav"
    short.write_bytes(wav([pcm_format(), chunk(b"cue ", b"\1\0\0"), chunk(b"data", data)]))
    wavhost("extract", "-q", tool_path(short), "--keep-metadata", "-o", tool_path(folder / "short_cut.wav")).expect(0)
    if "cuePoints" in json.loads(wavhost("info", "--json", tool_path(folder / "short_cut.wav")).expect(0).out):
        fail("a cue chunk of 3 bytes gave the cut cue points")
    run = wavhost("extract", tool_path(source), "--keep-metadata", "-o", tool_path(folder / "x.raw")).expect(2)
    expect_in("--keep-metadata", run.err, "without a WAV output")
    sox = setting("SOX", "")
    if sox and not setting("EMULATOR", ""):
        done = subprocess.run([sox, "--i", "-s", str(out)], capture_output=True, text=True)
        expect_equal(done.stdout.strip(), "550", "sox reads the cut's frames")


def a_piped_gsm_warning_counts_the_blocks_present():
    folder = work_folder("gsm")
    fmt = chunk(b"fmt ", struct.pack("<HHIIHHHH", 49, 1, 8000, 1625, 65, 0, 2, 320))
    data = bytes(65 * 10)  # ten blocks of 320 frames each
    declared = 0x7FFFF000  # a pipe's placeholder size
    said = "0 bits per sample: the module's frame count is unknown (frames 0, duration 0); " \
           "the GSM 6.10 blocks decode to 3200 frames (0.400 s)"
    for name, fact, note in [("piped", None, ""), ("fact_same", 3200, ""),
                             ("fact_other", 3100, " (the fact chunk says 3100)")]:
        path = folder / f"{name}.wav"
        facts = chunk(b"fact", struct.pack("<I", fact)) if fact is not None else b""
        path.write_bytes(b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + fmt + facts + b"data" +
                         struct.pack("<I", declared) + data)
        report = json.loads(wavhost("info", "--json", tool_path(path)).expect(0).out)
        expect_equal(report["presentFrames"], 3100 if fact == 3100 else 3200, f"{name}: the headline")
        gsm = [w for w in report["warnings"] if w.startswith("0 bits per sample")]
        expect_equal(gsm, [said + note], f"{name}: the warning counts the blocks present")


def chunks_and_levels_tell_every_part():
    """chunks' text has every line of the format and the bytes at the end; levels numbers
    its channels from 1 (faults planted over the house left these unseen)."""
    folder = work_folder("chunks")
    path = folder / "tail.wav"
    path.write_bytes(wav([pcm_format(channels=2, rate=8000, bits=16), chunk(b"data", bytes(400))]) + b"abc")
    text = wavhost("chunks", tool_path(path)).expect(0).out
    for line in ["    tag              1 (PCM)\n", "    channels         2\n", "    sample rate      8000 Hz\n",
                 "    bytes per second 32000\n", "    block align      4 bytes\n", "    bits per sample  16\n",
                 "  3 bytes at the end, too few for a chunk header\n"]:
        expect_in(line, text, "chunks' text")
    report = json.loads(wavhost("levels", "--json", sample("quad16")).expect(0).out)
    expect_equal([c["channel"] for c in report["channels"]], [1, 2, 3, 4], "levels numbers the channels from 1")


def the_manual_tool_prints_each_table():
    """wavhost_manual prints the man page, and with --fields, --refusals or --environment
    the lists docs/wavhost.md holds."""
    manual = setting("MANUAL", "")
    docs = setting("DOCS", "")
    if not manual or not docs:
        return
    from wavhost_run import run_program
    page = run_program(manual).expect(0, "wavhost_manual").out
    expect_equal(page, open(os.path.join(docs, "man", "wavhost.1"), encoding="utf-8").read(), "the man page")
    text = open(os.path.join(docs, "wavhost.md"), encoding="utf-8").read()
    for option in ["--fields", "--refusals", "--environment"]:
        listed = run_program(manual, option).expect(0, f"wavhost_manual {option}").out
        if len(listed) < 100 or listed not in text:
            fail(f"wavhost_manual {option} is not in docs/wavhost.md: {listed[:200]!r}")


if __name__ == "__main__":
    main([metadata_chunks_are_shown, refused_files_give_their_fields, md5_is_the_sample_datas,
          outputs_and_positions_are_judged_as_typed, a_cut_keeps_the_metadata,
          a_piped_gsm_warning_counts_the_blocks_present, chunks_and_levels_tell_every_part,
          the_manual_tool_prints_each_table])
