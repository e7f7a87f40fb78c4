"""wavhost's command line: help, usage errors, and where the module is found; the exit
codes scripts rely on; wavtone's options and usage errors."""
import re

from wavhost_run import (expect_absent, expect_equal, expect_match, fail, main, one_json, run_program, sample,
                         setting, tool_path, wavhost, wavtone, work_folder)

WORK = work_folder("usage")
WAV = sample("pcm16")
OUT = tool_path(WORK / "usage.raw")
MODULE = tool_path(setting("MODULE"))
INSIDES = "[Rr]eceptor|sample-data mode"


def help_texts():
    """The tool's lists every command and the exit codes; each command has its own
    usage, one example, and the words a person knows (sample data, whole file, stream)
    rather than the module's inner ones."""
    text = wavhost("--help").expect(0, "--help").out
    for part in [r"catalogue \[--json\]", r"registry \[--json\]", r"info FILE\.\.\. \[--json\]",
                 r"chunks FILE\.\.\. \[--json\]", r"extract FILE\.\.\. \[-o OUT\]", r"plot FILE -o wave\.png\|wave\.svg",
                 "WAVREAD_MODULE", "  0  success", "  1  a file failed", "  2  usage error",
                 "  3  the module cannot be loaded"]:
        expect_match(text, part, "--help")
    for command in ["catalogue", "registry", "info", "chunks", "extract", "plot"]:
        own = wavhost(command, "--help").expect(0, f"{command} --help").out
        expect_match(own, rf"^Usage: wavhost \[--module PATH\] {command}", f"{command} --help")
        expect_match(own, f"\nExample:\n  wavhost {command}[^\n]*\n", f"{command} --help example")
        if m := re.search(f"{INSIDES}|proposal|IRegistrar|Register into", own):
            fail(f"{command} --help speaks of the module's insides: {m.group(0)}")
    # A person's files come first: the commands for files, then the module's own under
    # a heading of their own.
    expect_match(text, "\nCommands for files:\n  info [^\n]*\n[^\n]*\n  chunks [^\n]*\n[^\n]*\n  extract [^\n]*\n[^\n]*\n  levels [^\n]*\n[^\n]*\n  plot [^\n]*\n[^\n]*\n\nCommands about the module[^\n]*:\n  catalogue [^\n]*\n[^\n]*\n  registry ",
                 "--help lists the file commands first")
    # After the usage lines (which name --module), nothing of the module before the files.
    after_usage = text[text.find("\n\n"):]
    files_at = after_usage.find("Commands for files:")
    for word in ["module", "status in hex", "stand-in host"]:
        at = after_usage.find(word)
        if at != -1 and at < files_at:
            fail(f"--help speaks of '{word}' before the commands for files")
    # Each command's help is short: the description before the option table is a few lines.
    for command in ["info", "chunks", "extract", "plot", "catalogue", "registry"]:
        own = wavhost(command, "--help").out
        description = re.match(r"Usage: [^\n]*\n\n([^\n]+\n)+\n", own)
        lines = description.group(0).count("\n") if description else 0
        if lines > 10:
            fail(f"{command} --help opens with {lines} lines before its options")
    if m := re.search(INSIDES, text):
        fail(f"--help speaks of the module's insides: {m.group(0)}")


