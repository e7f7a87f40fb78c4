"""info, chunks and levels keep a window of names, not every name, and extract into a
folder writes what it keeps of them out past a few MiB: the peak memory of a run
over 400,000 listed names (of missing files) is within a few MiB of one over 200,000
(it was 950 bytes a name for info). The peak is the kernel's count for the child
alone (wait4), so the machine's load does not change it."""
import os
import subprocess

from wavhost_run import EMULATOR, UNDER_WINE, fail, main, setting, work_folder


def peak_kib(*args):
    command = EMULATOR + [setting("WAVHOST")] + list(args)
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=dict(os.environ, WINEDEBUG="-all"))
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 1:
        fail(f"{args}: exit {os.waitstatus_to_exitcode(status)}, expected 1 (every name missing)")
    return usage.ru_maxrss


def memory_does_not_grow_with_the_names():
    if UNDER_WINE:
        print("the peak of a run under Wine is Wine's: skipped")
        return
    if "ON" in setting("SANITIZERS", ""):
        print("a sanitizer's quarantine of freed memory hides the tool's: skipped")
        return
    folder = work_folder("names")
    lists = {}
    for count in (200_000, 400_000):
        lists[count] = folder / f"names{count}.txt"
        with open(lists[count], "w") as out:
            out.writelines(f"missing/file{i:07d}.wav\n" for i in range(count))
    into = folder / "into"
    into.mkdir()
    for command in (["info"], ["info", "--jobs", "4"], ["info", "--json"], ["chunks"], ["levels"],
                    ["extract", "--into", str(into)]):
        small = peak_kib(*command, "--files-from", str(lists[200_000]))
        large = peak_kib(*command, "--files-from", str(lists[400_000]))
        # 200,000 names more at even 20 bytes each would add 4 MiB.
        if large > small + 2048:
            fail(f"{' '.join(command)}: {small} KiB over 200,000 names, {large} KiB over 400,000")


if __name__ == "__main__":
    main([memory_does_not_grow_with_the_names])
