"""Many files at once: a folder as FILE (its .wav files in order of their names), -r
into the folders below without following links to folders, --files-from a list or
standard input, info's total line, --field for scripts, -j, and chunks on a folder."""
import os
import re
import shutil
import subprocess

from wavhost_run import (EMULATOR, expect_equal, expect_match, expect_no_match, main, one_json, samples_path,
                         setting, tool_path, wavhost, work_folder)

WORK = work_folder("many_files")
MUSIC = tool_path(WORK / "music")
NOTHING = tool_path(WORK / "nothing")
A = tool_path(WORK / "music" / "A.WAV")
B = tool_path(WORK / "music" / "b.wav")
C = tool_path(WORK / "music" / "live" / "c.wav")
D = tool_path(WORK / "music" / "live" / "d.wav")
NOT_WAV = tool_path(WORK / "music" / "live" / "not.wav")
MISSING = tool_path(WORK / "missing.wav")


def prepare():
    for folder in ["music/live", "music/empty", "nothing/deeper"]:
        (WORK / folder).mkdir(parents=True)
    # 0.5 s, 1 s and 0.5 s; a text file and a folder without .wav files between them.
    for source, target in [("pcm16.wav", "music/b.wav"), ("tone.wav", "music/A.WAV"), ("pcm8.wav", "music/live/c.wav"),
                           ("not_a_wav.txt", "music/notes.txt"), ("not_a_wav.txt", "music/live/not.wav")]:
        shutil.copyfile(samples_path(source), WORK / target)
    if not EMULATOR:
        # A link back up and a link to a folder beside: neither is followed, so nothing
        # is listed twice and the walk ends.
        os.symlink("..", WORK / "music/live/up")
        os.symlink(WORK / "music", WORK / "music/live/again")
        (WORK / "elsewhere").mkdir()
        shutil.copyfile(samples_path("tone.wav"), WORK / "elsewhere/x.wav")
        os.symlink(WORK / "elsewhere", WORK / "music/live/elsewhere")
        # A link to a file is taken like the file.
        os.symlink(WORK / "music/b.wav", WORK / "music/live/d.wav")


def esc(name):
    return re.escape(name)


def a_folder():
    """Its own .wav files, sorted by their bytes ("A" before "b"), and a total; the
    total follows the headlines, so a file written to a pipe (a placeholder data size)
    counts with the 1 s it holds, not the 13 hours it declares."""
    run = wavhost("info", MUSIC).expect(0, "info on a folder")
    expect_match(run.out, f"^{esc(A)}\n.*\n\n{esc(B)}\n", "info on a folder: its files in order")
    expect_match(run.out, r"\n\ntotal            2 files, 1\.500 s \(0:00:01\.500\)\n$", "info on a folder: the total line")
    run = wavhost("info", tool_path(samples_path("streamed.wav")), A)
    expect_match(run.out, r"\ntotal            2 files, 2\.000 s \(0:00:02\.000\)\n$", "info total of a piped file")
    expect_no_match(wavhost("info", A).out, "total", "info on one file prints a total line")


def recursive():
    """The folders below too, each in its place; links to folders not followed; the
    total counts the files that failed apart; the same on several threads."""
    paths = [A, B, C] + ([] if EMULATOR else [D])
    run = wavhost("info", "-r", "--field", "path", MUSIC).expect(1, "info -r: not.wav is not a WAV file")
    # not.wav failed, and its line is still its path, which its JSON object has too
    expect_equal(run.out, "".join(f"{p}\n" for p in paths) + f"{NOT_WAV}\n",
                 "info -r --field path: the files below, in order, each once")
    expect_match(run.err, f"^{esc(NOT_WAV)}: not a usable WAV file", "info -r: the bad file named")
    total = wavhost("info", "--recursive", MUSIC)
    if EMULATOR:
        expect_match(total.out, r"\ntotal            3 of 4 files described, 2\.000 s \(0:00:02\.000\)\n$", "info -r total")
    else:
        expect_match(total.out, r"\ntotal            4 of 5 files described, 2\.500 s \(0:00:02\.500\)\n$", "info -r total")
    jobs = wavhost("info", "-r", "-j", "3", MUSIC)
    expect_equal(jobs.out, total.out, "info -r -j 3: the output of one thread")
    expect_equal(jobs.err, total.err, "info -r -j 3: stderr of one thread")
    # chunks reads the folder too.
    run = wavhost("chunks", "-r", MUSIC)
    expect_match(run.out, f"^{esc(A)}  [0-9]+ bytes[^\n]*\n.*\n\n{esc(B)}  [0-9]+ bytes[^\n]*\n.*\n\n{esc(C)}  [0-9]+ bytes[^\n]*\n",
                 "chunks -r")


