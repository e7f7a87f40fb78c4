"""Other users' entries in every kind of folder they may write to, as a table: folder
modes {0755, 0775, 0777, 1770, 1777, 1777 of the other user's own, the caller's 0700
with an ACL for the other user} x entry {regular file, FIFO, link to a private file, link
through another user's link, device} x owner {caller, other user} x side {OUT, input,
--into, plot's picture, --files-from} x path {bare name in the current folder, absolute
path}, each against the answer of an oracle written here from the rule in
docs/wavhost.md, not from the tool. Run as root against nobody and as one unprivileged
user against another, in a private mount namespace with its own tmpfs and its own
/dev; a few cases beside the table: /dev/null, pipes and deleted files through /dev/fd,
a folder bind-mounted inside itself. Exits 77 (skipped) without root or a private mount
namespace, and under an emulator.
"""
import os
import select
import shutil
import stat
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from wavhost_run import EMULATOR, expect_equal, fail, main, setting

SKIPPED = 77
INSIDE = "SHARED_FOLDERS_INSIDE"

# The folder kinds: (name, mode, owner, ACL entries given to setfacl -m). The owner is
# the caller, the other user, or a third user; {other} and {me} are the users' ids.
MODES = [("0755", 0o755, "caller", None), ("0775", 0o775, "caller", None), ("0777", 0o777, "caller", None),
         ("1770", 0o1770, "caller", None), ("1777", 0o1777, "caller", None), ("1777-theirs", 0o1777, "other", None),
         ("0700-acl", 0o700, "caller", "u:{other}:rwx"), ("0700-group-acl", 0o700, "caller", "g:{other}:rwx"),
         ("0755-acl-for-caller", 0o755, "third", "u:{me}:rwx")]
THIRD = 1003
KINDS = ["regular", "fifo", "link", "chain", "device"]
OWNERS = ["caller", "other"]
SIDES = ["out", "input", "into", "picture", "list"]
FORMS = ["bare", "absolute"]
ENTRY_NAME = {"out": "out.raw", "input": "in.wav", "into": "sample.raw", "picture": "pic.svg", "list": "list.txt"}
OLD = b"earlier contents\n"


# --- The oracle: what the rule says, from the folder's kind alone. ---------------------

def writers(mode_name):
    """Who besides its owner may write in the folder: 'everyone', 'others' or 'owner'
    (an ACL that names only the caller adds no one)."""
    _, mode, _, acl = next(m for m in MODES if m[0] == mode_name)
    if mode & 0o002:
        return "everyone"
    if mode & 0o020 or (acl and not acl.startswith("u:{me}")):
        return "others"
    return "owner"


def refuses_entry(mode_name, owner, writing):
    """Whether an entry of `owner` in the folder is not followed (links) or not written
    (files, FIFOs, devices): another user's, in a folder shared in the sense that matters,
    unless that user owns the folder."""
    folder_theirs = next(m for m in MODES if m[0] == mode_name)[2] == "other"
    if owner == "caller" or folder_theirs:
        return False
    kind = writers(mode_name)
    return kind != "owner" if writing else kind == "everyone"


def expected(mode_name, kind, owner, side, caller_is_root):
    """True when the command does what it was asked."""
    writing = side in ("out", "into", "picture")
    if kind == "chain":
        # The entry leads to a link of the other user's, in the same folder.
        return not refuses_entry(mode_name, owner, writing) and not refuses_entry(mode_name, "other", writing)
    if writing:
        # The system's own sticky rule: in a sticky folder of the other user's, the
        # caller (not root) may not rename over the other user's file.
        _, mode, folder_owner, _ = next(m for m in MODES if m[0] == mode_name)
        if kind == "regular" and owner == "other" and folder_owner == "other" and mode & 0o1000 and not caller_is_root:
            return False
        return not refuses_entry(mode_name, owner, True)
    if kind == "device":
        return False
    if kind == "fifo":
        # A FIFO is never an input; as a list, another user's is refused where others write.
        return side == "list" and not refuses_entry(mode_name, owner, True)
    if kind == "link":
        return not refuses_entry(mode_name, owner, False)
    return True


