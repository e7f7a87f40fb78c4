"""info's one open per file: the same answers as the careful walk for every form of
name (links on the way, "..", absolute, folders side by side), and a FIFO opened at
once only in a folder where nobody but the caller can have made it."""
import json
import os
import shutil
import subprocess
import time

from wavhost_run import UNDER_WINE, expect_equal, expect_in, fail, main, setting, tool_path, wavhost, work_folder


def described(*names, cwd=None):
    """info --json of the names, each object without its path, in order."""
    run = wavhost("info", "--json", *names, cwd=cwd)
    objects = [json.loads(line) for line in run.out.splitlines()]
    for o in objects:
        o.pop("path", None)
    return run, objects


def every_form_of_name_reads_the_same_file():
    folder = work_folder("forms")
    (folder / "a").mkdir()
    (folder / "b").mkdir()
    (folder / "a" / "deep" / "er").mkdir(parents=True)
    samples = setting("SAMPLES")
    shutil.copy(os.path.join(samples, "pcm16.wav"), folder / "a" / "x.wav")
    shutil.copy(os.path.join(samples, "pcm8.wav"), folder / "b" / "y.wav")
    shutil.copy(os.path.join(samples, "pcm24.wav"), folder / "a" / "deep" / "er" / "z.wav")
    _, (x, y, z) = described(tool_path(folder / "a/x.wav"), tool_path(folder / "b/y.wav"),
                             tool_path(folder / "a/deep/er/z.wav"))
    if x == y or y == z:
        fail("the three samples read alike")
    links = not UNDER_WINE
    if links:
        os.symlink("a", folder / "la")
        os.symlink("x.wav", folder / "a" / "l.wav")
        os.symlink(str(folder / "a" / "deep"), folder / "b" / "to-deep")
    # Folders side by side and back again: each file is read from its own folder, never
    # from the one kept from the file before.
    cases = [("a/x.wav", x), ("b/y.wav", y), ("a/x.wav", x), ("a/deep/er/z.wav", z), ("b/y.wav", y),
             ("./a/x.wav", x), ("a/../b/y.wav", y), ("a//deep/er/z.wav", z), ("a/deep/../x.wav", x),
             (str(folder / "b/y.wav"), y), (str(folder / "a/deep/er/z.wav"), z)]
    if links:
        cases += [("la/x.wav", x), ("a/l.wav", x), ("b/to-deep/er/z.wav", z), ("la/deep/er/z.wav", z)]
    names = [tool_path(n) if n.startswith("/") else n for n, _ in cases]
    run, got = described(*names, cwd=folder)
    run.expect(0, f"info of {names}")
    expect_equal(len(got), len(cases), "objects")
    for (name, want), have in zip(cases, got):
        expect_equal(have, want, f"info {name}")
    # With several workers, each with its folder of its own.
    run, got = described("-j", "3", *(names * 3), cwd=folder)
    run.expect(0, "info -j 3")
    for (name, want), have in zip(cases * 3, got):
        expect_equal(have, want, f"info -j 3 {name}")


def a_folder_that_cannot_be_kept_is_never_another_descriptor():
    """A name whose folder cannot be opened without a link takes the careful walk, and
    never a descriptor the tool happens to hold (standard input that is a folder)."""
    if UNDER_WINE:
        print("no links or folders on standard input under Wine: skipped")
        return
    folder = work_folder("stdin-folder")
    (folder / "a").mkdir()
    (folder / "decoy").mkdir()
    samples = setting("SAMPLES")
    shutil.copy(os.path.join(samples, "pcm16.wav"), folder / "a" / "x.wav")
    shutil.copy(os.path.join(samples, "pcm8.wav"), folder / "decoy" / "x.wav")
    os.symlink("a", folder / "la")
    _, (want,) = described("a/x.wav", cwd=folder)
    _, (decoy,) = described("decoy/x.wav", cwd=folder)
    if want == decoy:
        fail("the two samples read alike")
    descriptor = os.open(folder / "decoy", os.O_RDONLY | os.O_DIRECTORY)
    try:
        done = subprocess.run([setting("WAVHOST"), "info", "--json", "la/x.wav", "missing/x.wav"], stdin=descriptor,
                              capture_output=True, text=True, cwd=folder, timeout=60)
    finally:
        os.close(descriptor)
    got = [json.loads(line) for line in done.stdout.splitlines()]
    for o in got:
        o.pop("path", None)
    expect_equal(got[0], want, "info la/x.wav with a folder on standard input")
    expect_in("error", got[1], "info missing/x.wav with a folder on standard input")


