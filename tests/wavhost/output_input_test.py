"""Where extract writes and what the commands read: OUT that is the input itself, "-"
for standard output and standard input, devices and FIFOs written in place, links
followed, permission bits kept, long names, inputs that are not regular files, --module
names, file names that are not ASCII or not UTF-8, and the conventions (--version, -q,
"--"). Expects VERSION besides the harness's settings."""
import json
import os
import shutil
from pathlib import Path

from wavhost_run import (EMULATOR, UNDER_WINE, expect_absent, expect_equal, expect_file_bytes, expect_match,
                         expect_no_leftovers, expect_no_match, fail, json_lines, layout_of, main, one_json, run_program, run_sh,
                         sample, sample_data, samples_path, setting, tool_path, wavhost, wavtone, work_folder)

WORK = work_folder("output_input")
WAV = sample("pcm16")
WAV_BYTES = samples_path("pcm16.wav").read_bytes()
DATA = sample_data("pcm16")
VERSION = setting("VERSION")


def sh(script, timeout=60):
    return run_sh(script, WORK, timeout=timeout)


def out_is_the_input_itself():
    """Refused before anything is written: by the same name, by another, and
    (natively) through a symbolic link and a hard link."""
    shutil.copyfile(samples_path("pcm16.wav"), WORK / "same.wav")
    names = ["same.wav", "./same.wav"]
    if not EMULATOR:
        os.symlink(WORK / "same.wav", WORK / "same-symbolic.wav")
        os.link(WORK / "same.wav", WORK / "same-hard.wav")
        names += ["same-symbolic.wav", "same-hard.wav"]
    for name in names:
        out = tool_path(f"{WORK}/{name}")
        run = wavhost("extract", tool_path(WORK / "same.wav"), "-o", out)
        run.expect(1, f"extract onto its own input as {name}")
        expect_equal(run.err, f"{out}: is the input file itself; give another output\n", f"extract onto {name} stderr")
        expect_file_bytes(WORK / "same.wav", WAV_BYTES, f"the input after extract onto {name}")
    expect_no_leftovers(WORK, "extract onto its own input")


def conventions():
    # -o -: the bytes on standard output, the summary on stderr.
    run = wavhost("extract", WAV, "-o", "-", out_file=WORK / "stdout.raw")
    run.expect(0, "extract -o -")
    expect_file_bytes(WORK / "stdout.raw", DATA, "extract -o -")
    expect_equal(run.err, f"{WAV}: {len(DATA)} bytes written to standard output\n", "extract -o - stderr")
    expect_absent(WORK / "-", "extract -o - made a file named -")
    # -q: no summary; the output as without it.
    run = wavhost("extract", WAV, "-q", "-o", tool_path(WORK / "quiet.raw"))
    run.expect(0, "extract -q")
    expect_equal(run.out + run.err, "", "extract -q prints")
    expect_file_bytes(WORK / "quiet.raw", DATA, "extract -q")
    # A name as long as the system allows: the temporary name is short.
    long = WORK / ("n" * 246 + ".raw")
    wavhost("extract", WAV, "-o", tool_path(long)).expect(0, "extract to a name of 250 characters")
    expect_file_bytes(long, DATA, "extract to a name of 250 characters")
    long.unlink()
    # "--" ends the options wherever it stands: before the command, and before a file
    # whose name starts with a dash.
    shutil.copyfile(samples_path("pcm16.wav"), WORK / "-dash.wav")
    run = wavhost("--", "info", WAV).expect(0, "wavhost -- info")
    expect_match(run.out, r"^[^\n]*pcm16\.wav\n(  [^\n]*\n)*  encoding         PCM\n", "wavhost -- info")
    run = wavhost("extract", "-o", tool_path(WORK / "dash.raw"), "--", "-dash.wav", cwd=WORK)
    run.expect(0, f"extract -o OUT -- -dash.wav: {run.err}")
    expect_file_bytes(WORK / "dash.raw", DATA, "extract of -dash.wav")


def versions():
    """The project's version, and for wavhost the module it loaded."""
    run = wavhost("--version").expect(0, "wavhost --version")
    module_name = tool_path(setting("MODULE")).replace("\\", "/")
    expect_equal(run.out.replace("\\", "/").lower(), f"wavhost {VERSION}\nmodule {module_name}\n".lower(),
                 "wavhost --version")
    run = wavhost("--module", tool_path(WORK / "no-such-module"), "--version")
    run.expect(3, "wavhost --version without a module")
    expect_equal(run.out, f"wavhost {VERSION}\n", "wavhost --version without a module stdout")
    expect_match(run.err, r"^wavhost: cannot load the module: [^\n]*no-such-module",
                 "wavhost --version without a module stderr")
    run = wavtone("--version").expect(0, "wavtone --version")
    expect_equal(run.out, f"wavtone {VERSION}\n", "wavtone --version")


