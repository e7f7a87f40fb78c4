"""Inputs made to harm: texts and names that would drive a terminal are printed with
their control characters escaped (JSON keeps them, escaped its own way); more chunks
and LIST entries than the walk keeps, which it says; memory bounded on a sparse file of
zeros (natively, under a limit of the address space); a file renamed over while
commands read it never mixes two files into one report; standard input's copy stops at
the first failed write; the module is found without /proc, never in the current
folder. Expects SANITIZED (ON or OFF) besides the harness's settings."""
import json
import os
import re
import shlex
import shutil
from pathlib import Path

from wavhost_run import (EMULATOR, expect_equal, expect_match, fail, json_lines, main, one_json, run_sh,
                         samples_path, setting, tool_path, wavhost, work_folder)

WORK = work_folder("hostile_input")
ESC, BEL, DEL, CSI = "\x1b", "\x07", "\x7f", "\u009b"
ANGLE = "\u203a"  # what the byte 0x9B is in Windows-1252
RLO, LRI = "\u202e", "\u2066"
CONTROLS = "\\\\x1B\\]0;title\\\\x07\\\\x1B\\[31mred\\\\x7F"  # the title, escaped, as a regex


def case(name):
    return tool_path(samples_path(f"cases/{name}.wav"))


def sh(script, timeout=120):
    return run_sh(script, WORK, timeout=timeout)


def controls_in_list_info_texts():
    """Escaped as \\xNN in text; an 8-bit text is read as Windows-1252, where the byte
    of the C1 control CSI is a quotation mark; the JSON text is the file's own."""
    run = wavhost("chunks", case("controls")).expect(0, "chunks of a file whose texts hold controls")
    expect_match(run.out, f'"{CONTROLS}"', "chunks: the title escaped")
    expect_match(run.out, f'"café {ANGLE}2J"', "chunks: the 8-bit comment as Windows-1252")
    for raw in [ESC, BEL, DEL, CSI]:
        if raw in run.out:
            fail(f"chunks prints the control {raw!r} raw")
    # info's tags come from the same texts, escaped the same way.
    run = wavhost("info", case("controls"))
    expect_match(run.out, f"\n  title            {CONTROLS}\n", "info: the title escaped")
    for raw in [ESC, BEL, DEL, CSI]:
        if raw in run.out:
            fail(f"info prints the control {raw!r} of a tag raw")
    run = wavhost("chunks", "--json", case("controls")).expect(0, "chunks --json of a file whose texts hold controls")
    entries = one_json(run.out, "chunks --json")["chunks"][2]["entries"]
    expect_equal(entries[0]["text"], f"{ESC}]0;title{BEL}{ESC}[31mred{DEL}", "chunks --json: the title as the file has it")
    expect_equal(entries[1]["text"], f"café {ANGLE}2J", "chunks --json: the comment as Windows-1252 read")


def controls_in_every_text():
    """Each INFO name, ids, a form type, bext fields and history, cue labels and notes,
    through every command that prints a file's text, in text, JSON and each --field:
    none reaches the output raw, every JSON line parses, and every --field value is one
    line. Once for a file the module reads, once for one it refuses, which info still
    describes."""
    run = wavhost("info", "--field", "nosuchfield", case("controls"))
    listed = re.search(r"; the fields are ([^\n]*)\n", run.err)
    field_names = listed.group(1).split(", ") if listed else []
    if len(field_names) < 40:
        fail(f"info --field: the list of field names: {run.err}")
    if EMULATOR:
        # A run under Wine takes a good part of a second: there the fields that carry
        # a file's text stand for all.
        field_names = ["tags", "cuePoints", "codingHistory", "reason", "path"]
    for name in ["every_text", "every_text_48k"]:
        out = tool_path(WORK / name)
        runs = ["info", "info --json", "chunks", "chunks --json", f"extract -o {out}.raw", f"plot -o {out}.svg"]
        runs += [f"info --field {field}" for field in field_names]
        for each in runs:
            command, *arguments = shlex.split(each)
            run = wavhost(command, case(name), *arguments)
            for raw in [ESC, BEL, DEL, CSI, RLO, LRI]:
                if raw in run.out + run.err:
                    fail(f"{each} {name}: a control reaches the output raw: {run.out}{run.err}")
            if "--json" in each:
                json_lines(run.out, f"{each} {name}: the JSON parses")
            if "--field" in each or "--json" in each:
                expect_equal(run.out.count("\n"), 1, f"{each} {name}: one line")
    run = wavhost("info", case("every_text_48k")).expect(1, "info of a file the module refuses")
    expect_match(run.out, "\n  title            \\\\x1B\\[2J\\\\x1B\\]0;t\\\\x07\\\\x0D\\\\x0A\\\\x9B1m\\\\u202Eevil\\\\u2066x\n",
                 "info: the refused file's title, escaped")


