"""What info adds to the module's description from the tool's own walk: the format's
name, the duration as h:mm:ss.mmm, the file's size, and the warnings where the file and
the description disagree, in text and JSON."""
import re

from wavhost_run import (expect_equal, expect_match, fail, layout_of, le_value, main, one_json, samples_path,
                         tool_path, wavhost)

COMPRESSED = r"compressed, compression id \{879AB785-506F-11D0-8420-00AA00B4DAA4\}"


def info_of(name):
    """info of SAMPLES/<name> in text and in JSON."""
    file = tool_path(samples_path(name))
    text = wavhost("info", file).expect(0, f"info {name}").out
    report = one_json(wavhost("info", "--json", file).expect(0, f"info --json {name}").out, f"info --json {name}")
    return text, report


def expect_fields(report, expected, what):
    for key, value in expected.items():
        if key not in report:
            fail(f"{what} has no {key}: {report}")
        expect_equal(report[key], value, f"{what} {key}")


# file, formatTag, formatName, subFormat (None when not extensible), the text's format line
NAMED = [
    ("pcm16.wav", 1, "PCM", None, r"1 \(PCM\)"),
    ("pcm24.wav", 65534, "extensible", "PCM", r"0xFFFE \(extensible\), sub-format PCM"),
    ("float32.wav", 3, "IEEE float", None, r"3 \(IEEE float\)"),
    ("alaw.wav", 6, "A-law", None, r"6 \(A-law\)"),
    ("ulaw.wav", 7, "µ-law", None, r"7 \(µ-law\)"),
    ("ima_adpcm.wav", 17, "IMA ADPCM", None, r"17 \(IMA ADPCM\)"),
    ("ms_adpcm.wav", 2, "Microsoft ADPCM", None, r"2 \(Microsoft ADPCM\)"),
    ("gsm.wav", 49, "GSM 6.10", None, r"49 \(GSM 6\.10\)"),
    ("cases/tag_0x1234.wav", 4660, "unknown", None, r"0x1234 \(unknown\)"),
]


def format_names():
    for name, tag, format_name, sub_format, line in NAMED:
        text, report = info_of(name)
        expect_fields(report, {"formatTag": tag, "formatName": format_name}, f"info --json {name}")
        if sub_format is None:
            if "subFormat" in report:
                fail(f"info --json {name} has a subFormat: {report['subFormat']}")
        else:
            expect_fields(report, {"subFormat": sub_format}, f"info --json {name}")
        expect_match(text, f"\n  format +{line}\n", f"info {name} format")
        # The module's own words stay, and an extensible file of PCM samples is named
        # PCM, with the module's treatment said as its rule.
        if sub_format == "PCM":
            expect_match(text, rf"\n  encoding +PCM \(by the module's rule {COMPRESSED}: it takes every format tag but 1 as compressed and reads those only up to 44100 Hz\)\n",
                         f"info {name} encoding")
        else:
            expect_match(text, f"\n  encoding +(PCM|{COMPRESSED})\n", f"info {name} encoding")
    # An extensible file's valid bits and speakers.
    text, report = info_of("cases/extensible_24in32.wav")
    expect_match(text, r"\n  format +0xFFFE \(extensible\), sub-format PCM\n +24 valid bits, channel mask 0x3 \(FL FR\)\n",
                 "info of an extensible file")
    expect_fields(report, {"validBitsPerSample": 24, "subFormatId": "{00000001-0000-0010-8000-00AA00389B71}"},
                  "info --json of an extensible file")


def a_sound_file():
    """Duration, size and no warning for a file that holds what it declares."""
    text, report = info_of("pcm16.wav")
    size = samples_path("pcm16.wav").stat().st_size
    expect_match(text, r"\n  duration +0\.500 s \(0:00:00\.500\)\n", "info duration")
    expect_match(text, f"\n  file size +{size} bytes\n", "info file size")
    if "warning" in text:
        fail(f"info warns about a sound file: {text}")
    expect_fields(report, {"durationSeconds": 0.5, "fileSize": size, "warnings": []}, "info --json pcm16.wav")


def expect_warning(name, regex):
    """One warning matching `regex` in the text, and as the only JSON warning."""
    text, report = info_of(name)
    expect_match(text, f"\n  warning: {regex}\n", f"info {name} warning")
    expect_equal(len(report["warnings"]), 1, f"info --json {name} warnings")
    expect_match(report["warnings"][0], f"^{regex}$", f"info --json {name} warning")
    return text, report