def module_names():
    """--module NAME names a file: relative to the current folder without a folder of
    its own, never one on the loader's search path, never the tool itself."""
    module = Path(setting("MODULE"))
    shutil.copyfile(module, WORK / module.name)
    run = wavhost("--module", module.name, "info", WAV, cwd=WORK)
    run.expect(0, f"--module {module.name} in the current folder: {run.err}")
    system_library = "kernel32.dll" if UNDER_WINE else "libc.so.6"
    run = wavhost("--module", system_library, "catalogue", cwd=WORK)
    run.expect(3, f"--module {system_library}: {run.err}")
    # In words on every target, not a bare code.
    expect_match(run.err, rf"^wavhost: cannot load the module: cannot load [^\n]*{system_library}: [A-Za-z][^\n]*\n$",
                 f"--module {system_library} stderr")
    expect_no_match(run.err, "error [0-9]+", f"--module {system_library}: a bare error number")
    run = wavhost("--module", "", "catalogue").expect(2, "--module ''")
    expect_match(run.err, "option --module needs a file name", "--module '' stderr")


def standard_input():
    """- is read for info, chunks, plot and extract, like a file; it is read once."""
    native = samples_path("pcm16.wav")
    run = wavhost("info", "--json", "-", stdin=native)
    run.expect(0, f"info --json - : {run.err}")
    report = one_json(run.out, "info --json -")
    expect_equal(report["path"], "-", "info --json - path")
    expect_equal(report["fileDataLength"], len(DATA), "info --json - fileDataLength")
    run = wavhost("chunks", "--json", "-", stdin=native)
    run.expect(0, f"chunks - : {run.err}")
    report = one_json(run.out, "chunks --json -")
    expect_equal(report["path"], "-", "chunks --json - path")
    expect_equal(report["fileSize"], native.stat().st_size, "chunks --json - fileSize")
    run = wavhost("plot", "-", "-o", tool_path(WORK / "from-stdin.svg"), stdin=native)
    run.expect(0, f"plot - : {run.err}")
    if not (WORK / "from-stdin.svg").exists():
        fail("plot - drew nothing")
    # Standard input is read once: a second - is refused, the first one read.
    run = wavhost("info", "--json", "-", "-", stdin=native)
    run.expect(1, "info - -")
    first, second = json_lines(run.out, "info - -")[:2]
    expect_equal(first["status"], "0x00000000", "info - -: the first")
    expect_equal(second["error"], "cannot open or read the file: standard input can be read only once", "info - -: the second")
    run = wavhost("extract", "-", "-o", tool_path(WORK / "from-stdin.raw"), "--stream", stdin=native)
    run.expect(0, f"extract - : {run.err}")
    expect_file_bytes(WORK / "from-stdin.raw", DATA, "extract -")


def names_beyond_ascii():
    """On every target (the wide API on Windows)."""
    unicode = "ünï-音.wav"
    shutil.copyfile(samples_path("pcm16.wav"), WORK / unicode)
    name = tool_path(WORK / unicode)
    run = wavhost("info", name).expect(0, f"info {unicode}")
    expect_match(run.out, r"^[^\n]*ünï-音\.wav\n(  [^\n]*\n)*  encoding         PCM\n", f"info {unicode}")
    run = wavhost("info", "--json", name).expect(0, f"info --json {unicode}")
    expect_equal(one_json(run.out, f"info --json {unicode}")["path"], name, f"info --json {unicode} path")
    out = tool_path(WORK / "音-out.raw")
    run = wavhost("extract", name, "-o", out).expect(0, f"extract {unicode}")
    expect_equal(run.out, f"{name}: {len(DATA)} bytes written to {out}\n", f"extract {unicode} summary")
    expect_file_bytes(WORK / "音-out.raw", DATA, f"extract {unicode}")


def windows_null_device():
    """Written in place, and refused as an input."""
    if not UNDER_WINE:
        return
    wavhost("extract", WAV, "-o", "NUL").expect(0, "extract -o NUL")
    run = wavhost("info", "NUL").expect(1, "info NUL")
    expect_match(run.err, "^NUL: cannot open or read the file: is not a regular file", "info NUL stderr")


# --- What follows is POSIX: FIFOs, device nodes, links, permission bits, names that
# are not UTF-8, signals of the shell.

