"""OUT on a machine shared with others who may plant links and files: a link is
followed only where the kernel's rule for links in shared (sticky, world-writable)
folders would follow it, links that loop are refused, a replaced file keeps only its
permission bits, no one else ever opens the temporary file, names near the system's
longest work, a name that leads to standard output gets no summary mixed into the
bytes, and a failed write leaves an existing OUT as it was. POSIX only (the parts that
plant files as another user need root and setpriv)."""
import os
import shutil
import subprocess
import sys

from wavhost_run import (EMULATOR, expect_equal, expect_match, expect_no_leftovers, fail, main, run_sh, sample_data,
                         samples_path, work_folder)

WORK = work_folder("shared_machine")
DATA = sample_data("pcm16")
ENV = {"WAV": str(samples_path("pcm16.wav"))}
SETPRIV = shutil.which("setpriv")
AS_ROOT = os.geteuid() == 0 and SETPRIV is not None
if AS_ROOT:
    ENV["AS_OTHER"] = f"{SETPRIV} --reuid=65534 --regid=65534 --clear-groups"


def sh(script):
    return run_sh(script, WORK, env=ENV)


def expect_sh(script, what):
    run = sh(script)
    if run.exit != 0:
        fail(f"{what}: exit {run.exit}\nstdout: {run.out}\nstderr: {run.err}")
    return run


def links_that_loop():
    """Two links to each other, a link to itself: refused as the system refuses them,
    and they stay links."""
    expect_sh("""
      ln -s b a && ln -s a b && ln -s self self || exit 9
      for name in a self; do
        "$WAVHOST" extract "$WAV" -o $name 2> err.txt; code=$?
        [ $code -eq 1 ] || { echo "exit $code for $name"; exit 1; }
        grep -q "^$name: cannot open the output: Too many levels of symbolic links$" err.txt || { cat err.txt; exit 1; }
        "$WAVTONE" $name --seconds 1 2> /dev/null && { echo "wavtone wrote through $name"; exit 1; }
      done
      [ -L a ] && [ -L b ] && [ -L self ] || { echo "a looping link was replaced"; exit 1; }
      rm a b self err.txt
    """, "links that loop")


def modes_of_replaced_files():
    """A replaced file keeps its permission bits, never setuid, setgid or sticky."""
    expect_sh("""
      for mode in 6755 1640 4700; do
        echo earlier > kept.raw && chmod $mode kept.raw || exit 9
        "$WAVHOST" extract "$WAV" -o kept.raw -q || exit 1
        now=$(stat -c %a kept.raw); want=$(printf %o $((0$mode & 0777)))
        [ "$now" = "$want" ] || { echo "mode $mode became $now, expected $want"; exit 1; }
        echo earlier > tone.wav && chmod $mode tone.wav && "$WAVTONE" tone.wav --seconds 1 || exit 1
        now=$(stat -c %a tone.wav)
        [ "$now" = "$want" ] || { echo "wavtone: mode $mode became $now"; exit 1; }
      done
      rm kept.raw tone.wav
    """, "the mode of a replaced file")


def private_dev():
    """A command prefix that runs in a private /dev of its own (a mount namespace, as
    root) with /dev/stdout and /dev/fd there, or None where there is none."""
    unshare = shutil.which("unshare")
    if not unshare:
        return None
    if subprocess.run([unshare, "-m", "sh", "-c", "mount -t tmpfs none /dev"], capture_output=True).returncode != 0:
        return None
    return (f"{unshare} -m sh -c 'mount -t tmpfs none /dev && ln -s /proc/self/fd /dev/fd && "
            f"ln -s /proc/self/fd/1 /dev/stdout && exec \"$0\" \"$@\"' ")


