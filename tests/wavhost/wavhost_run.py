"""What every end-to-end test of wavhost shares: running the tools (under the target's
emulator), the names the tools see for native files, checks that stop the test with a
message, and the tests' chunk oracle, which finds the chunks without the module.

The settings come from the environment that tests/wavhost/CMakeLists.txt gives each
test: WAVHOST, WAVTONE, WAV_LAYOUT, WAVHOST_CASES, PLOT_CHECK, MODULE, EMULATOR (may be
empty), PATH_PREFIX ("Z:" under Wine, where the native file system is drive Z:),
SAMPLES (the shared sample files) and WORK (a folder for the test's own files).
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path


def setting(name, default=None):
    value = os.environ.get(name, default)
    if value is None:
        sys.exit(f"{name} is not set: run this test through ctest")
    return value


EMULATOR = shlex.split(os.environ.get("EMULATOR", ""))
PATH_PREFIX = os.environ.get("PATH_PREFIX", "")
UNDER_WINE = any("wine" in part for part in EMULATOR)


class TestFailure(AssertionError):
    pass


def fail(what):
    raise TestFailure(what)


@dataclass
class Run:
    """How one run of a program ended; Windows line ends are taken out of the texts."""
    args: list
    exit: int
    out: str
    err: str
    out_bytes: bytes

    def expect(self, code, what=""):
        if self.exit != code:
            fail(f"{what or ' '.join(map(str, self.args))}: exit {self.exit}, expected {code}\n"
                 f"stdout: {self.out}\nstderr: {self.err}")
        return self


def tool_path(path):
    """The name under which a program of the target opens the native file `path`."""
    return f"{PATH_PREFIX}{path}"


_server_warm = False


def _warm_wine():
    # A run that finds no wineserver starts one whose helpers inherit the run's output
    # pipes and keep them open until the server ends; one kept for a while, started by a
    # run whose output goes nowhere, makes each later run quick.
    global _server_warm
    if _server_warm or not UNDER_WINE:
        return
    server = shutil.which("wineserver")
    if server:
        subprocess.run(f"'{server}' -p10; {' '.join(EMULATOR)} '{setting('WAVHOST')}' --help",
                       shell=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    _server_warm = True


def run_program(program, *args, stdin=None, input_bytes=None, env=None, cwd=None, timeout=300,
                out_file=None):
    """Runs a program of the target with the arguments; `stdin` is a file name, or
    `input_bytes` the bytes to feed. With `out_file` (a native name), standard output
    goes to that file byte for byte and the run's `out` stays empty."""
    _warm_wine()
    refuse_machine_nodes(args)
    command = EMULATOR + [str(program)] + [str(a) for a in args]
    full_env = dict(os.environ, WINEDEBUG="-all")
    if env:
        full_env.update(env)
    source = open(stdin, "rb") if stdin else (subprocess.DEVNULL if input_bytes is None else None)
    sink = open(out_file, "wb") if out_file else subprocess.PIPE
    try:
        done = subprocess.run(command, stdin=source, input=input_bytes, stdout=sink,
                              stderr=subprocess.PIPE, env=full_env, cwd=cwd, timeout=timeout)
    finally:
        if stdin:
            source.close()
        if out_file:
            sink.close()
    stdout = done.stdout or b""
    text = lambda b: b.decode("utf-8", "replace").replace("\r", "")
    out_bytes = stdout.replace(b"\r\n", b"\n") if UNDER_WINE else stdout
    return Run(list(args), done.returncode, text(stdout), text(done.stderr), out_bytes)


def wavhost(*args, **kw):
    return run_program(setting("WAVHOST"), *args, **kw)


def wavtone(*args, **kw):
    return run_program(setting("WAVTONE"), *args, **kw)


def sample(name):
    """The tool's name for a shared sample file, e.g. sample("pcm16")."""
    return tool_path(Path(setting("SAMPLES")) / f"{name}.wav")


def work_folder(name):
    """A fresh folder of this test's own under WORK."""
    folder = Path(setting("WORK")) / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def expect_equal(actual, expected, what):
    if actual != expected:
        fail(f"{what}: got {actual!r}, expected {expected!r}")


def expect_in(part, text, what):
    if part not in text:
        fail(f"{what}: {part!r} is not in {text!r}")


def expect_near(a, b, limit, what):
    if abs(float(a) - float(b)) > limit:
        fail(f"{what}: {a} and {b} differ by more than {limit}")


def expect_no_leftovers(folder, what):
    left = [p.name for p in Path(folder).iterdir() if p.name.startswith(".wavhost-") or ".part-" in p.name]
    if left:
        fail(f"{what}: left behind {left}")


def walk_wav(data):
    """The chunk oracle's reading of a WAV file's bytes: a dict of its fields (dataOffset,
    dataSize, tag, channels, rate, byteRate, blockAlign, bits, extension, format, data)."""
    Path(setting("WORK")).mkdir(parents=True, exist_ok=True)
    with tempfile.NamedTemporaryFile(dir=setting("WORK"), suffix=".hex", delete=False) as f:
        f.write(data.hex().encode())
        name = f.name
    try:
        run = run_program(setting("WAV_LAYOUT"), "--hex", tool_path(name)).expect(0, "the tests' chunk oracle")
    finally:
        os.unlink(name)
    fields = dict(line.split("=", 1) for line in run.out.splitlines() if "=" in line)
    if fields.get("format") != "1" or fields.get("data") != "1":
        fail("the tests' chunk oracle found no format and data chunk")
    return fields


