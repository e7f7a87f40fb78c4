"""Files past 2 GiB on every target (32-bit Linux too): a WAV file whose data chunk
holds 2 GiB + 1 MiB, sparse so that it takes no room, described by info and extracted
whole into an output of that size, which is checked and removed."""
from wavhost_run import expect_equal, expect_no_leftovers, main, one_json, tool_path, wavhost, work_folder

WORK = work_folder("large_files")
DATA_LENGTH = 0x80100000
# The header of 16-bit stereo at 44100 Hz with 0x80100000 bytes of sample data.
HEADER = (b"RIFF\x24\x00\x10\x80WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00"
          b"data\x00\x00\x10\x80")


def past_2_gib():
    big = WORK / "big.wav"
    with open(big, "wb") as f:
        f.write(HEADER)
        f.truncate(DATA_LENGTH + 44)
    report = one_json(wavhost("info", "--json", tool_path(big)).expect(0, "info of a file past 2 GiB").out,
                      "info of a file past 2 GiB")
    expect_equal(report["fileDataLength"], DATA_LENGTH, "info of a file past 2 GiB: fileDataLength")
    out = WORK / "big.raw"
    run = wavhost("extract", tool_path(big), "-o", tool_path(out), "--piece", 1048576)
    written = out.stat().st_size if out.exists() else "nothing"
    out.unlink(missing_ok=True)
    big.unlink()
    run.expect(0, "extract of 2 GiB + 1 MiB")
    expect_equal(run.err, "", "extract of 2 GiB + 1 MiB stderr")
    expect_equal(written, DATA_LENGTH, "the size of an output past 2 GiB")
    expect_no_leftovers(WORK, "extract of 2 GiB + 1 MiB")


if __name__ == "__main__":
    main([past_2_gib])
