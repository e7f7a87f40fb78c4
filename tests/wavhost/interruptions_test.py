"""extract interrupted on the way: SIGINT, SIGTERM and SIGHUP end it as they would,
with the temporary file removed and OUT not made (under Wine, SIGINT arrives as Ctrl-C;
SIGTERM and SIGHUP end a Windows program without telling it, so they are left out); an
input cut short while it is read ends in a read failure that says so, never in a
signal or an exception. The input is 64 MiB of sample data (sparse), taken in pieces
of 4 bytes so that the transfer lasts long enough to be caught under way."""
import os

from wavhost_run import (EMULATOR, expect_absent, expect_equal, expect_match, expect_no_leftovers, fail, main, run_sh,
                         wavhost, work_folder)

WORK = work_folder("interruptions")
# A background job of a shell without job control starts with SIGINT ignored: env gives
# it the default back, as in a terminal. The sanitizers keep out of SIGBUS, so that the
# action the tool finds for it is the system's default, as elsewhere.
ENV = {"EMULATOR": os.environ.get("EMULATOR", ""),
       "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":handle_sigbus=0",
       "TSAN_OPTIONS": os.environ.get("TSAN_OPTIONS", "") + ":handle_sigbus=0"}
SCRIPT = r"""
    rm -f .wavhost-* out.raw.part-* out.raw
    printf 'RIFF\044\000\000\004WAVEfmt \020\000\000\000\001\000\002\000\104\254\000\000\020\261\002\000\004\000\020\000data\000\000\000\004' > input.wav
    truncate -s 67108908 input.wav
    env --default-signal=INT $EMULATOR "$WAVHOST" extract input.wav -o out.raw --piece 4 OPTIONS 2> err.txt &
    pid=$!
    tries=0
    # The temporary file is unnamed where the system allows (seen only among the
    # tool's descriptors, as "folder/#number (deleted)"), else named .wavhost-*.
    written() {
      set -- .wavhost-*; [ -s "$1" ] && return 0
      for fd in /proc/$pid/fd/*; do
        case "$(readlink "$fd" 2>/dev/null)" in "$PWD/#"*) [ -s "$fd" ] && return 0 ;; esac
      done
      return 1
    }
    until written; do
      tries=$((tries + 1))
      if [ $tries -gt 2000 ]; then echo "no temporary file appeared" >&2; kill $pid; exit 99; fi
      sleep 0.005
    done
    ACTION
    wait $pid
    echo $?
    cat err.txt >&2
"""


def interrupt(action, options=""):
    """Starts the extraction of a fresh input in the background, waits until its
    temporary file has its first bytes, then runs `action`; the tool's exit status
    (a text, empty under Wine where it is Wine's) and its stderr."""
    run = run_sh(SCRIPT.replace("ACTION", action).replace("OPTIONS", options), WORK, env=ENV)
    if run.exit != 0:
        fail(f"{action}: the script failed ({run.exit}): {run.err}")
    return run.out.strip(), run.err.replace("\r", "")


# signal, the exit status of a process it ends (128 + its number). SIGKILL gives the
# tool no chance to clean up: nothing is left all the same, the file being unnamed. A
# SIGBUS sent from outside is no fault of a mapped file: it ends the tool as it would
# end any program, rather than being swallowed by the handler for lost pages.
SIGNALS = [("INT", 130), ("TERM", 143), ("HUP", 129), ("KILL", 137), ("BUS", 135)]


def signals():
    cases = SIGNALS
    if EMULATOR:
        wavhost("--help")  # a wine server up before the timing starts
        cases = [("INT", None)]  # and the exit status is Wine's
    for signal, status in cases:
        code, err = interrupt(f"kill -s {signal} $pid")
        if status is not None:
            expect_equal(code, str(status), f"extract ended by SIG{signal}: {err}")
        expect_no_leftovers(WORK, f"extract ended by SIG{signal}")
        expect_absent(WORK / "out.raw", f"extract ended by SIG{signal} made its output")


def an_input_cut_short():
    """Under way, pushed and through the view."""
    for mode in ["", "--stream"]:
        code, err = interrupt("truncate -s 1000000 input.wav", mode)
        expect_equal(code, "1", f"extract {mode} of an input cut short: {err}")
        expect_match(err, r"^input\.wav: cannot open or read the file: the file was cut short while it was read \(67108908 bytes, now 1000000\) \(0x80041001\)\n$",
                     f"extract {mode} of an input cut short stderr")
        expect_no_leftovers(WORK, f"extract {mode} of an input cut short")
        expect_absent(WORK / "out.raw", f"extract {mode} of an input cut short made its output")
    (WORK / "input.wav").unlink()


def standard_input_interrupted():
    """Its temporary copy leaves nothing either: the tool reads a FIFO that the test
    keeps open after 72 MiB, so that it waits for more with the copy made, and is
    interrupted there."""
    if EMULATOR:
        return
    run = run_sh(r"""
      rm -rf spill input.fifo && mkdir spill && mkfifo input.fifo
      TMPDIR=$PWD/spill env --default-signal=INT "$WAVHOST" info - < input.fifo > /dev/null 2>&1 &
      pid=$!
      exec 3> input.fifo
      head -c 75497472 /dev/zero >&3
      tries=0
      # The copy is unnamed (or named only for a moment): it is seen among the tool's
      # descriptors once its first bytes are in.
      copying() {
        for fd in /proc/$pid/fd/*; do
          case "$(readlink "$fd" 2>/dev/null)" in "$PWD/spill/"*) [ -s "$fd" ] && return 0 ;; esac
        done
        return 1
      }
      until copying; do
        tries=$((tries + 1))
        if [ $tries -gt 2000 ]; then echo "no temporary file appeared" >&2; kill $pid; exit 99; fi
        sleep 0.005
      done
      kill -s INT $pid
      wait $pid
      echo $?
      exec 3>&-
      ls spill
    """, WORK, timeout=60)
    expect_equal(run.exit, 0, f"info - interrupted: {run.err}")
    expect_equal(run.out, "130\n", "info - interrupted: its exit status, then what is left of standard input")
    (WORK / "input.fifo").unlink()


if __name__ == "__main__":
    main([signals, an_input_cut_short, standard_input_interrupted])