def inputs_that_are_not_regular_files():
    """Refused at once, without blocking. The device is a node of the test's own (made
    where root may make them), never the machine's /dev/null, which a broken check
    could replace."""
    os.mkfifo(WORK / "fifo.wav")
    (WORK / "folder.wav").mkdir()
    names = ["fifo.wav", "folder.wav"]
    if sh("mknod device.wav c 1 3 2>/dev/null").exit == 0:
        names.append("device.wav")
    for name in names:
        path = str(WORK / name)
        for command in (["info"], ["info", "--json"], ["extract", "-o", f"{WORK}/not-regular.raw"], ["chunks"],
                        ["plot", "-o", f"{WORK}/not-regular.svg"]):
            run = wavhost(*command, path, timeout=10)
            run.expect(1, f"{command} {name}")
            # A folder stands for its .wav files where a command takes several files;
            # this one has none.
            words = "cannot open or read the file: is (a folder, )?not a regular file"
            if name == "folder.wav" and command[0] != "plot":
                words = r"no \.wav files in the folder"
            if command == ["info", "--json"]:
                expect_match(one_json(run.out, f"{command} {name}")["error"], f"^{words}", f"{command} {name}")
            else:
                expect_match(run.err, f"^{path}: {words}", f"{command} {name} stderr")
    expect_absent(WORK / "not-regular.raw", "extract of an input that is not a regular file wrote its output")
    expect_absent(WORK / "not-regular.svg", "plot of an input that is not a regular file wrote its output")
    # Refused without being opened at all: a writer waiting in its open of the FIFO is
    # never released (opening a device would run its driver the same way). In a folder
    # the group may write to: only in a folder nobody but the caller can write to is the
    # caller's own FIFO opened once before it is refused (quick_open_test.py).
    run = sh("""
      mkdir -p shared && chmod 0775 shared && cd shared
      mkfifo waiting.wav
      ( exec 3>waiting.wav; touch released ) &
      writer=$!
      sleep 0.3
      "$WAVHOST" info waiting.wav 2>/dev/null
      sleep 0.3
      released=no
      [ -e released ] && released=yes
      kill "$writer" 2>/dev/null
      exec 4<>waiting.wav  # frees a writer that is still waiting, so that it can end
      wait "$writer" 2>/dev/null
      rm -f waiting.wav released
      echo "$released"
    """)
    expect_equal(run.out, "no\n", "info opened a FIFO it refuses (its writer was released)")


def devices_and_fifos_as_out():
    """Written in place, never replaced. The device nodes are the test's own (made
    where root may make them): the null device takes the bytes, the full device fails
    the write."""
    run = sh(f"""mkfifo out.fifo && {{ timeout 20 cat out.fifo > fifo-copy.raw & }} && "$WAVHOST" extract '{WAV}' -o out.fifo; code=$?; wait; exit $code""")
    expect_equal(run.exit, 0, f"extract to a FIFO: {run.err}")
    expect_equal(sh("test -p out.fifo").exit, 0, "extract replaced the FIFO it wrote to")
    expect_file_bytes(WORK / "fifo-copy.raw", DATA, "extract through a FIFO")
    if sh("mknod null c 1 3 && mknod full c 1 7").exit == 0:
        wavhost("extract", WAV, "-o", WORK / "null").expect(0, "extract to a null device")
        run = wavhost("extract", WAV, "-o", WORK / "full").expect(1, "extract to a full device")
        expect_match(run.err, "full: cannot write the output: No space left on device", "extract to a full device stderr")
        expect_equal(sh("test -c null && test -c full").exit, 0, "extract replaced a device node")
    else:
        print("device nodes cannot be made here (not root): that part is left out")
    expect_no_leftovers(WORK, "extract to devices and FIFOs")