def standard_output_by_another_name():
    """Only the sound bytes reach the pipe, the summary goes to stderr; the picture
    alone for plot. /dev/stdout and /dev/fd/1 are tried in a private /dev, never the
    machine's, which a broken check could replace."""
    os.symlink("/proc/self/fd/1", WORK / "to-stdout.svg")
    names = ["/proc/self/fd/1", "to-stdout.svg"]
    prefix = private_dev()
    if prefix:
        names += ["/dev/stdout", "/dev/fd/1"]
    else:
        print("no private mount namespace here: /dev/stdout and /dev/fd/1 are left out")
    for name in names:
        run = (prefix if name.startswith("/dev/") else "") + '"$WAVHOST"'
        piped = sh(f"{run} extract \"$WAV\" -o {name} | od -An -tx1 -v | tr -d ' \\n'")
        expect_equal(piped.exit, 0, f"extract -o {name} into a pipe: {piped.err}")
        expect_equal(piped.out, DATA.hex(), f"extract -o {name} into a pipe: the bytes")
        expect_match(piped.err, "bytes written to standard output\n$", f"extract -o {name} into a pipe: the summary")
    plotted = sh("\"$WAVHOST\" plot \"$WAV\" -o to-stdout.svg | tail -c 7")
    expect_equal(plotted.exit, 0, f"plot to a link to a pipe: {plotted.err}")
    expect_equal(plotted.out, "</svg>\n", "plot to a link to a pipe: the picture ends the output")
    expect_match(plotted.err, "drawn to to-stdout.svg\n$", "plot to a link to a pipe: the summary")
    (WORK / "to-stdout.svg").unlink()


def the_longest_name():
    """PATH_MAX - 1 bytes, in folders whose path leaves the temporary name no room for
    a longer one."""
    expect_sh("""
      dir=$PWD
      while [ ${#dir} -lt 3800 ]; do dir=$dir/$(printf '%0200d' 0); done
      mkdir -p "$dir" || exit 9
      leaf=$(printf '%0*d' $((4095 - ${#dir} - 1)) 0)
      out=$dir/$leaf
      [ ${#out} -eq 4095 ] || { echo "name of ${#out} bytes"; exit 9; }
      "$WAVHOST" extract "$WAV" -o "$out" -q || exit 1
      "$WAVTONE" "$out" --seconds 1 || exit 1
      [ "$(ls -A "$dir")" = "$leaf" ] || { ls -A "$dir"; exit 1; }
      rm -r "$PWD/$(printf '%0200d' 0)"
    """, "the longest name")


def a_failed_write_over_an_existing_out():
    """The file size limit, with SIGXFSZ ignored, leaves an existing OUT as it was, for
    every writer."""
    expect_sh("""
      echo earlier > limited.wav && echo earlier > limited.svg && echo earlier > limited.raw || exit 9
      cp "$WAV" big.wav && "$WAVTONE" big.wav --seconds 4 || exit 9
      ( trap '' XFSZ; ulimit -f 8
        "$WAVTONE" limited.wav --seconds 4 2> wavtone.err; echo "wavtone $?"
        "$WAVHOST" plot big.wav -o limited.svg --width 8000 2> plot.err; echo "plot $?"
        "$WAVHOST" extract big.wav -o limited.raw 2> extract.err; echo "extract $?" ) > codes.txt
      grep -qx "wavtone 1" codes.txt && grep -qx "plot 1" codes.txt && grep -qx "extract 1" codes.txt ||
        { cat codes.txt *.err; exit 1; }
      grep -q "File too large" wavtone.err && grep -q "File too large" plot.err && grep -q "File too large" extract.err ||
        { cat *.err; exit 1; }
      for name in limited.wav limited.svg limited.raw; do
        [ "$(cat $name)" = earlier ] || { echo "$name was replaced after a failed write"; exit 1; }
      done
      rm limited.* big.wav *.err codes.txt
    """, "a failed write over an existing OUT")
    expect_no_leftovers(WORK, "the checks above")


# --- What follows plants files as another user: root only, with setpriv.