# --- The arena. ---------------------------------------------------------------------

class Arena:
    def __init__(self, root, me, other):
        self.root, self.me, self.other = root, me, other
        self.base = root / f"as{me}"
        self.base.mkdir(mode=0o755)
        os.chown(self.base, me, me)
        # The cases' folders sit in a sticky folder open to all, so that a walk judging
        # by the wrong folder's facts turns something red either way.
        self.arena = self.base / "arena"
        self.arena.mkdir()
        os.chmod(self.arena, 0o1777)
        self.private = self.base / "private"
        self.private.mkdir(mode=0o700)
        os.chown(self.private, me, me)
        self.count = 0

    def folder(self, mode_name):
        _, mode, owner, acl = next(m for m in MODES if m[0] == mode_name)
        self.count += 1
        folder = self.arena / f"{mode_name}-{self.count}"
        folder.mkdir()
        os.chown(folder, {"caller": self.me, "other": self.other, "third": THIRD}[owner], self.other)
        os.chmod(folder, mode)
        if acl:
            subprocess.run(["setfacl", "-m", acl.format(me=self.me, other=self.other), str(folder)], check=True)
        return folder

    def secret(self, name, data):
        path = self.private / f"{self.count}-{name}"
        path.write_bytes(data)
        os.chown(path, self.me, self.me)
        os.chmod(path, 0o600)
        return path


def as_user(uid, command):
    return command if uid == 0 else ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"] + command


def run_as(uid, command, cwd=None, fifo_reader=None, pass_fds=()):
    """Runs `command` as `uid`; returns (exit, stderr, bytes read from `fifo_reader`)."""
    process = subprocess.Popen(as_user(uid, command), cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, pass_fds=pass_fds)
    streams = {process.stdout.fileno(): bytearray(), process.stderr.fileno(): bytearray()}
    if fifo_reader is not None:
        streams[fifo_reader] = bytearray()
    deadline = time.monotonic() + 30
    open_streams = set(streams)
    while open_streams and time.monotonic() < deadline:
        ready, _, _ = select.select(list(open_streams), [], [], 0.05)
        for fd in ready:
            try:
                got = os.read(fd, 65536)
            except BlockingIOError:
                continue
            if got:
                streams[fd] += got
            elif fd != fifo_reader or process.poll() is not None:
                open_streams.discard(fd)
        if fifo_reader in open_streams and process.poll() is not None and not ready:
            open_streams.discard(fifo_reader)
    if open_streams:
        process.kill()
        process.wait()
        return None, "timed out", b""
    process.wait()
    return (process.returncode, streams[process.stderr.fileno()].decode("utf-8", "replace"),
            bytes(streams.get(fifo_reader, b"")))


