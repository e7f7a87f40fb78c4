"""wavhost chunks: the tool's own walk of a file's chunks, in text and JSON, for a
crafted file of known layout (LIST INFO, an odd chunk with its pad byte, a data chunk
that ends the file without one), an extensible format, a file cut short, a chunk past
the last 32-bit position, RIFX, RF64, a file of none of these forms, a data chunk past
the RIFF chunk's end and a block align that disagrees."""
from wavhost_run import (expect_equal, expect_match, expect_no_match, fail, layout_of, main, one_json, samples_path,
                         tool_path, wavhost)


def file(name):
    return tool_path(samples_path(name))


def chunks_json(name):
    return one_json(wavhost("chunks", "--json", file(name)).expect(0, f"chunks --json {name}").out,
                    f"chunks --json {name}")


def chunks_text(name, code=0):
    return wavhost("chunks", file(name)).expect(code, f"chunks {name}")


def expect_json(report, what, expected):
    """`expected` maps paths (JSON keys and indexes separated by spaces) to values."""
    for path, value in expected.items():
        node = report
        for step in path.split(" "):
            try:
                node = node[int(step)] if step.isdigit() else node[step]
            except (KeyError, IndexError, TypeError):
                fail(f"{what}: no {path} in {report}")
        expect_equal(node, value, f"{what} {path}")


def the_crafted_layout():
    """RIFF(WAVE) [fmt 16] [LIST INFO: INAM "A title" + pad, ISFT] [odd 3 + pad]
    [data 301, the file's last byte]."""
    size = samples_path("cases/structure.wav").stat().st_size
    report = chunks_json("cases/structure.wav")
    expect_json(report, "chunks --json structure.wav", {
        "fileSize": size, "trailingBytes": 0,
        "chunks 0 id": "RIFF", "chunks 0 offset": 0, "chunks 0 size": size - 8, "chunks 0 form": "WAVE",
        "chunks 0 pastEnd": False,
        "chunks 1 id": "fmt ", "chunks 1 offset": 12, "chunks 1 size": 16, "chunks 1 format tag": 1,
        "chunks 1 format name": "PCM", "chunks 1 format channels": 1, "chunks 1 format sampleRate": 8000,
        "chunks 1 format bitsPerSample": 8,
        "chunks 2 id": "LIST", "chunks 2 offset": 36, "chunks 2 size": 40, "chunks 2 form": "INFO",
        "chunks 2 entries 0 id": "INAM", "chunks 2 entries 0 offset": 48, "chunks 2 entries 0 size": 7,
        "chunks 2 entries 0 text": "A title", "chunks 2 entries 0 pad": "present", "chunks 2 entries 1 id": "ISFT",
        "chunks 2 entries 1 text": "wavhost_case",
        "chunks 3 id": "odd ", "chunks 3 offset": 84, "chunks 3 size": 3, "chunks 3 pad": "present",
        "chunks 4 id": "data", "chunks 4 offset": 96, "chunks 4 size": 301, "chunks 4 present": 301,
        "chunks 4 pad": "end of file", "chunks 4 pastEnd": False})
    expect_equal(len(report["chunks"]), 5, "chunks --json structure.wav chunks")
    text = chunks_text("cases/structure.wav").out
    for line in [rf"^[^\n]*structure\.wav  {size} bytes, RIFF\n",
                 f"\n +0  RIFF +{size - 8}  form WAVE\n",
                 "\n +12    fmt  +16\n",
                 "\n +36    LIST +40  form INFO\n",
                 "\n +48      INAM +7  \"A title\"; odd size, pad byte follows\n",
                 "\n +84    odd  +3  odd size, pad byte follows\n",
                 "\n +96    data +301  odd size, the file ends without the pad byte\n",
                 r"\n    tag +1 \(PCM\)\n",
                 "\n  sample data +from offset 104: 301 bytes declared, 301 present\n"]:
        expect_match(text, line, "chunks structure.wav")


def an_extensible_format():
    expect_json(chunks_json("cases/extensible_24in32.wav"), "chunks --json extensible_24in32.wav", {
        "chunks 1 format tag": 65534, "chunks 1 format name": "extensible", "chunks 1 format extensionSize": 22,
        "chunks 1 format validBitsPerSample": 24, "chunks 1 format channelMask": 3,
        "chunks 1 format speakers": "FL FR", "chunks 1 format subFormat": "PCM",
        "chunks 1 format subFormatId": "{00000001-0000-0010-8000-00AA00389B71}"})