def names_that_are_no_file_fail_as_before():
    folder = work_folder("failures")
    shutil.copy(os.path.join(setting("SAMPLES"), "pcm16.wav"), folder / "x.wav")
    cases = [("x.wav/", "Not a directory"), ("missing.wav", "No such file or directory"),
             ("nowhere/x.wav", "No such file or directory"), (".", "is a folder"), ("..", "is a folder"),
             ("x.wav/.", "Not a directory")]
    if UNDER_WINE:
        cases.pop()  # Windows takes "x.wav/." for x.wav
    for name, words in cases:
        # From a list, where a folder is a name like any other (an operand would be
        # read as the folder's files).
        (folder / "list.txt").write_text(f"x.wav\n{name}\n")
        run = wavhost("info", "--files-from", "list.txt", cwd=folder)
        expect_equal(run.exit, 1, f"info {name}")
        expect_in(f"{name}: ", run.err, f"info {name}")
        if not UNDER_WINE:  # the Windows system has words of its own
            expect_in(words, run.err, f"info {name}")


def writer_released(folder, mode, owner, expected):
    """Whether `info` of a FIFO in `folder` (mode, owner) let its waiting writer go."""
    folder.mkdir(mode=0o700)
    os.chmod(folder, mode)
    fifo = folder / "waiting.wav"
    os.mkfifo(fifo, 0o666)
    if owner is not None:
        os.chown(folder, owner, owner)
    flag = folder.parent / (folder.name + ".released")
    writer = subprocess.Popen(["sh", "-c", f"exec 3>'{fifo}'; touch '{flag}'"])
    time.sleep(0.3)
    run = wavhost("info", str(fifo))
    # A released writer is waited for a while (the machine may be busy); one that
    # should not be released, briefly.
    deadline = time.monotonic() + (5 if expected else 0.3)
    while not flag.exists() and time.monotonic() < deadline:
        time.sleep(0.05)
    released = flag.exists()
    os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))  # lets a writer still waiting go
    writer.wait(timeout=20)
    expect_equal(run.exit, 1, f"info of a FIFO in a folder of mode {mode:o}")
    expect_in("is not a regular file", run.err, f"info of a FIFO in a folder of mode {mode:o}")
    return released


def a_fifo_is_opened_only_where_nobody_else_can_make_one():
    if UNDER_WINE:
        print("no FIFOs under Wine: skipped")
        return
    folder = work_folder("fifos")
    me = os.geteuid()
    owners = [None] + ([65534] if me == 0 else [])
    for owner in owners:
        for mode in [0o700, 0o755, 0o750, 0o770, 0o775, 0o777, 0o1777, 0o1770, 0o707, 0o757]:
            place = folder / f"m{mode:o}-{owner}"
            # Written apart from the tool: only the caller's own folder that neither the
            # group nor others may write lets the open come first.
            opened_first = owner in (None, me) and mode & 0o022 == 0
            released = writer_released(place, mode, owner, opened_first)
            if released and not opened_first:
                fail(f"info released the writer of a FIFO in a folder of mode {mode:o} owned by {owner}")
            if opened_first and not released:
                fail(f"info of a FIFO in the caller's own folder of mode {mode:o} took the slow road")


if __name__ == "__main__":
    main([every_form_of_name_reads_the_same_file, a_folder_that_cannot_be_kept_is_never_another_descriptor,
          names_that_are_no_file_fail_as_before,
          a_fifo_is_opened_only_where_nobody_else_can_make_one])