class Case:
    def __init__(self, arena, tool, sample, references, mode_name, kind, owner, side, form):
        self.arena, self.tool, self.sample, self.references = arena, tool, sample, references
        self.mode_name, self.kind, self.owner, self.side, self.form = mode_name, kind, owner, side, form

    def name(self):
        return f"as {self.arena.me}: {self.side} {self.kind} of the {self.owner} in {self.mode_name} ({self.form})"

    def content(self):
        """What the entry holds before the run when it is a file: the side's input, or
        something to be replaced."""
        if self.side == "input":
            return self.sample.read_bytes()
        if self.side == "list":
            return f"{self.sample}\n".encode()
        return OLD

    def plant(self):
        arena = self.arena
        self.folder = arena.folder(self.mode_name)
        uid = arena.me if self.owner == "caller" else arena.other
        entry = self.folder / ENTRY_NAME[self.side]
        self.entry = entry
        if self.kind == "regular":
            entry.write_bytes(self.content())
            os.chmod(entry, 0o644)
        elif self.kind == "fifo":
            os.mkfifo(entry)
            os.chmod(entry, 0o666)
        elif self.kind == "device":
            os.mknod(entry, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            os.chmod(entry, 0o666)
        else:
            self.target = arena.secret(ENTRY_NAME[self.side], self.content())
            if self.kind == "link":
                os.symlink(self.target, entry)
            else:
                # The hop's name has a ':' as the system's own links do ("pipe:[1]").
                hop = self.folder / "hop:1"
                os.symlink(self.target, hop)
                os.lchown(hop, arena.other, arena.other)
                os.symlink("hop:1", entry)
        os.lchown(entry, uid, uid)

    def command(self):
        path = ENTRY_NAME[self.side] if self.form == "bare" else str(self.entry)
        folder = "." if self.form == "bare" else str(self.folder)
        return {"out": ["extract", str(self.sample), "-q", "-o", path],
                "input": ["info", path],
                "into": ["extract", str(self.sample), "-q", "--into", folder],
                "picture": ["plot", str(self.sample), "-o", path],
                "list": ["info", "--files-from", path]}[self.side]

    def run(self):
        reader = writer = None
        if self.kind == "fifo" and self.side in ("out", "into", "picture"):
            reader = os.open(self.entry, os.O_RDONLY | os.O_NONBLOCK)
        if self.kind == "fifo" and self.side == "list":
            writer = threading.Thread(target=self.feed)
            writer.start()
        try:
            code, err, received = run_as(self.arena.me, [self.tool] + self.command(), cwd=self.folder,
                                         fifo_reader=reader)
        finally:
            if reader is not None:
                os.close(reader)
            if writer is not None:
                # Lets the writer go if the tool never opened the FIFO.
                release = os.open(self.entry, os.O_RDONLY | os.O_NONBLOCK)
                writer.join()
                os.close(release)
        return self.judge(code, err, received)

    def feed(self):
        fd = os.open(self.entry, os.O_WRONLY)
        try:
            os.write(fd, self.content())
        except BrokenPipeError:
            pass
        os.close(fd)

    def judge(self, code, err, received):
        """None when the run did what the oracle says, else the words of the difference."""
        wanted = expected(self.mode_name, self.kind, self.owner, self.side, self.arena.me == 0)
        if code is None:
            return "the command did not end"
        if code != (0 if wanted else 1):
            return f"exit {code}, the oracle says {'done' if wanted else 'refused'}: {err.strip()}"
        writing = self.side in ("out", "into", "picture")
        reference = self.references["picture" if self.side == "picture" else "raw"]
        if self.kind in ("link", "chain"):
            if not self.entry.is_symlink():
                return "the link was replaced"
            now = self.target.read_bytes()
            should = reference if wanted and writing else self.content()
            if now != should:
                return f"the private file holds {len(now)} bytes, expected {len(should)}"
        elif self.kind == "regular" and writing:
            now = self.entry.read_bytes()
            if now != (reference if wanted else OLD):
                return f"the file holds {len(now)} bytes, expected {'the output' if wanted else 'its old bytes'}"
        elif self.kind == "fifo" and writing:
            if received != (reference if wanted else b""):
                return f"the FIFO received {len(received)} bytes"
        if os.path.lexists(self.entry) and self.kind != "regular":
            kind = os.lstat(self.entry).st_mode
            if {"fifo": stat.S_ISFIFO, "device": stat.S_ISCHR}.get(self.kind, stat.S_ISLNK)(kind) is False:
                return "the entry was replaced"
        leftovers = [p.name for p in self.folder.iterdir() if p.name.startswith(".wavhost-")]
        if leftovers:
            return f"left behind {leftovers}"
        return None


def table(root, tool, sample, references, me, other):
    arena = Arena(root, me, other)
    cases = [Case(arena, tool, sample, references, m[0], k, o, s, f)
             for m in MODES for k in KINDS for o in OWNERS for s in SIDES for f in FORMS]
    # Planted first, one after the other; the runs then go four at a time.
    for case in cases:
        case.plant()
    problems = []
    with ThreadPoolExecutor(4) as pool:
        for case, problem in pool.map(lambda c: (c, c.run()), cases):
            if problem:
                problems.append(f"{case.name()}: {problem}")
    return len(cases), problems


# --- Outside the table. ----------------------------------------------------------

def beside_the_table(root, tool, sample, references, me, other):
    problems = []
    base = root / f"as{me}"
    # -o /dev/null, root's device in root's /dev, is written.
    code, err, _ = run_as(me, [tool, "extract", str(sample), "-q", "-o", "/dev/null"])
    if code != 0:
        problems.append(f"extract -o /dev/null: exit {code}: {err}")
    # A pipe as the list, as <(find ...) gives it, by /dev/fd/N and /proc/self/fd/N
    # (the caller's own pipe: the shell makes it).
    for form in ("/dev/fd/3", "/proc/self/fd/3"):
        script = 'exec 3< <(printf "%s\\n" "$2"); exec "$1" info --files-from ' + form
        code, err, _ = run_as(me, ["bash", "-c", script, "bash", tool, str(sample)])
        if code != 0:
            problems.append(f"--files-from {form} of a pipe: exit {code}: {err}")
    # A deleted file's descriptor is that file, not its link text "NAME (deleted)",
    # which here names a file of someone else's that is no WAV file.
    gone = base / "gone"
    gone.mkdir(mode=0o755)
    os.chown(gone, me, me)
    for form in ("/dev/fd/{}", "/proc/self/fd/{}"):
        deleted = gone / "x.wav"
        shutil.copy(sample, deleted)
        os.chmod(deleted, 0o644)
        fd = os.open(deleted, os.O_RDONLY)
        os.unlink(deleted)
        decoy = gone / "x.wav (deleted)"
        decoy.write_bytes(OLD)
        os.chmod(decoy, 0o644)
        for command in (["info", form.format(fd)], ["extract", form.format(fd), "-q", "-o", "-"]):
            code, err, _ = run_as(me, [tool] + command, pass_fds=(fd,))
            if code != 0:
                problems.append(f"{' '.join(command)} of a deleted file: exit {code}: {err}")
        os.close(fd)
        decoy.unlink()
    # Another user's link to a folder, in a folder everyone may write to, named as a
    # folder to walk: refused once, in one line, and nothing below it read.
    sticky = base / "sticky"
    sticky.mkdir()
    os.chmod(sticky, 0o1777)
    os.symlink(base / "gone", sticky / "theirs")
    os.lchown(sticky / "theirs", other, other)
    process = subprocess.run(as_user(me, [tool, "info", "-r", str(sticky / "theirs")]), capture_output=True, text=True)
    lines = process.stderr.splitlines()
    if process.returncode != 1 or len(lines) != 1 or "is a symbolic link of another user" not in process.stderr:
        problems.append(f"info -r of another user's link to a folder: exit {process.returncode}: {process.stderr}")
    # A folder bind-mounted inside itself is listed once.
    looped = base / "looped"
    (looped / "sub").mkdir(parents=True)
    shutil.copy(sample, looped / "a.wav")
    for p in (looped, looped / "sub", looped / "a.wav"):
        os.chmod(p, 0o755 if p.is_dir() else 0o644)
    subprocess.run(["mount", "--bind", str(looped), str(looped / "sub")], check=True)
    process = subprocess.run(as_user(me, [tool, "info", "-r", str(looped), "--json"]), capture_output=True, text=True)
    subprocess.run(["umount", str(looped / "sub")], check=True)
    listed = process.stdout.count('"path"')
    if process.returncode != 0 or listed != 1:
        problems.append(f"info -r of a folder bound inside itself: exit {process.returncode}, {listed} files listed")
    # An ACL's user ids are read whole: a folder whose ACL lets a user with an id beyond
    # 2**24 write is shared, also when that id's low three bytes are the caller's.
    wide = base / "wide-acl"
    wide.mkdir(mode=0o700)
    os.chown(wide, me, me)
    subprocess.run(["setfacl", "-m", f"u:{me + 0x1000000}:rwx,g::r-x", str(wide)], check=True)
    theirs = wide / "out.raw"
    theirs.write_bytes(OLD)
    os.chown(theirs, other, other)
    code, err, _ = run_as(me, [tool, "extract", str(sample), "-q", "-o", str(theirs)])
    if code != 1 or theirs.read_bytes() != OLD:
        problems.append(f"extract onto another user's file, folder shared by a wide id's ACL: exit {code}: {err}")
    # The longest ACL read whole (64 entries: 60 named users who may only read, a mask
    # that would allow write): not shared, so another user's file there is replaced.
    long_acl = base / "long-acl"
    long_acl.mkdir(mode=0o700)
    os.chown(long_acl, me, me)
    entries = ",".join(f"u:{2000000 + n}:r-x" for n in range(60))
    subprocess.run(["setfacl", "-n", "-m", f"{entries},g::r-x,m::rwx", str(long_acl)], check=True)
    theirs = long_acl / "out.raw"
    theirs.write_bytes(OLD)
    os.chown(theirs, other, other)
    code, err, _ = run_as(me, [tool, "extract", str(sample), "-q", "-o", str(theirs)])
    if code != 0 or theirs.read_bytes() != references["raw"]:
        problems.append(f"extract onto another user's file, folder with a 64-entry ACL: exit {code}: {err}")
    # An input the caller may not read (the walk reaches it, the open is refused) is
    # named with the system's reason, not as a file swapped while it was opened.
    if me != 0:
        locked = base / "locked.wav"
        shutil.copy(sample, locked)
        os.chown(locked, other, other)
        os.chmod(locked, 0o600)
        code, err, _ = run_as(me, [tool, "info", str(locked)])
        if code != 1 or "Permission denied" not in err or "changed" in err:
            problems.append(f"info of a file the caller may not read: exit {code}: {err}")
    return problems


def inside():
    work = Path(setting("WORK"))
    root = work / "mounted"
    root.mkdir(parents=True, exist_ok=True)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "none", str(root)]).returncode != 0:
        print("no tmpfs: skipped")
        sys.exit(SKIPPED)
    # A /dev of our own: a broken check can only harm these nodes.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "none", "/dev"], check=True)
    for name, minor in (("null", 3), ("zero", 5)):
        os.mknod(f"/dev/{name}", 0o666 | stat.S_IFCHR, os.makedev(1, minor))
        os.chmod(f"/dev/{name}", 0o666)
    os.symlink("/proc/self/fd", "/dev/fd")
    for number, name in enumerate(("stdin", "stdout", "stderr")):
        os.symlink(f"/proc/self/fd/{number}", f"/dev/{name}")
    bin_folder = root / "bin"
    bin_folder.mkdir()
    tool = bin_folder / "wavhost"
    shutil.copy(setting("WAVHOST"), tool)
    shutil.copy(setting("MODULE"), bin_folder)
    sample = root / "sample.wav"
    shutil.copy(Path(setting("SAMPLES")) / "pcm16.wav", sample)
    for p in [bin_folder, *bin_folder.iterdir()]:
        os.chmod(p, 0o755)
    os.chmod(sample, 0o644)
    references = {}
    for key, command in (("raw", ["extract", str(sample), "-q", "-o", "-"]), ("picture", ["plot", str(sample), "-o", "-"])):
        done = subprocess.run([str(tool)] + command, capture_output=True)
        expect_equal(done.returncode, 0, f"wavhost {' '.join(command)}")
        references[key] = done.stdout

    def round_as(me, other):
        def case():
            count, problems = table(root, str(tool), sample, references, me, other)
            problems += beside_the_table(root, str(tool), sample, references, me, other)
            print(f"as {me} against {other}: {count} cases of the table")
            if problems:
                fail(f"{len(problems)} differ:\n" + "\n".join(problems[:60]))
        case.__name__ = f"as_{me}_against_{other}"
        return case

    main([round_as(0, 65534), round_as(1001, 1002)])


if __name__ == "__main__":
    if EMULATOR:
        print("under an emulator: skipped")
        sys.exit(SKIPPED)
    if os.environ.get(INSIDE) == "1":
        inside()
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("setpriv") or not shutil.which("setfacl"):
        print("not root, or no unshare, setpriv or setfacl: skipped")
        sys.exit(SKIPPED)
    if subprocess.run(["unshare", "-m", "--propagation", "private", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("no private mount namespace: skipped")
        sys.exit(SKIPPED)
    os.environ[INSIDE] = "1"
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private", sys.executable, __file__])
