"""Why the module refuses a file, in words, from info and extract, in text and JSON:
each way of being refused, with the status still in hex."""
import re

from wavhost_run import expect_equal, expect_match, expect_no_leftovers, main, one_json, samples_path, tool_path, wavhost, work_folder

WORK = work_folder("refusals")

# file (in SAMPLES), status, reason (a regular expression for the whole reason)
REFUSED = [
    ("cases/empty.wav", "0x800412C2", "the file is empty"),
    ("cases/tiny.wav", "0x800412C2", "the file holds only 6 bytes, too few for a RIFF header"),
    ("not_a_wav.txt", "0x800412C2", r"no RIFF header: the file begins with 'This' \(54 68 69 73\)"),
    ("cases/rf64.wav", "0x800412C2",
     "the file is RF64, RIFF with 64-bit sizes, and this module reads RIFF files with 32-bit sizes"),
    ("cases/rifx.wav", "0x800412C2",
     "the file is RIFX, the big-endian form of RIFF, and this module reads little-endian RIFF files"),
    ("cases/not_wave.wav", "0x800412C2", "the RIFF form type is 'AVI ', not 'WAVE'"),
    ("cases/no_format.wav", "0x800412C2", r"no format chunk \('fmt '\)"),
    ("cases/no_data.wav", "0x800412C2", "no data chunk"),
    ("cases/past_4gib.wav", "0x800412C2",
     r"no data chunk: chunk 'junk' at offset 36 declares 4294967280 bytes, which carries it past the last 32-bit position \(4 GiB\), where this module stops"),
    ("cases/format_cut.wav", "0x80040054",
     "the format chunk at offset 420 declares 16 bytes, and the file ends after 10 of them"),
    ("cases/format_empty.wav", "0x800412C2",
     r"the format chunk at offset 12 holds 0 bytes, too few for the fields up to the block alignment \(14\)"),
    ("cases/format_no_channels.wav", "0x800412C2", "the format chunk at offset 12 names 0 channels"),
    ("cases/format_no_rate.wav", "0x800412C2", "the format chunk at offset 12 names a sample rate of 0"),
    ("float_48k.wav", "0x800412C2",
     r"format tag 3 \(IEEE float\) at 48000 Hz: this module reads formats other than PCM only up to 44100 Hz"),
    ("cases/extensible_48k.wav", "0x800412C2",
     r"format tag 0xFFFE \(extensible\), sub-format PCM at 48000 Hz: the samples are PCM, but this module takes every format tag other than 1 as compressed and reads those only up to 44100 Hz"),
]


def each_way_of_being_refused():
    out = tool_path(WORK / "out.raw")
    for name, status, reason in REFUSED:
        file = tool_path(samples_path(name))
        words = "unexpected end of the data" if status == "0x80040054" else "not a usable WAV file"
        line = rf"^{re.escape(file)}: {words}: {reason} \({status}\)\n$"
        run = wavhost("info", file).expect(1, f"info {name}")
        expect_match(run.err, line, f"info {name} stderr")
        report = one_json(wavhost("info", "--json", file).expect(1, f"info --json {name}").out, f"info --json {name}")
        expect_equal(report["status"], status, f"info --json {name} status")
        expect_match(report["reason"], f"^{reason}$", f"info --json {name} reason")
        for mode in [[], ["--stream"]]:
            run = wavhost("extract", file, "-o", out, *mode).expect(1, f"extract {mode} {name}")
            expect_match(run.err, line, f"extract {mode} {name} stderr")
    expect_no_leftovers(WORK, "refused extractions")


if __name__ == "__main__":
    main([each_way_of_being_refused])