def more_chunks_than_kept():
    """The walk stops and says so, in text and in JSON; info warns that its walk covers
    only the first chunks."""
    many = case("many_chunks")
    run = wavhost("chunks", many).expect(0, "chunks of a file of 10,000 chunks and more")
    expect_match(run.out, "wavhost's own walk stopped after 10000 chunks", "chunks: the walk's limit")
    report = one_json(wavhost("chunks", "--json", many).out, "chunks --json of many chunks")
    expect_equal(report["chunkLimitReached"], True, "chunks --json: chunkLimitReached")
    expect_equal(len(report["chunks"]), 10000, "chunks --json: the chunks kept")
    run = wavhost("info", "--json", many).expect(0, "info of a file of 10,000 chunks and more")
    expect_match(one_json(run.out, "info --json")["warnings"][0], "^wavhost's own walk stopped after 10000 chunks",
                 "info --json: the walk's limit")
    entries = case("many_entries")
    report = one_json(wavhost("chunks", "--json", entries).out, "chunks --json of many entries")
    expect_equal(report["entryLimitReached"], True, "chunks --json: entryLimitReached")
    expect_equal(len(report["chunks"][2]["entries"]), 1000, "chunks --json: the LIST entries kept")
    expect_match(wavhost("chunks", entries).out, "kept only the first 1000 LIST entries", "chunks: the entries' limit")


# --- What follows is POSIX: names with controls, memory limits, races, standard input.

def names_with_controls():
    """In a report and in a failure."""
    run = sh(r"""
      name=$(printf 'esc-\033[2J.wav')
      cp "$SAMPLES/pcm16.wav" "$name" && "$WAVHOST" info "$name" | head -1
      "$WAVHOST" info "$(printf 'gone-\033]0;x\007.wav')"
    """)
    expect_equal(run.out, "esc-\\x1B[2J.wav\n", "info: a name with controls, escaped")
    expect_match(run.err, r"^gone-\\x1B\]0;x\\x07\.wav: cannot open or read the file", "a failure: the name escaped")


def memory_bounded():
    """A sparse file of 16 MiB of zeros after the format chunk reads as two million
    chunks of size 0; info (also four at a time), chunks and plot stay within 256 MiB
    of address space, and a failure is said in words, never an abort. Not with the
    sanitizers, whose shadow memory needs more."""
    if setting("SANITIZED") == "ON":
        return
    run = sh(r"""
      printf 'RIFF\377\377\377\377WAVEfmt \020\000\000\000\001\000\001\000\100\037\000\000\100\037\000\000\001\000\010\000' > zeros.wav &&
        truncate -s 16777216 zeros.wav || exit 9
      ulimit -v 262144
      for run in "info zeros.wav" "info --json --jobs 4 zeros.wav zeros.wav zeros.wav zeros.wav" "chunks --json zeros.wav" \
                 "plot zeros.wav -o zeros.svg" "extract zeros.wav -o zeros.raw"; do
        $WAVHOST $run > out.txt 2> err.txt; code=$?
        [ $code -le 1 ] || { echo "$run: exit $code"; cat err.txt; exit 1; }
        grep -q "memory" err.txt out.txt && { echo "$run ran out of memory"; cat err.txt; exit 1; }
      done
      $WAVHOST chunks zeros.wav | grep -q "walk stopped after 10000 chunks" || exit 1
      rm zeros.wav out.txt err.txt
    """)
    expect_equal(run.exit, 0, f"a sparse file under a memory limit: {run.out}{run.err}")