def declared_against_present():
    """A file cut short inside its sample data."""
    data = samples_path("cut_short.wav").read_bytes()
    layout = layout_of(data)
    present = len(data) - layout.data_offset
    expect_json(chunks_json("cut_short.wav"), "chunks --json cut_short.wav", {
        "chunks 2 id": "data", "chunks 2 size": layout.data_size, "chunks 2 present": present,
        "chunks 2 pastEnd": True})
    expect_match(chunks_text("cut_short.wav").out,
                 f"\n +36    data +{layout.data_size}  runs past the end of the file: {present} bytes present\n",
                 "chunks cut_short.wav")


def past_the_last_32_bit_position():
    """A chunk whose size carries it past the last 32-bit position ends the walk."""
    report = chunks_json("cases/past_4gib.wav")
    expect_json(report, "chunks --json past_4gib.wav", {
        "chunks 2 id": "junk", "chunks 2 size": 4294967280, "chunks 2 pastLastPosition": True,
        "chunks 2 pastEnd": True})
    expect_equal(len(report["chunks"]), 3, "chunks --json past_4gib.wav chunks")


def a_file_that_cannot_be_read():
    run = chunks_text("missing.wav", 1)
    expect_match(run.err, r"missing\.wav: cannot open or read the file: ", "chunks of a missing file")


def other_forms():
    """RIFX (sizes and fields big-endian, as sox -B writes it), RF64 (the sizes of
    0xFFFFFFFF from the ds64 chunk), and a file of none of the three forms."""
    size = samples_path("rifx.wav").stat().st_size
    expect_json(chunks_json("rifx.wav"), "chunks --json rifx.wav", {
        "form": "RIFX", "chunks 0 id": "RIFX", "chunks 0 size": size - 8, "chunks 0 form": "WAVE",
        "chunks 1 id": "fmt ", "chunks 1 size": 16, "chunks 1 format channels": 1, "chunks 1 format sampleRate": 22050,
        "chunks 1 format bitsPerSample": 16, "chunks 1 format blockAlign": 2,
        "chunks 2 id": "data", "chunks 2 size": 22050, "chunks 2 present": 22050, "chunks 2 pastEnd": False})
    expect_json(chunks_json("cases/rf64_sizes.wav"), "chunks --json rf64_sizes.wav", {
        "form": "RF64", "chunks 0 id": "RF64", "chunks 0 size": 4294967295, "chunks 0 size64": 472,
        "chunks 0 pastEnd": False, "chunks 1 id": "ds64", "chunks 2 id": "fmt ", "chunks 2 format sampleRate": 22050,
        "chunks 3 id": "data", "chunks 3 size": 4294967295, "chunks 3 size64": 400, "chunks 3 present": 400,
        "chunks 3 pastEnd": False})
    expect_match(chunks_text("cases/rf64_sizes.wav").out, "\n +72    data +4294967295  size 400 from the ds64 chunk\n",
                 "chunks rf64_sizes.wav")
    run = chunks_text("not_a_wav.txt", 1)
    expect_match(run.err, r"not_a_wav\.txt: not a RIFF file: it begins with 'This' \(54 68 69 73\), not RIFF, RIFX or RF64",
                 "chunks of a text file")
    expect_no_match(run.out, "hell|This", "chunks of a text file shows chunks")


def disagreements():
    """A data chunk past the end the RIFF chunk declares, and a block align that
    disagrees with channels x bits."""
    expect_json(chunks_json("cases/past_riff_end.wav"), "chunks --json past_riff_end.wav", {
        "chunks 1 pastRiffEnd": False, "chunks 2 id": "data", "chunks 2 pastRiffEnd": True})
    expect_match(chunks_text("cases/past_riff_end.wav").out, "\n +36    data +400  runs past the end the RIFF chunk declares\n",
                 "chunks past_riff_end.wav")
    expect_json(chunks_json("cases/odd_block_align.wav"), "chunks --json odd_block_align.wav", {
        "chunks 1 format blockAlign": 6, "chunks 1 format expectedBlockAlign": 4})
    expect_match(chunks_text("cases/odd_block_align.wav").out,
                 "\n    block align +6 bytes, but 2 channels of 16 bits make 4\n", "chunks odd_block_align.wav")


if __name__ == "__main__":
    main([the_crafted_layout, an_extensible_format, declared_against_present, past_the_last_32_bit_position,
          a_file_that_cannot_be_read, other_forms, disagreements])