def a_folder_without_wav_files():
    """A failure of its own; the other files are read."""
    for arguments, words in [([NOTHING], r"no \.wav files in the folder \(-r reads the folders in it\)"),
                             (["-r", NOTHING], r"no \.wav files in the folder or below it")]:
        run = wavhost("info", *arguments, A).expect(1, f"info {arguments}")
        expect_match(run.err, f"^{esc(NOTHING)}: {words}\n$", f"info {arguments} stderr")
        expect_match(run.out, f"^{esc(A)}\n", f"info {arguments}: the other file")
        report = one_json(wavhost("info", "--json", *arguments).out, f"info --json {arguments}")
        expect_match(report["error"], f"^{words}$", f"info --json {arguments}")


def fields():
    """One line per file, empty for a failed one; a name info never writes: exit 2,
    with the names it writes."""
    run = wavhost("info", "--field", "durationSeconds", B, MISSING, A).expect(1, "info --field with a missing file")
    # Six decimals, as a script reads them.
    expect_equal(run.out, "0.500000\n\n1.000000\n", "info --field durationSeconds")
    expect_match(run.err, f"^{esc(MISSING)}: cannot open or read the file", "info --field: the failure on stderr")
    expect_equal(wavhost("info", "--field", "sampleRate", B).out, "22050\n", "info --field sampleRate")
    expect_equal(wavhost("info", "--field", "warnings", B).out, "[]\n", "info --field warnings: an array as JSON")
    run = wavhost("info", "--field", "nosuchfield", B).expect(2, "info --field nosuchfield")
    expect_match(run.err, "there is no field nosuchfield; the fields are path, pathHex, status, .*presentSeconds, ",
                 "info --field nosuchfield")
    expect_equal(run.out, "", "info --field nosuchfield reads no file")


def files_from():
    """A list (CR LF, empty lines) or standard input, after the operands."""
    listed = WORK / "list.txt"
    listed.write_bytes(f"{B}\r\n\n{C}\n".encode())
    run = wavhost("info", "--field", "path", A, "--files-from", tool_path(listed)).expect(0, "info --files-from")
    expect_equal(run.out, f"{A}\n{B}\n{C}\n", "info --files-from LIST")
    run = wavhost("info", "--field", "path", "--files-from", "-", stdin=listed)
    run.expect(0, f"info --files-from -: {run.err}")
    expect_equal(run.out, f"{B}\n{C}\n", "info --files-from -")
    run = wavhost("info", "--files-from", tool_path(WORK / "no-list.txt")).expect(1, "info --files-from a missing list")
    expect_match(run.err, "cannot read the list of files", "info --files-from a missing list")
    run = wavhost("info", "--files-from", MUSIC).expect(1, "info --files-from a folder")
    expect_match(run.err, "cannot read the list of files: is a folder", "info --files-from a folder")
    if not EMULATOR:
        # A pipe gives a list as a file does (as --files-from <(find ...) passes one).
        done = subprocess.run(["sh", "-c", f"cat '{listed}' | \"$0\" info --field path --files-from /dev/stdin",
                               setting("WAVHOST")], capture_output=True, text=True)
        expect_equal(done.returncode, 0, f"info --files-from a pipe: {done.stderr}")
        expect_equal(done.stdout, f"{B}\n{C}\n", "info --files-from a pipe")


if __name__ == "__main__":
    prepare()
    main([a_folder, recursive, a_folder_without_wav_files, fields, files_from])