def renamed_over_while_read():
    """info, plot and extract of a file renamed over again and again: each report is of
    one file (the PCM one or the float one), never a mix, and nothing fails for it."""
    run = sh("""
      cp "$SAMPLES/pcm16.wav" a.wav && cp "$SAMPLES/float32.wav" b.wav && cp a.wav raced.wav || exit 9
      ( i=0; while [ $i -lt 20000 ] && [ ! -e stop ]; do
          cp a.wav next-a && mv next-a raced.wav; cp b.wav next-b && mv next-b raced.wav; i=$((i + 1)); done ) &
      i=0
      while [ $i -lt 200 ]; do
        "$WAVHOST" info --json raced.wav >> reports.json || { echo "info failed"; tail -1 reports.json; touch stop; exit 1; }
        "$WAVHOST" plot raced.wav -o raced.svg > /dev/null || { echo "plot failed"; touch stop; exit 1; }
        "$WAVHOST" extract raced.wav -o raced.raw -q || { echo "extract failed"; touch stop; exit 1; }
        i=$((i + 1))
      done
      touch stop; wait
    """)
    expect_equal(run.exit, 0, f"a file renamed over while read: {run.out}{run.err}")
    reports = json_lines((WORK / "reports.json").read_text(), "the reports of a raced file")
    expect_equal(len(reports), 200, "a file renamed over while read: the reports")
    kinds = set()
    for report in reports:
        kind = (report["formatTag"], report["bitsPerSample"], report["sampleRate"], len(report["warnings"]))
        if kind not in [(1, 16, 22050, 0), (3, 32, 22050, 0)]:
            fail(f"a report mixes two files (tag, bits, rate, warnings {kind}): {report}")
        kinds.add(report["formatTag"])
    print(f"kinds of file seen while racing: {sorted(kinds)}")
    (WORK / "reports.json").unlink()
    (WORK / "stop").unlink()


def standard_input_copy_fails():
    """The copy stops at its first failed write (here the file size limit, with
    SIGXFSZ ignored), from a source that never ends."""
    run = sh("""
      mkdir -p spill
      cat /dev/zero | ( trap '' XFSZ; ulimit -f 1024; TMPDIR=$PWD/spill timeout 60 "$WAVHOST" info - ); echo "exit $?"
      ls -A spill
    """)
    expect_equal(run.out, "exit 1\n", "standard input with its copy failing")
    expect_match(run.err, r"^-: cannot open or read the file: cannot keep standard input in [^\n]*spill/: File too large",
                 "standard input with its copy failing: stderr")


def module_found_without_proc():
    """In a private mount namespace with an empty /proc (as root), the module is still
    found beside the tool, never taken from the current folder."""
    unshare = shutil.which("unshare")
    if not unshare or os.geteuid() != 0:
        print("not root, or no unshare: the test without /proc is left out")
        return
    beside = Path(setting("WAVHOST")).parent
    run = sh(f"mkdir -p planted && cp '{beside}/WAVRead.so' planted/WAVRead.so && cd planted && "
             f"{unshare} -m sh -c 'mount -t tmpfs none /proc && \"$WAVHOST\" --version'")
    if run.exit == 0:
        expect_match(run.out, f"\nmodule {re.escape(str(beside))}/WAVRead.so\n$", "the module found without /proc")
    else:
        print(f"no private mount namespace here ({run.err}): the test without /proc is left out")


if __name__ == "__main__":
    cases = [controls_in_list_info_texts, controls_in_every_text, more_chunks_than_kept]
    if not EMULATOR:
        cases += [names_with_controls, memory_bounded, renamed_over_while_read, standard_input_copy_fails,
                  module_found_without_proc]
    main(cases)
