"""The minimal host of examples/ (plain C, or the same source as C++17, with the tables
of the C header wavread/wavread.h rather than host/) and wavhost (the stand-in host)
read the same sample files and must agree: every description field by name, the
registry entry by entry, and every delivery byte for byte. Fields are picked by name,
so extra fields or another order in wavhost's JSON do not matter. Expects MINIMAL_HOST
besides the harness's settings."""
import hashlib
import re
from collections import defaultdict
from pathlib import Path

from wavhost_run import (expect_equal, fail, json_lines, le_value, main, one_json, run_program, sample, sample_table,
                         setting, tool_path, wavhost, work_folder)

HOST = setting("MINIMAL_HOST")
WORK = work_folder(Path(HOST).stem)
(WORK / "saved").mkdir()
MODULE = tool_path(setting("MODULE"))
NAMES = [row.name for row in sample_table()]
FILES = [sample(name) for name in NAMES]
# delivery, wavhost extract options
EXTRACTIONS = [("pushed", []), ("pushed-whole-file", ["--whole-file"]), ("stream", ["--stream"]),
               ("stream-whole-file", ["--stream", "--whole-file"])]
REQUIRED_FIELDS = ["dataOffset", "dataLength", "soundStart", "soundEnd", "frameCount", "sampleRate", "bytesPerSecond",
                   "bitsPerSample", "bytesPerSample", "channelCount", "blockAlign", "encodingId", "transferFormatId",
                   "formatExtension", "fileDataOffset", "fileDataLength", "compressionId"]


class HostFile:
    def __init__(self):
        self.fields = {}      # name: the text the minimal host shows
        self.deliveries = {}  # delivery: (status, bytes, hash)
        self.writer = None


def read_host_lines(text):
    """The minimal host's lines, sorted by what they tell: registry lines, and per file
    its fields, deliveries and writer frame; and the unload line."""
    files, registry, unload = [], [], None
    for line in text.splitlines():
        if line.startswith("file "):
            files.append(HostFile())
        elif line.startswith("registry "):
            registry.append(line)
        elif m := re.fullmatch(r"field ([A-Za-z]+) ?(.*)", line):
            files[-1].fields[m.group(1)] = m.group(2)
        elif m := re.fullmatch(r"delivery ([a-z-]+) status (0x[0-9A-F]+) bytes ([0-9]+) hash ([0-9A-F]+)", line):
            files[-1].deliveries[m.group(1)] = (m.group(2), int(m.group(3)), m.group(4))
        elif line.startswith("writer "):
            files[-1].writer = line
        elif line.startswith("unload "):
            unload = line
    return files, registry, unload


def json_text(value):
    """A JSON value as the minimal host writes it."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, list):
        return ",".join(map(json_text, value))
    return str(value)


def agrees(shown, value):
    """The minimal host's text of a field against wavhost's JSON value: numbers as
    numbers, texts as texts."""
    if isinstance(value, int) and not isinstance(value, bool):
        return shown == str(value)
    if isinstance(value, float):
        try:
            return float(shown) == value
        except ValueError:
            return False
    return shown == json_text(value)


HOST_RUN = run_program(HOST, "--module", MODULE, "--save", tool_path(WORK / "saved"), *FILES)
HOST_FILES, HOST_REGISTRY, HOST_UNLOAD = read_host_lines(HOST_RUN.out)


def the_module_beside_the_host():
    """Without --module the host takes the module beside its own executable, from any
    folder it is started in: the same lines as with the module named."""
    named = run_program(HOST, "--module", MODULE, FILES[0]).expect(0, "the minimal host with --module")
    default = run_program(HOST, FILES[0], cwd=WORK).expect(0, "the minimal host without --module")
    expect_equal(default.out, named.out, "the minimal host without --module")


def the_run():
    HOST_RUN.expect(0, "the minimal host")
    expect_equal(HOST_RUN.err, "", "the minimal host's stderr")
    expect_equal(len(HOST_FILES), len(FILES), "files the minimal host read")
    expect_equal(HOST_UNLOAD, "unload 0x00000000", "DllCanUnloadNow at the end")


def the_registry():
    """Each value wavhost shows, as the minimal host shows it."""
    entries = json_lines(wavhost("registry", "--json").expect(0, "registry --json").out, "registry --json")
    expected = [f"registry {entry['interfaceId']} {v['key']} {v['type']} {json_text(v['value'])}"
                for entry in entries for v in entry["values"]]
    expect_equal(len(HOST_REGISTRY), len(expected), "registry values")
    for line in expected:
        if line not in HOST_REGISTRY:
            fail(f"the minimal host's registry lacks '{line}'; it shows:\n" + "\n".join(HOST_REGISTRY))


def every_file():
    """The description field by field, and each delivery byte for byte."""
    for number, (name, file, host) in enumerate(zip(NAMES, FILES, HOST_FILES), start=1):
        for field in REQUIRED_FIELDS:
            if field not in host.fields:
                fail(f"{name}: the minimal host shows no {field}")
        report = one_json(wavhost("info", "--json", file).expect(0, f"{name}: info --json").out, f"{name}: info --json")
        for field, shown in host.fields.items():
            if field not in report:
                fail(f"{name}: info --json has no {field}: {report}")
            if not agrees(shown, report[field]):
                fail(f"{name}: {field}, minimal host against wavhost: {shown!r} and {report[field]!r}")
        for delivery, options in EXTRACTIONS:
            if delivery not in host.deliveries:
                fail(f"{name}: the minimal host shows no {delivery} delivery")
            status, count, _ = host.deliveries[delivery]
            expect_equal(status, "0x00000000", f"{name}: {delivery} status")
            out = WORK / f"{number}-{delivery}.wavhost.raw"
            wavhost("extract", file, "-o", tool_path(out), *options).expect(0, f"{name}: extract {options}")
            ours = out.read_bytes()
            expect_equal(count, len(ours), f"{name}: {delivery} bytes, minimal host against wavhost")
            saved = (WORK / "saved" / f"{number}-{delivery}.raw").read_bytes()
            if "whole-file" in delivery:
                # wavhost's copy ends with the sample data and its RIFF size (bytes 4 to
                # 7) says so; the minimal host keeps the delivered bytes as they are.
                # The rest is alike.
                expect_equal(le_value(ours, 4, 4), len(ours) - 8, f"{name}: {delivery}: wavhost's RIFF size")
                if ours[:4] != saved[:4] or ours[8:] != saved[8:]:
                    fail(f"{name}: {delivery} bytes other than the RIFF size, minimal host against wavhost")
            else:
                expect_equal(hashlib.sha256(saved).hexdigest(), hashlib.sha256(ours).hexdigest(),
                             f"{name}: {delivery} bytes' SHA-256, minimal host against wavhost")
        # The same bytes by either road hash alike; the two modes differ by the header.
        hashes = {delivery: host.deliveries[delivery][2] for delivery, _ in EXTRACTIONS}
        expect_equal(hashes["stream"], hashes["pushed"], f"{name}: stream and pushed hashes")
        expect_equal(hashes["stream-whole-file"], hashes["pushed-whole-file"], f"{name}: whole-file stream and pushed hashes")
        if hashes["pushed"] == hashes["pushed-whole-file"]:
            fail(f"{name}: the sample data and the whole file hash alike")
        # The class's own receptor lends no buffer: the writer frame opens and closes the
        # target and ends with that refusal, without a flush.
        expect_equal(host.writer, "writer status 0x80040001 open 1 flush 0 close 1", f"{name}: writer frame")


if __name__ == "__main__":
    main([the_module_beside_the_host, the_run, the_registry, every_file])
