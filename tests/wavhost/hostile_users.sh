#!/bin/sh
# wavhost among other users who plant FIFOs and links, flicker folders, swap names and
# feed endless lists, on a machine whose own protections (protected_symlinks,
# protected_fifos) may be off: each case runs as root and as nobody, against another
# user, in a private mount namespace with its own tmpfs and its own /dev.
# Usage: hostile_users.sh WAVHOST MODULE SAMPLE.wav SANITIZED(ON|OFF)
# Exits 77 (skipped) without root, setpriv or a private mount namespace.
set -u
skipped=77
if [ "${5:-}" != inside ]; then
  [ "$(id -u)" = 0 ] || { echo "not root: skipped"; exit $skipped; }
  command -v setpriv >/dev/null && command -v unshare >/dev/null || { echo "no setpriv or unshare: skipped"; exit $skipped; }
  unshare -m --propagation private true 2>/dev/null || { echo "no private mount namespace: skipped"; exit $skipped; }
  exec unshare -m --propagation private sh "$0" "$1" "$2" "$3" "$4" inside
fi
sanitized=$4
root=$(mktemp -d) || exit 1
mount -t tmpfs -o mode=0755 none "$root" || { echo "no tmpfs: skipped"; exit $skipped; }
mkdir "$root/bin" && cp "$1" "$root/bin/wavhost" && cp "$2" "$root/bin/" && cp "$3" "$root/sample.wav" || exit 1
chmod 0755 "$root/bin" "$root/bin"/* && chmod 0644 "$root/sample.wav" || exit 1
wavhost=$root/bin/wavhost
wav=$root/sample.wav
# A /dev of our own: a broken check can only harm these nodes.
mount -t tmpfs -o mode=0755 none /dev || exit 1
mknod -m 0666 /dev/null c 1 3 && mknod -m 0666 /dev/zero c 1 5 && mknod -m 0666 /dev/full c 1 7 &&
  mknod -m 0666 /dev/urandom c 1 9 && ln -s /proc/self/fd /dev/fd && ln -s /proc/self/fd/1 /dev/stdout || exit 1

failed=0
fail() {
  echo "FAIL (as $who): $*"
  failed=1
}

# Runs a command as the user `$1` (0 is root itself).
as() {
  user=$1
  shift
  if [ "$user" = 0 ]; then "$@"; else setpriv --reuid="$user" --regid="$user" --clear-groups "$@"; fi
}

# The same in the background, as a process of its own that `kill $!` ends.
as_in_background() {
  user=$1
  shift
  (exec setpriv --reuid="$user" --regid="$user" --clear-groups "$@") &
}

# One round of every case, for the caller `$1` against the other user `$2`.
round() {
  me=$1
  other=$2
  who=$me
  w=$root/w$me
  mkdir -m 0755 "$w" && chown "$me:$me" "$w" || exit 1
  cd "$w" || exit 1
  # A folder anyone may write to, as /tmp, and a folder of the caller's own.
  mkdir -m 1777 shared && mkdir -m 0700 private && chown "$me:$me" private || exit 1
  as "$me" cp "$wav" private/secret.wav && chmod 0600 private/secret.wav || exit 1

  # --- Another user's FIFO at OUT receives nothing, for extract, plot and --into; the
  # caller's own FIFO there is written.
  as "$other" mkfifo -m 0666 shared/out.raw shared/picture.svg shared/sample.raw || exit 1
  for out in out.raw picture.svg into; do
    case $out in
      out.raw) command="extract $wav -q -o shared/out.raw" fifo=shared/out.raw ;;
      picture.svg) command="plot $wav -o shared/picture.svg" fifo=shared/picture.svg ;;
      into) command="extract $wav -q --into shared" fifo=shared/sample.raw ;;
    esac
    rm -f got
    as_in_background "$other" timeout 10 cat "$fifo" > got
    reader=$!
    as "$me" "$wavhost" $command > /dev/null 2> err.txt
    code=$?
    # Lets the reader go, if nothing did (a FIFO opened for reading and writing never
    # waits), also one that opened it only now.
    while kill -0 $reader 2> /dev/null; do
      : 1<> "$fifo"
      sleep 0.05
    done
    wait $reader
    [ $code = 1 ] || fail "$command into another user's FIFO: exit $code"
    grep -q "is another user's FIFO or device in a folder that everyone may write to" err.txt || fail "$command: $(cat err.txt)"
    [ -s got ] && fail "$command: another user's FIFO received $(wc -c < got) bytes"
  done
  as "$me" mkfifo shared/mine.raw || exit 1
  if [ "$me" = 0 ]; then timeout 10 cat shared/mine.raw > got & else as_in_background "$me" timeout 10 cat shared/mine.raw > got; fi
  reader=$!
  as "$me" "$wavhost" extract "$wav" -o shared/mine.raw -q 2> err.txt || fail "extract into the caller's own FIFO: $(cat err.txt)"
  wait $reader
  [ -s got ] || fail "the caller's own FIFO received nothing"

  # --- Inputs: another user's link in a shared folder is not followed, on the way to
  # a file or to a folder, also through a folder walk; the caller's own is.
  mkdir -m 1777 up && mkdir pub && chown "$me:$me" pub && as "$me" cp "$wav" up/a.wav || exit 1
  as "$other" ln -s "$w/private/secret.wav" up/b.wav && as "$other" ln -s "$w/private" up/folder || exit 1
  as "$me" ln -s "$w/private/secret.wav" up/own.wav || exit 1
  as "$me" "$wavhost" extract -r up --into pub -q 2> err.txt
  [ -f pub/a.raw ] && [ -f pub/own.raw ] || fail "extract -r up: $(cat err.txt)"
  [ -e pub/b.raw ] && fail "extract -r up followed another user's link up/b.wav into pub/b.raw"
  grep -q "^up/b.wav: .*is a symbolic link of another user in a folder that everyone may write to (up/); not followed" err.txt ||
    fail "extract -r up: $(cat err.txt)"
  as "$me" "$wavhost" info up/folder/secret.wav > /dev/null 2> err.txt && fail "info read through another user's folder link"
  grep -q "is a symbolic link of another user" err.txt || fail "info up/folder/secret.wav: $(cat err.txt)"

  # --- Standard output that is the input is refused, and the input kept; so is a
  # picture whose name leads to its own input.
  for form in rw append plot named; do
    as "$me" cp "$wav" in.wav || exit 1
    case $form in
      rw) as "$me" sh -c '"$1" extract in.wav -q 1<>in.wav' sh "$wavhost" 2> err.txt ;;
      append) as "$me" sh -c '"$1" extract in.wav -o - -q >> in.wav' sh "$wavhost" 2> err.txt ;;
      plot) as "$me" sh -c '"$1" plot in.wav -o - 1<>in.wav' sh "$wavhost" 2> err.txt ;;
      named) as "$me" ln -sf in.wav in.svg && as "$me" "$wavhost" plot in.wav -o in.svg 2> err.txt ;;
    esac
    code=$?
    [ $code = 1 ] || fail "standard output on the input ($form): exit $code"
    cmp -s in.wav "$wav" || fail "standard output on the input ($form) changed the input"
    grep -q "is the input file itself" err.txt || fail "standard output on the input ($form): $(cat err.txt)"
  done

  # --- Lists: a device is refused unread, a line longer than any name stops the list
  # and is not echoed whole.
  ( [ "$sanitized" = ON ] || ulimit -v 1000000; exec timeout 20 setpriv --reuid="$me" --regid="$me" --clear-groups \
      "$wavhost" info --files-from /dev/zero ) > /dev/null 2> err.txt
  code=$?
  [ $code = 1 ] || fail "--files-from /dev/zero: exit $code"
  grep -q "^/dev/zero: cannot read the list of files: is a device" err.txt || fail "--files-from /dev/zero: $(head -c 300 err.txt)"
  head -c 1000000 /dev/zero | tr '\0' a > long.txt && chmod 0644 long.txt || exit 1
  as "$me" "$wavhost" info --files-from long.txt > /dev/null 2> err.txt
  code=$?
  [ $code = 1 ] || fail "--files-from with a long line: exit $code"
  [ "$(wc -c < err.txt)" -lt 400 ] || fail "--files-from with a long line: $(wc -c < err.txt) bytes of message"
  grep -q "line 1 is longer than 4095 bytes" err.txt || fail "--files-from with a long line: $(head -c 300 err.txt)"
  printf '%s\n' "$wav" | as "$me" "$wavhost" info --files-from - > /dev/null 2> err.txt || fail "--files-from -: $(cat err.txt)"
  # An endless line from a pipe: the tool stops within a few blocks of the bound, and
  # what it left unread stays in the pipe.
  left=$(head -c 50000000 /dev/zero | tr '\0' a | { as "$me" "$wavhost" info --files-from - > /dev/null 2>&1; wc -c; })
  [ "$left" -gt 49000000 ] || fail "--files-from - with an endless line read $((50000000 - left)) bytes of it"

  # --- A folder walk 2,048 levels deep, with few descriptors to spare.
  # (two halves, the second moved under the first: the whole path is past PATH_MAX)
  half=$(printf 'd/%.0s' $(seq 1024))
  as "$me" sh -c 'mkdir -p "deep/$1" "e/$1" && cp "$2" "e/$1/x.wav" && mv e/d "deep/$1" && rmdir e' sh "$half" "$wav" || exit 1
  as "$me" sh -c 'ulimit -n 256; exec "$1" info -r deep --jobs 1' sh "$wavhost" > out.txt 2> err.txt ||
    fail "info -r on 2,048 levels under ulimit -n 256: $(head -c 300 err.txt)"
  grep -q "/d/x.wav" out.txt || fail "info -r on 2,048 levels: x.wav not listed"
  rm -r deep

  # --- Races, a few seconds each. A folder on the way to OUT flickers between the
  # other user's own folder and their link to the caller's private folder: the file
  # there is never replaced.
  echo earlier > private/out.raw && chown "$me:$me" private/out.raw || exit 1
  as_in_background "$other" perl -e 'until (-e "stop") { unlink glob("shared/sub/* shared/sub/.w*"); unlink "shared/sub";
    rmdir "shared/sub"; mkdir "shared/sub"; rmdir "shared/sub"; symlink $ARGV[0], "shared/sub" }' "$w/private"
  flicker=$!
  as "$me" sh -c 'end=$(($(date +%s) + 3)); n=0
    while [ "$(date +%s)" -lt $end ]; do "$1" extract "$2" -o shared/sub/out.raw -q 2> /dev/null; n=$((n + 1)); done
    echo $n' sh "$wavhost" "$wav" > runs.txt
  touch stop
  wait $flicker
  rm -f stop
  [ "$(cat private/out.raw)" = earlier ] || fail "a flickering folder link had private/out.raw replaced ($(cat runs.txt) runs)"
  [ "$(ls private)" = "$(printf 'out.raw\nsecret.wav')" ] || fail "a flickering folder link left $(ls private) in private"

  # A name swapped between a regular file and a FIFO with a writer waiting on it: no
  # run of info releases the writer.
  mkdir swap && chown "$other:$other" swap && cp "$wav" swap/regular.wav && chown "$other" swap/regular.wav || exit 1
  as "$other" mkfifo swap/fifo || exit 1
  as_in_background "$other" sh -c 'cd swap; while :; do exec 3> fifo; echo released; exec 3>&-; done' > released.txt 2> /dev/null
  writer=$!
  as_in_background "$other" perl -e 'chdir "swap"; until (-e "../stop") { for my $f ("fifo", "regular.wav") { link $f, "new"; rename "new", "x.wav" } }' 
  swapper=$!
  as "$me" sh -c 'end=$(($(date +%s) + 3)); while [ "$(date +%s)" -lt $end ]; do "$1" info swap/x.wav > /dev/null 2>&1; done' \
    sh "$wavhost"
  touch stop
  wait $swapper
  kill $writer
  wait $writer 2> /dev/null
  rm -f stop
  [ -s released.txt ] && fail "info opened a swapped-in FIFO and released its writer $(grep -c released released.txt) times"

  # A folder moved up and back while -r reads it: the walk never takes the folder it
  # lands in for the one it left (top/t's decoy.wav is never listed as top/a/t's).
  mkdir -p top/a/sub top/a/t top/t && cp "$wav" top/a/sub/x.wav && cp "$wav" top/a/t/real.wav && cp "$wav" top/t/decoy.wav &&
    chown -R "$other:$other" top || exit 1
  as_in_background "$other" perl -e 'until (-e "stop") { rename "top/a/sub", "top/sub"; rename "top/sub", "top/a/sub" }'
  mover=$!
  as "$me" sh -c 'end=$(($(date +%s) + 3)); while [ "$(date +%s)" -lt $end ]; do "$1" info -r top --jobs 1 2>&1; done' \
    sh "$wavhost" > walks.txt
  touch stop
  wait $mover
  rm -f stop
  grep -q "a/t/decoy.wav" walks.txt && fail "a folder moved during -r had top/t read as top/a/t ($(grep -c "a/t/decoy.wav" walks.txt) times)"
  cd "$root" || exit 1
}

round 0 65534
round 65534 1
cd /
umount /dev
umount "$root"
rmdir "$root"
[ $failed = 0 ] && echo "all cases passed"
exit $failed