def links_planted_by_another_user():
    """In a throw-away sticky folder open to all, another user plants links to a
    setuid program of root's and to a name where nothing is yet; root's extract and
    wavtone refuse both, touch nothing, and follow the same links in a folder of their
    own, or root's own link in the shared folder."""
    expect_sh("""
      mkdir -m 1777 shared && mkdir private && cp /bin/true private/program && chmod 4755 private/program || exit 9
      $AS_OTHER ln -s "$PWD/private/program" shared/out.raw && $AS_OTHER ln -s "$PWD/private/new.raw" shared/new.raw || exit 9
      before=$(sha256sum private/program)
      for name in out.raw new.raw; do
        "$WAVHOST" extract "$WAV" -o shared/$name 2> err.txt; code=$?
        [ $code -eq 1 ] || { echo "extract through the planted shared/$name: exit $code"; exit 1; }
        grep -q "^shared/$name: is a symbolic link of another user in a folder that everyone may write to" err.txt ||
          { cat err.txt; exit 1; }
        "$WAVTONE" shared/$name 2> /dev/null && { echo "wavtone wrote through the planted shared/$name"; exit 1; }
        [ -L shared/$name ] || { echo "the planted link shared/$name was replaced"; exit 1; }
      done
      [ "$(sha256sum private/program)" = "$before" ] && [ "$(stat -c %a:%U private/program)" = 4755:root ] ||
        { echo "the setuid program changed"; exit 1; }
      [ ! -e private/new.raw ] || { echo "a file was made where a planted link leads"; exit 1; }
      # A planted link to a folder, on the way to OUT, is refused the same way.
      $AS_OTHER ln -s "$PWD/private" shared/folder || exit 9
      "$WAVHOST" extract "$WAV" -o shared/folder/program 2> err.txt && { echo "extract through a planted folder link"; exit 1; }
      grep -q "^shared/folder/program: is a symbolic link of another user" err.txt || { cat err.txt; exit 1; }
      [ "$(sha256sum private/program)" = "$before" ] || { echo "the setuid program changed"; exit 1; }
      # Another user's file planted in the shared folder is not replaced either.
      $AS_OTHER sh -c 'echo theirs > shared/theirs.raw' || exit 9
      "$WAVHOST" extract "$WAV" -o shared/theirs.raw 2> /dev/null && { echo "replaced another user's file"; exit 1; }
      [ "$(cat shared/theirs.raw)" = theirs ] || exit 1
      # The same kind of link in a folder that is not shared, and root's own link in the
      # shared one, are followed.
      mkdir -m 0755 plain && ln -s "$PWD/private/followed.raw" plain/link.raw && chown -h 65534:65534 plain/link.raw &&
        ln -s "$PWD/private/own.raw" shared/own.raw || exit 9
      "$WAVHOST" extract "$WAV" -o plain/link.raw -q && "$WAVHOST" extract "$WAV" -o shared/own.raw -q || exit 1
      [ -L plain/link.raw ] && [ -f private/followed.raw ] && [ -L shared/own.raw ] && [ -f private/own.raw ] || exit 1
      ls -A shared private plain | grep -q wavhost && { echo "a temporary file was left"; exit 1; }
      rm -r shared private plain err.txt
    """, "links planted by another user")


def a_racing_reader():
    """Another user who watches the folder never opens the temporary file, whatever
    the output's final mode: 8 MiB outputs, so that each is under way for a while."""
    expect_sh(r"""
      mkdir -m 0777 watched || exit 9
      printf 'RIFF\377\377\377\377WAVEfmt \020\000\000\000\001\000\001\000\100\037\000\000\100\037\000\000\001\000\010\000data\000\000\200\000' > big.wav &&
        truncate -s 8388652 big.wav || exit 9
      $AS_OTHER sh -c '
        i=0
        while [ ! -e watched/stop ] && [ $i -lt 1000000 ]; do
          for f in watched/.wavhost-*; do [ -e "$f" ] && cat "$f" > /dev/null 2>&1 && echo opened "$f"; done
          i=$((i + 1))
        done; echo done' > watched.log 2>&1 &
      i=0
      while [ $i -lt 100 ]; do
        "$WAVHOST" extract big.wav -o watched/out-$((i % 3)).raw -q || exit 1
        i=$((i + 1))
      done
      touch watched/stop; wait
      grep -q opened watched.log && { head -3 watched.log; exit 1; }
      grep -q done watched.log || exit 9
      rm -r watched watched.log big.wav
    """, "a racing reader")


if __name__ == "__main__":
    if EMULATOR:
        print("POSIX only: nothing to check under an emulator")
        sys.exit(0)
    cases = [links_that_loop, modes_of_replaced_files, standard_output_by_another_name, the_longest_name,
             a_failed_write_over_an_existing_out]
    if AS_ROOT:
        cases += [links_planted_by_another_user, a_racing_reader]
    else:
        print("not root, or no setpriv: the links and races of another user are left out")
    main(cases)
