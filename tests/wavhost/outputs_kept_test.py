"""What extract and plot never destroy, on every target (under Wine too): the input
through standard output (`1<>in.wav`, `>> in.wav`), a link named as OUT (followed on
POSIX, refused under Wine, where a link cannot be told from a file and a rename would
put a file in its place), a FIFO or device node named as OUT (written in place, never
replaced), and no temporary file left in OUT's folder or the temporary folder when the
tool is ended by SIGKILL. Nodes are made in WORK, never the machine's /dev. Beside
them, a list the walk cannot reach is named with the system's reason, and the tool
works with standard input closed (POSIX).
"""
import os
import shlex
import signal
import stat
import subprocess
import time
from pathlib import Path

from wavhost_run import EMULATOR, UNDER_WINE, expect_equal, fail, main, sample, setting, tool_path, wavhost, \
    work_folder


def tool_command():
    return " ".join(shlex.quote(part) for part in EMULATOR + [setting("WAVHOST")])


def standard_output_on_the_input_is_refused():
    work = work_folder("stdout_input")
    original = Path(setting("SAMPLES"), "pcm16.wav").read_bytes()
    forms = {"rw": "extract in.wav -q 1<>in.wav", "append": "extract in.wav -o - -q >> in.wav",
             "plot": "plot in.wav -o - 1<>in.wav"}
    for name, form in forms.items():
        (work / "in.wav").write_bytes(original)
        done = subprocess.run(f"{tool_command()} {form}", shell=True, cwd=work, capture_output=True, text=True,
                              env=dict(os.environ, WINEDEBUG="-all"))
        expect_equal(done.returncode, 1, f"standard output on the input ({name}): {done.stderr}")
        if (work / "in.wav").read_bytes() != original:
            fail(f"standard output on the input ({name}) changed the input")
        if "is the input file itself" not in done.stderr and \
                "cannot tell whether standard output is the input file" not in done.stderr:
            fail(f"standard output on the input ({name}): {done.stderr}")
    # A pipe is never the input.
    piped = wavhost("extract", sample("pcm16"), "-q", "-o", "-").expect(0, "extract to a pipe")
    expect_equal(len(piped.out_bytes), 44100, "extract to a pipe: the bytes")


def a_link_as_out_is_kept():
    work = work_folder("link_out")
    target = work / "target.raw"
    target.write_bytes(b"earlier\n")
    (work / "link.raw").symlink_to("target.raw")
    run = wavhost("extract", sample("pcm16"), "-q", "-o", tool_path(work / "link.raw"))
    if not (work / "link.raw").is_symlink():
        fail("extract replaced the link named as OUT")
    if UNDER_WINE:
        run.expect(1, "extract to a link under Wine")
        expect_equal(target.read_bytes(), b"earlier\n", "the link's target under Wine")
        if "not a plain file; not replaced" not in run.err:
            fail(f"extract to a link under Wine: {run.err}")
    else:
        run.expect(0, "extract to a link")
        expect_equal(len(target.read_bytes()), 44100, "the link's target, replaced")


def nodes_as_out_are_written_in_place():
    work = work_folder("node_out")
    fifo = work / "fifo.raw"
    os.mkfifo(fifo)
    reader = subprocess.Popen(["sh", "-c", f"cat {shlex.quote(str(fifo))} | wc -c"], stdout=subprocess.PIPE, text=True)
    wavhost("extract", sample("pcm16"), "-q", "-o", tool_path(fifo)).expect(0, "extract to a FIFO")
    got, _ = reader.communicate(timeout=60)
    expect_equal(got.strip(), "44100", "the FIFO's reader")
    if not stat.S_ISFIFO(os.lstat(fifo).st_mode):
        fail("extract replaced the FIFO")
    if os.geteuid() == 0:
        node = work / "null.raw"
        os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        wavhost("extract", sample("pcm16"), "-q", "-o", tool_path(node)).expect(0, "extract to a device node")
        if not stat.S_ISCHR(os.lstat(node).st_mode):
            fail("extract replaced the device node")
    left = [p.name for p in work.iterdir() if p.name.startswith(".wavhost-")]
    if left:
        fail(f"left behind {left}")