def main(cases):
    """Runs each case (a function taking no argument) and reports every failure, not
    only the first; the exit status is 1 when any failed."""
    Path(setting("WORK")).mkdir(parents=True, exist_ok=True)
    failed = 0
    for case in cases:
        try:
            case()
        except TestFailure as e:
            failed += 1
            print(f"FAILED {case.__name__}: {e}", file=sys.stderr)
        else:
            print(f"ok {case.__name__}")
    sys.exit(1 if failed else 0)


# --- Shared by the moved scripts: files, layouts, matches and native shells.

def expect_match(text, regex, what):
    """`regex` is searched in `text` (. also matches a line end)."""
    if not re.search(regex, text, re.S):
        fail(f"{what}: {text!r} does not match {regex!r}")


def expect_no_match(text, regex, what):
    found = re.search(regex, text, re.S)
    if found:
        fail(f"{what}: {found.group(0)!r} found in {text!r}")


def expect_file_bytes(path, expected, what):
    """Fails unless the native file `path` holds exactly the bytes `expected`."""
    path = Path(path)
    if not path.exists():
        fail(f"{what}: {path} was not written")
    actual = path.read_bytes()
    if actual != expected:
        at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
        fail(f"{what}: {path} holds {len(actual)} bytes that differ from the {len(expected)} expected "
             f"(first at byte {at})")


def expect_absent(path, what):
    if os.path.lexists(path):
        fail(f"{what}: {path} is there")


def json_lines(text, what):
    """The JSON objects of an output of one object a line."""
    try:
        return [json.loads(line) for line in text.splitlines() if line.strip()]
    except ValueError as e:
        fail(f"{what}: not JSON lines ({e}): {text!r}")


def one_json(text, what):
    objects = json_lines(text, what)
    if len(objects) != 1:
        fail(f"{what}: {len(objects)} JSON objects, expected 1: {text!r}")
    return objects[0]


@dataclass
class Layout:
    """A WAV file's layout as the chunk oracle finds it: the numbers as ints, the
    format extension in upper-case hex (empty when there is none)."""
    data_offset: int
    data_size: int
    tag: int
    channels: int
    rate: int
    byte_rate: int
    block_align: int
    bits: int
    extension: str


def layout_of(data):
    """The chunk oracle's Layout of a WAV file's bytes."""
    f = walk_wav(data)
    return Layout(int(f["dataOffset"]), int(f["dataSize"]), int(f["tag"]), int(f["channels"]), int(f["rate"]),
                  int(f["byteRate"]), int(f["blockAlign"]), int(f["bits"]), f["extension"])


def samples_path(name):
    """The native name of a file of the shared samples, e.g. "pcm16.wav" or "cases/x.wav"."""
    return Path(setting("SAMPLES")) / name


def sample_data(name):
    """The bytes of a sample file's sample data, e.g. sample_data("pcm16")."""
    data = samples_path(f"{name}.wav").read_bytes()
    layout = layout_of(data)
    return data[layout.data_offset:layout.data_offset + layout.data_size]


def le_value(data, offset, count):
    return int.from_bytes(data[offset:offset + count], "little")


def run_sh(script, cwd, env=None, timeout=120):
    """Runs a POSIX shell script natively (the Linux builds only) in `cwd`, with the
    tools' names in its environment; a Run with the shell's texts."""
    full_env = dict(os.environ, WAVHOST=setting("WAVHOST"), WAVTONE=setting("WAVTONE"),
                    SAMPLES=setting("SAMPLES"))
    if env:
        full_env.update(env)
    try:
        done = subprocess.run(["sh", "-c", script], cwd=cwd, env=full_env, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        fail(f"the shell script timed out after {timeout} s: {script}")
    text = lambda b: b.decode("utf-8", "replace")
    return Run(["sh", "-c", script], done.returncode, text(done.stdout), text(done.stderr), done.stdout)


def on_terminal(command, typescript):
    """Runs the shell command `command` on a terminal that `script` gives it, keeping the
    typescript in the native file `typescript` (never a device); its exit status and
    what the terminal showed, without Wine console's escape sequences and line ends."""
    _warm_wine()
    done = subprocess.run([shutil.which("script"), "-qec", command, str(typescript)], stdin=subprocess.DEVNULL,
                          capture_output=True, env=dict(os.environ, WINEDEBUG="-all"), timeout=300)
    shown = done.stdout.decode("utf-8", "replace")
    shown = re.sub("\x1b\\[1C", " ", shown)
    shown = re.sub("\x1b\\[[?0-9;]*[A-Za-z]", "", shown)
    return done.returncode, re.sub("[\r\n]", "", shown)


def emulated_command(program, *args):
    """A shell command line that runs a program of the target with the arguments."""
    return " ".join(shlex.quote(str(part)) for part in EMULATOR + [str(program)] + [str(a) for a in args])


@dataclass
class SampleRow:
    """A row of samples.txt: how a shared sample file was made."""
    name: str
    encoding: str
    bits: int
    channels: int
    rate: int
    kind: str  # "pcm" or "compressed", as the module is to call it


def sample_table():
    """The rows of samples.txt, in order."""
    rows = []
    for line in (Path(__file__).parent / "samples.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, encoding, bits, channels, rate, kind = line.split()
            rows.append(SampleRow(name, encoding, int(bits), int(channels), int(rate), kind))
    return rows

def refuse_machine_nodes(args):
    """Stops a test that names a /dev node to a program under Wine: its server opens and
    renames in the real file system (unless it was started inside the test's own mount
    namespace, which no test here does), so a fault would replace the machine's node."""
    if not UNDER_WINE:
        return
    for arg in map(str, args):
        name = arg.replace("\\", "/")
        if name.startswith(f"{PATH_PREFIX}/dev/") or name.startswith("/dev/") or name.lower().startswith("z:/dev/"):
            fail(f"a test names {arg} to a program under Wine, whose server acts on the machine's own /dev")