# arguments, what stderr says
USAGE_ERRORS = [
    ([], "no command given"),
    (["frobnicate"], "unknown command frobnicate"),
    (["info"], "no file given"),
    (["info", "--jsn", WAV], "unknown option --jsn"),
    (["catalogue", "extra"], "unexpected operand extra"),
    (["extract", WAV, "-o"], "option --output needs a value"),
    (["extract", WAV, WAV, "-o", OUT], "several files go into a folder: --into DIR"),
    (["extract", WAV, WAV], "several files go into a folder"),
    (["extract", WAV, "-o", OUT, "--into", tool_path(WORK)], "-o and --into both name the output"),
    (["extract", WAV, "-o", OUT, "--start", "1.5x"], "--start needs a frame number or a time"),
    (["extract", WAV, "-o", OUT, "--end", "-3"], "--end needs a frame number"),
    (["extract", WAV, "-o", OUT, "--frames", "2m"], "--frames needs a frame number"),
    (["extract", WAV, "-o", OUT, "--end", "9", "--frames", "3"], "--end and --frames both say where the range ends"),
    (["extract", WAV, "-o", OUT, "--whole-file", "--start", "10"],
     "--whole-file writes the file's headers, which a range cannot cut"),
    (["extract", WAV, WAV, "--into", tool_path(WORK)], re.escape(f"{WAV} and {WAV} would both be written to")),
    (["info", "--files-from", "-", "-"], "standard input cannot give both a file and the list of files"),
    (["info", "-r"], "no file given"),
    (["info", WAV, "--field", "path", "--json"], "--field prints one value per file"),
    (["info", WAV, "-j", "0"], "--jobs needs a thread count from 1 to 256"),
    (["extract", WAV, "-o", OUT, "--piece", "0"], "--piece needs a byte count"),
    (["extract", WAV, "-o", OUT, "--piece", "12k"], "--piece needs a byte count"),
    (["extract", WAV, "-o", OUT, "--json"], "unknown option --json"),
    (["extract", WAV, "-o", OUT, "-o", f"{OUT}.2"], "option --output given twice"),
    (["extract", WAV, f"--output={OUT}", "-o", OUT], "option --output given twice"),
    (["info", WAV, "--json", "--json"], "option --json given twice"),
    (["--module", MODULE, "--module", MODULE, "catalogue"], "option --module given twice"),
    (["--check", "catalogue", "--check"], "option --check given twice"),
]


def usage_errors():
    """Exit 2, a line naming the problem, nothing written."""
    for arguments, words in USAGE_ERRORS:
        run = wavhost(*arguments).expect(2, f"wavhost {arguments}")
        expect_match(run.err, words, f"wavhost {arguments} stderr")
        expect_equal(run.out, "", f"wavhost {arguments} stdout")
    expect_absent(WORK / "usage.raw", "a usage error wrote the output")


def where_the_module_is_found():
    """--module before or after the command, or WAVREAD_MODULE; exit 3 when it cannot
    be loaded, with the path in the message; --module wins over the environment."""
    nowhere = tool_path(WORK / "nowhere" / "WAVRead.module")
    for arguments in (["--module", nowhere, "info", WAV], ["info", WAV, f"--module={nowhere}"]):
        run = wavhost(*arguments).expect(3, f"wavhost {arguments}")
        expect_match(run.err, r"^wavhost: cannot load the module: [^\n]*nowhere", f"wavhost {arguments} stderr")
    wavhost("catalogue", env={"WAVREAD_MODULE": nowhere}).expect(3, "WAVREAD_MODULE naming no module")
    wavhost("--module", MODULE, "catalogue", env={"WAVREAD_MODULE": nowhere}).expect(0, "--module over WAVREAD_MODULE")
    wavhost("catalogue", env={"WAVREAD_MODULE": MODULE}).expect(0, "WAVREAD_MODULE naming the module")


def wavtone_options():
    """A tone other than the default, as the module reads it, and its usage errors."""
    tone = tool_path(WORK / "tone_8k_stereo_24.wav")
    wavtone(tone, "--seconds", 2, "--rate", 8000, "--channels", 2, "--bits", 24, "--frequency", 1000).expect(
        0, "wavtone with options")
    report = one_json(wavhost("info", "--json", tone).expect(0, "info of a wavtone file").out, "info of a wavtone file")
    for key, value in {"sampleRate": 8000, "channelCount": 2, "bitsPerSample": 24, "blockAlign": 6,
                       "bytesPerSecond": 48000, "frameCount": 16000, "dataLength": 96000, "fileDataOffset": 44,
                       "compressionId": "{00000000-0000-0000-0000-000000000000}"}.items():
        expect_equal(report.get(key), value, f"wavtone file {key}")
    for arguments in ([], [tone, "--bits", "12"], [tone, "--rate", "0"], [tone, "--loud"]):
        wavtone(*arguments).expect(2, f"wavtone {arguments}")


if __name__ == "__main__":
    main([help_texts, usage_errors, where_the_module_is_found, wavtone_options])