def own_files(pid, part):
    """What the process `pid` holds open whose name has `part`: (names of files that
    still have one, whether any without a name, such as an unnamed temporary file)."""
    names, unnamed = [], False
    try:
        descriptors = list(Path(f"/proc/{pid}/fd").iterdir())
    except OSError:
        return names, unnamed
    for fd in descriptors:
        try:
            target = os.readlink(fd)
        except OSError:
            continue
        if target.endswith("(deleted)"):
            unnamed = unnamed or part in target or "/#" in target
        elif part in target:
            names.append(target)
    return names, unnamed


def wait_for_own_file(process, part):
    for _ in range(600):
        names, unnamed = own_files(process.pid, part)
        if names or unnamed or process.poll() is not None:
            return names
        time.sleep(0.05)
    fail(f"no file {part}* appeared")


def nothing_left_after_sigkill():
    work = work_folder("killed")
    big = work / "big.wav"
    header = bytes.fromhex("52494646240000045741564566 6d7420100000000100020044ac000010b10200040010006461746100000004"
                           .replace(" ", ""))
    with open(big, "wb") as f:
        f.write(header)
        f.truncate(67108908)
    env = dict(os.environ, WINEDEBUG="-all")
    # A slow extract, ended while its temporary file is being written.
    command = EMULATOR + [setting("WAVHOST"), "extract", tool_path(big), "-o", tool_path(work / "out.raw"), "--piece",
                          "4", "-q"]
    process = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    held = wait_for_own_file(process, ".wavhost-")
    process.send_signal(signal.SIGKILL)
    process.wait()
    time.sleep(1)
    left = [p.name for p in work.iterdir() if p.name.startswith(".wavhost-")] + [n for n in held if os.path.exists(n)]
    if left:
        fail(f"extract ended by SIGKILL left {left}")
    # Standard input's copy in the temporary folder, while the tool waits for more.
    process = subprocess.Popen(command[:len(EMULATOR) + 1] + ["info", "-"], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(header + bytes(20000))
    process.stdin.flush()
    held = wait_for_own_file(process, "wavhost-input-")
    process.send_signal(signal.SIGKILL)
    process.wait()
    process.stdin.close()
    time.sleep(1)
    left = [n for n in held if os.path.exists(n)]
    if left:
        fail(f"info - ended by SIGKILL left {left}")


def a_list_the_walk_cannot_reach_is_named_with_its_reason():
    # The system's reason, not "No such file" for every failed walk (POSIX words).
    if UNDER_WINE:
        return
    work = work_folder("list_reason")
    (work / "file.txt").write_text("x\n")
    run = wavhost("info", "--files-from", str(work / "file.txt" / "list.txt")).expect(1, "a list under a file")
    if "cannot read the list of files: Not a directory" not in run.err:
        fail(f"a list under a file: {run.err}")
    run = wavhost("info", "--files-from", str(work / "missing.txt")).expect(1, "a missing list")
    if "cannot read the list of files: No such file or directory" not in run.err:
        fail(f"a missing list: {run.err}")


def standard_input_closed():
    # With descriptor 0 free, the walk's first descriptor is 0: a descriptor like any
    # other, not a failure (POSIX; Wine's standard handles are its own).
    if UNDER_WINE:
        return
    work = work_folder("stdin_closed")
    out = work / "out.raw"
    for command in (["info", sample("pcm16")], ["extract", sample("pcm16"), "-q", "-o", str(out)]):
        done = subprocess.run(["sh", "-c", 'exec "$@" <&-', "sh", setting("WAVHOST")] + command, cwd=work,
                              capture_output=True, text=True)
        expect_equal(done.returncode, 0, f"{command[0]} with standard input closed: {done.stderr}")
    expect_equal(len(out.read_bytes()), 44100, "extract with standard input closed: the bytes")


if __name__ == "__main__":
    main([standard_output_on_the_input_is_refused, a_link_as_out_is_kept, nodes_as_out_are_written_in_place,
          nothing_left_after_sigkill, a_list_the_walk_cannot_reach_is_named_with_its_reason, standard_input_closed])