def links_as_out():
    """The file a link leads to is replaced and the link stays; a link that leads
    nowhere yet makes that file. A replaced file keeps its mode."""
    (WORK / "target.raw").write_text("earlier content")
    os.chmod(WORK / "target.raw", 0o600)
    os.symlink("target.raw", WORK / "link.raw")
    os.symlink("new-target.raw", WORK / "dangling.raw")
    for name, target in (("link.raw", "target.raw"), ("dangling.raw", "new-target.raw")):
        wavhost("extract", WAV, "-o", WORK / name).expect(0, f"extract to the link {name}")
        if not (WORK / name).is_symlink():
            fail(f"extract replaced the link {name}")
        expect_file_bytes(WORK / target, DATA, f"extract through the link {name}")
    # A link to standard output, as /dev/stdout is: written in place when it leads to
    # a pipe, and the file it leads to replaced when that is a regular file.
    os.symlink("/proc/self/fd/1", WORK / "stdout-link")
    run = sh(f"\"$WAVHOST\" extract '{WAV}' -o stdout-link -q | od -An -tx1 -v | tr -d ' \\n'")
    expect_equal(run.exit, 0, f"extract to a link to a pipe: {run.err}")
    expect_equal(run.out, DATA.hex(), "extract to a link to a pipe")
    run = sh(f"\"$WAVHOST\" extract '{WAV}' -o stdout-link -q > redirected.raw")
    expect_equal(run.exit, 0, f"extract to a link to a redirected stdout: {run.err}")
    expect_file_bytes(WORK / "redirected.raw", DATA, "extract to a link to a redirected stdout")
    if not (WORK / "stdout-link").is_symlink():
        fail("extract replaced the link to standard output")
    expect_equal(oct((WORK / "target.raw").stat().st_mode & 0o7777), oct(0o600), "the mode of a replaced OUT")
    expect_no_leftovers(WORK, "extract through links")


def a_name_that_is_not_utf8():
    """The JSON stays valid UTF-8 and tells the bytes."""
    name = os.fsdecode(b"bad-\xff.wav")
    shutil.copyfile(samples_path("pcm16.wav"), WORK / name)
    run = wavhost("info", "--json", name, cwd=WORK)
    run.expect(0, "info --json of a name that is not UTF-8")
    (WORK / name).unlink()
    try:
        text = run.out_bytes.decode("utf-8")
    except UnicodeDecodeError as e:
        fail(f"info --json of a name that is not UTF-8: the output is not UTF-8 ({e})")
    report = one_json(text, "info --json of a name that is not UTF-8")
    expect_equal(report["pathHex"], "6261642dff2e776176", "pathHex of a name that is not UTF-8")
    expect_equal(report["path"], "bad-\ufffd.wav", "path of a name that is not UTF-8")


BIG_HEADER = (b"RIFF\xff\xff\xff\xffWAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00"
              b"\x04\x00\x10\x00data")


def big_standard_input():
    """80 MiB through its temporary copy; without a folder for it, the command says so."""
    big = WORK / "big-input.wav"
    with open(big, "wb") as f:
        f.write(BIG_HEADER + b"\x00\x00\x00\x05")
        f.truncate(83886124)
    (WORK / "spill").mkdir()
    run = wavhost("info", "--json", "-", stdin=big, env={"TMPDIR": str(WORK / "spill")})
    run.expect(0, f"info - of 80 MiB: {run.err}")
    expect_equal(one_json(run.out, "info - of 80 MiB")["fileDataLength"], 83886080, "info - of 80 MiB: fileDataLength")
    run = wavhost("info", "-", stdin=big, env={"TMPDIR": str(WORK / "no-such-folder")})
    run.expect(1, "info - of 80 MiB without a temporary folder")
    expect_match(run.err, r"^-: cannot open or read the file: cannot keep standard input in [^\n]*no-such-folder/: No such file or directory",
                 "info - of 80 MiB without a temporary folder")
    big.unlink()
    expect_equal(os.listdir(WORK / "spill"), [], "standard input's temporary file left behind")


def the_progress_bar():
    """On a terminal only: rate and time left."""
    if not shutil.which("script"):
        return
    progress = WORK / "progress.wav"
    with open(progress, "wb") as f:
        f.write(BIG_HEADER + b"\x00\x00\x00\x02")
        f.truncate(33554476)
    run = sh("script -qec '\"$WAVHOST\" extract progress.wav -o progress.raw --piece 4096' typescript")
    expect_equal(run.exit, 0, f"extract on a terminal: {run.out}")
    expect_match(run.out, r"100% 32\.0/32\.0 MiB [0-9.]+ MiB/s, 0:00 left", "the progress bar")
    run = sh("\"$WAVHOST\" extract progress.wav -o progress.raw --piece 4096")
    expect_equal(run.exit, 0, "extract of 32 MiB with stderr to a pipe")
    expect_equal(run.err, "", "extract of 32 MiB with stderr to a pipe: no progress bar")
    for name in ["progress.wav", "progress.raw", "typescript"]:
        (WORK / name).unlink()


if __name__ == "__main__":
    cases = [out_is_the_input_itself, conventions, versions, module_names, standard_input, names_beyond_ascii,
             windows_null_device]
    if not EMULATOR:
        cases += [inputs_that_are_not_regular_files, devices_and_fifos_as_out, links_as_out, a_name_that_is_not_utf8,
                  big_standard_input, the_progress_bar]
    main(cases)