def data_past_the_end():
    """Streamed to a pipe, cut short, or declaring 0xFFFFFFFF: the headline counts the
    bytes present, the module's figures stand beside it, and the warning quotes the
    size the file declares."""
    for name in ["streamed.wav", "cut_short.wav", "cases/data_ffffffff.wav"]:
        data = samples_path(name).read_bytes()
        layout = layout_of(data)
        present = len(data) - layout.data_offset
        module_note = ""
        if layout.data_size == 0xFFFFFFFF:
            module_note = rf" \(the module takes {0xFFFFFFFF - layout.data_offset}, to the last 32-bit position\)"
        text, report = expect_warning(name, f"the data chunk declares {layout.data_size} bytes{module_note} and the file holds {present} of them: frames and duration count the bytes present, the module's follow the declared size")
        frames = present // layout.block_align
        expect_match(text, rf"\n  frames +{frames} \(from the bytes present; the module's description: [0-9]+\)\n",
                     f"info {name} frames")
        expect_fields(report, {"presentFrames": frames, "presentBytes": present, "declaredDataBytes": layout.data_size},
                      f"info --json {name}")
    # sox's placeholder on a pipe: one second, beside the module's hours; the module's
    # fields stay as it gives them.
    text, report = info_of("streamed.wav")
    expect_match(text, r"\n  duration +1\.000 s \(0:00:01\.000\); the module's description: 48695\.681 s\n",
                 "info of a streamed file: duration")
    expect_fields(report, {"presentSeconds": 1.0, "frameCount": 1073739776}, "info --json streamed.wav")
    text, _ = info_of("cut_short.wav")
    expect_match(text, r"\n  duration +0\.113 s \(0:00:00\.113\); the module's description: 0\.500 s\n",
                 "info of a file cut short: duration")


def block_codecs():
    """The module counts their frames by bits per sample (GSM 6.10 has none); the
    headline has the fact chunk's count where it is sound, and the warning the frames
    the blocks decode to, from the samples per block the extension gives."""
    for name in ["ima_adpcm.wav", "ms_adpcm.wav", "gsm.wav"]:
        layout = layout_of(samples_path(name).read_bytes())
        per_block = le_value(bytes.fromhex(layout.extension), 0, 2)
        decoded = layout.data_size // layout.block_align * per_block
        if layout.bits == 0:
            expect_warning(name, rf"0 bits per sample: the module's frame count is unknown \(frames 0, duration 0\); the GSM 6\.10 blocks decode to {decoded} frames \([0-9.]+ s\)( \(the fact chunk says [0-9]+\))?")
        else:
            counted = layout.data_size * 8 // layout.bits
            expect_warning(name, rf"the module's frame count {counted} counts 4 bits per sample; the [A-Za-z ]+ ADPCM blocks decode to {decoded} frames \([0-9.]+ s\) \(the fact chunk says [0-9]+\)")
    # One second of each: 8000 and 22050 frames, where the module says 0 and 22528.
    for name, frames, module_frames in [("gsm_1s.wav", 8000, 0), ("ima_1s.wav", 22050, 22528),
                                        ("ms_1s.wav", 22050, 22528)]:
        text, report = info_of(name)
        expect_match(text, rf"\n  frames +{frames} \(from the fact chunk; the module's description: {module_frames}\)\n",
                     f"info {name} frames")
        expect_match(text, r"\n  duration +1\.000 s \(0:00:01\.000\); the module's description: [0-9.]+ s\n",
                     f"info {name} duration")
        expect_fields(report, {"presentFrames": frames, "factFrames": frames, "framesFrom": "fact",
                               "frameCount": module_frames}, f"info --json {name}")
        if report["decodedFrames"] < frames:
            fail(f"info --json {name}: decodedFrames {report['decodedFrames']} is fewer than the fact chunk's {frames}")


def sample_formats_layouts_and_bit_rates():
    for name, sample_format, layout, bit_rate in [
            ("pcm8.wav", "unsigned 8-bit", "mono", 176400), ("pcm16.wav", "signed 16-bit", "stereo", 705600),
            ("float32.wav", "float 32-bit", "mono", 705600), ("alaw.wav", "A-law", "mono", 64000),
            ("quad16.wav", "signed 16-bit", "quad", 1411200),
            ("cases/extensible_24in32.wav", "signed 24-bit in 32-bit", "stereo", 2822400)]:
        text, report = info_of(name)
        expect_match(text, f"\n  sample format +{sample_format}\n", f"info {name} sample format")
        expect_match(text, rf"\n  channels +[0-9]+ \({layout}\)\n", f"info {name} layout")
        expect_fields(report, {"sampleFormat": sample_format, "layout": layout, "bitRate": bit_rate}, f"info --json {name}")


def tags():
    """LIST INFO texts by name (an unknown id by itself) and the bext fields."""
    text, report = info_of("cases/tags.wav")
    for line in ["title +Morning Tone", "artist +The Testers", "date +2024", "genre +Test", "comment +A comment",
                 "IXYZ +odd", "description +Interview, take 2", "originator +Field recorder",
                 "originator reference REF-0042", "origination date 2024-05-01", "origination time 12:34:56",
                 "time reference +88200"]:
        expect_match(text, f"\n  {line}\n", "info tags.wav")
    expect_fields(report["tags"], {
        "title": "Morning Tone", "artist": "The Testers", "date": "2024", "genre": "Test", "comment": "A comment",
        "IXYZ": "odd", "description": "Interview, take 2", "originator": "Field recorder",
        "originatorReference": "REF-0042", "originationDate": "2024-05-01", "originationTime": "12:34:56",
        "timeReference": 88200}, "info --json tags.wav tags")


if __name__ == "__main__":
    main([format_names, a_sound_file, data_past_the_end, block_codecs, sample_formats_layouts_and_bit_rates, tags])
