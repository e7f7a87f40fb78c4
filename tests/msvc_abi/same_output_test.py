"""The example host built with Microsoft's ABI and the same source built by MinGW's GCC
read every sample file through the module: the same lines on standard output and error,
the same exit status, and the same bytes saved for every delivery (sample data and
whole file, pushed and through the stream view). Expects MSVC_HOST and GCC_HOST besides
the harness's settings."""
import os
import re
from pathlib import Path

from wavhost_run import expect_equal, fail, main, run_program, samples_path, setting, tool_path, work_folder

HOSTS = {"msvc": setting("MSVC_HOST"), "gcc": setting("GCC_HOST")}


def dll_names(program):
    """The DLL names a Windows program holds among its strings, in lower case."""
    data = Path(program).read_bytes()
    return {m.group(0).decode().lower() for m in re.finditer(rb"(?<![A-Za-z0-9_.-])[A-Za-z0-9_.-]+\.[dD][lL][lL](?![A-Za-z0-9_.-])", data)}


def the_programs_are_what_their_names_say():
    """The MSVC-ABI host names the Universal C Runtime among its DLLs and not msvcrt,
    which the GCC-built one names."""
    msvc, gcc = dll_names(HOSTS["msvc"]), dll_names(HOSTS["gcc"])
    if "ucrtbase.dll" not in msvc or "msvcrt.dll" in msvc or "msvcrt.dll" not in gcc:
        fail(f"not an MSVC-ABI host against a GCC one: {HOSTS['msvc']} names {sorted(msvc)}, "
             f"{HOSTS['gcc']} names {sorted(gcc)}")


def the_same_lines_and_bytes():
    samples = sorted(samples_path("").glob("*.wav"))
    if len(samples) < 11:
        fail(f"only {len(samples)} sample files in {setting('SAMPLES')}")
    files = [tool_path(s) for s in samples]
    runs, saved = {}, {}
    for host, program in HOSTS.items():
        saved[host] = work_folder(f"same_output_{host}")
        runs[host] = run_program(program, "--module", tool_path(setting("MODULE")), "--save", tool_path(saved[host]),
                                 *files)
    expect_equal(runs["msvc"].exit, runs["gcc"].exit, "the exit status, MSVC-ABI host against GCC host")
    expect_equal(runs["msvc"].err, runs["gcc"].err, "standard error, MSVC-ABI host against GCC host")
    expect_equal(runs["msvc"].out, runs["gcc"].out, "standard output, MSVC-ABI host against GCC host")
    expect_equal(len(re.findall("\nfile [^\n]*", "\n" + runs["gcc"].out)), len(samples), "files the hosts read")
    names = {host: sorted(os.listdir(folder)) for host, folder in saved.items()}
    expect_equal(names["msvc"], names["gcc"], "the files saved, MSVC-ABI host against GCC host")
    # Four deliveries per file that the module reads.
    if len(names["gcc"]) < 4 * 11:
        fail(f"only {len(names['gcc'])} deliveries saved")
    for name in names["gcc"]:
        if (saved["msvc"] / name).read_bytes() != (saved["gcc"] / name).read_bytes():
            fail(f"{name}: the bytes, MSVC-ABI host against GCC host")
    print(f"{len(samples)} files, {len(names['gcc'])} deliveries: the same lines and bytes from both hosts")


def ending_early():
    """Each way the host ends early has its own status and message: no file named, and
    a module that cannot be loaded."""
    missing = tool_path(Path(setting("WORK")) / "missing" / "WAVRead.dll")
    for what, arguments in [("usage", []), ("no module", ["--module", missing, tool_path(samples_path("pcm16.wav"))])]:
        gcc = run_program(HOSTS["gcc"], *arguments)
        msvc = run_program(HOSTS["msvc"], *arguments)
        if gcc.exit == 0:
            fail(f"{what}: the GCC host ended with 0")
        expect_equal(msvc.exit, gcc.exit, f"{what}: the exit status, MSVC-ABI host against GCC host")
        expect_equal(msvc.err, gcc.err, f"{what}: standard error, MSVC-ABI host against GCC host")


if __name__ == "__main__":
    main([the_programs_are_what_their_names_say, the_same_lines_and_bytes, ending_early])
