"""Reads one sample file with wavhost info and extract and checks every answer against
the file itself, walked by the test: the description's fields, and the delivered bytes
in both modes, pushed and through the stream. Expects SAMPLE (a row name of
samples.txt) besides the harness's settings."""
import re

from wavhost_run import (expect_equal, expect_file_bytes, expect_match, expect_no_leftovers, fail, layout_of, main,
                         one_json, sample_table, samples_path, setting, tool_path, wavhost, work_folder)

NULL_GUID = "{00000000-0000-0000-0000-000000000000}"
COMPRESSION = "{879AB785-506F-11D0-8420-00AA00B4DAA4}"
ROW = next((row for row in sample_table() if row.name == setting("SAMPLE")), None)
if ROW is None:
    raise SystemExit(f"no sample {setting('SAMPLE')} in samples.txt")
NATIVE = samples_path(f"{ROW.name}.wav")
FILE = tool_path(NATIVE)
BYTES = NATIVE.read_bytes()
LAYOUT = layout_of(BYTES)


def made_as_the_table_says():
    expect_equal((LAYOUT.rate, LAYOUT.channels, LAYOUT.bits), (ROW.rate, ROW.channels, ROW.bits),
                 "the test's walk: rate, channels, bits")


def info_json_fields():
    """Every field of the description."""
    run = wavhost("info", "--json", FILE).expect(0, "info --json")
    expect_equal(len(run.out.strip().splitlines()), 1, "info --json lines")
    report = one_json(run.out, "info --json")
    compression = NULL_GUID if ROW.kind == "pcm" else COMPRESSION
    expected = {
        "path": FILE, "status": "0x00000000",
        "dataOffset": 0, "dataLength": LAYOUT.data_size, "soundStart": 0, "soundEnd": LAYOUT.data_size,
        "frameCount": LAYOUT.data_size * 8 // (LAYOUT.channels * LAYOUT.bits), "sampleRate": LAYOUT.rate,
        "bytesPerSecond": LAYOUT.byte_rate, "bitsPerSample": LAYOUT.bits, "bytesPerSample": LAYOUT.bits // 8,
        "channelCount": LAYOUT.channels, "blockAlign": LAYOUT.block_align, "encodingId": compression,
        "transferFormatId": NULL_GUID, "formatExtension": LAYOUT.extension, "fileDataOffset": LAYOUT.data_offset,
        "fileDataLength": LAYOUT.data_size, "compressionId": compression}
    for key, value in expected.items():
        if key not in report:
            fail(f"info --json has no {key}: {report}")
        expect_equal(report[key], value, f"info --json {key}")
    if "error" in report:
        fail(f"info --json reports an error for a good file: {report['error']}")


def info_text():
    """The encoding and the absolute data offset."""
    text = wavhost("info", FILE).expect(0, "info").out
    if ROW.kind == "pcm":
        expect_match(text, "\n  encoding +PCM\n", "info encoding")
    else:
        # The module's word "compressed" (for an extensible file of PCM samples, said as its rule).
        expect_match(text, r"\n  encoding +(PCM \(by the module's rule )?compressed, compression id \{879AB785-506F-11D0-8420-00AA00B4DAA4\}",
                     "info encoding")
    expect_match(text, f"\n  data +{LAYOUT.data_size} bytes at offset {LAYOUT.data_offset}\n", "info data")
    expect_match(text, rf"\n  channels +{LAYOUT.channels}( \([a-z0-9. ()]+\))?\n", "info channels")


def extractions():
    """The sample data alone, or the file up to the end of the sample data, whose RIFF
    size (bytes 4 to 7) says so also where chunks followed the data in the file. The
    piece sizes cut the data into several pieces, none of them a divisor of its length."""
    end = LAYOUT.data_offset + LAYOUT.data_size
    sample_data = BYTES[LAYOUT.data_offset:end]
    up_to_data_end = BYTES[:4] + (end - 8).to_bytes(4, "little") + BYTES[8:end]
    out_dir = work_folder(ROW.name)
    for name, options, expected in [
            ("pushed", [], sample_data),
            ("pushed_small_pieces", ["--piece", "1000"], sample_data),
            ("whole_file", ["--whole-file", "--piece", "4096"], up_to_data_end),
            # Pieces of 5 bytes: the RIFF size (bytes 4 to 7) is split between the first two.
            ("whole_file_small_pieces", ["--whole-file", "--piece", "5"], up_to_data_end),
            ("stream", ["--stream", "--piece", "777"], sample_data),
            ("stream_whole_file", ["--stream", "--whole-file"], up_to_data_end)]:
        out = out_dir / f"{name}.raw"
        run = wavhost("extract", FILE, "-o", tool_path(out), *options).expect(0, f"extract {name}")
        expect_equal(run.err, "", f"extract {name} stderr")
        expect_file_bytes(out, expected, f"extract {name}")
    expect_no_leftovers(out_dir, "extract")


if __name__ == "__main__":
    main([made_as_the_table_says, info_json_fields, info_text, extractions])
