#!/bin/sh
# The file system calls `wavhost info` makes per input, counted with strace: the name
# is stat'ed at most once (the list's look for a folder) and its last name opened once,
# without following a link, from its folder's descriptor, which is opened once for all
# the files in it; and the calls per regular file (opens, stats, reads, seeks and
# closes) stay within five at any depth, as a bare name, ten folders deep and as an
# absolute path. Usage: info_syscalls.sh WAVHOST SAMPLE.wav WORK
# Exits 77 (skipped) without strace.
set -u
command -v strace > /dev/null || { echo "no strace: skipped"; exit 77; }
wavhost=$1
# The leak checker of a sanitized build cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
deep=a/b/c/d/e/f/g/h/i/j
mkdir -p "$deep" || exit 1
for i in 0 1 2 3 4 5 6 7 8 9 10; do cp "$2" f$i.wav && cp "$2" "$deep/f$i.wav" || exit 1; done
failed=0

strace -f -o trace.txt "$wavhost" info --jobs 1 f0.wav f1.wav > /dev/null 2>&1 || { echo "info failed under strace"; exit 1; }
by_name=$(grep -E '[a-z0-9_]*stat[a-z0-9_]*\((AT_FDCWD, )?"f1\.wav"' trace.txt | wc -l)
opens=$(grep -E 'open(at2?)?\(([A-Z_0-9]+, )?"f1\.wav"' trace.txt)
[ "$by_name" -le 1 ] || { echo "f1.wav stat'ed by name $by_name times"; failed=1; }
[ "$(printf '%s\n' "$opens" | grep -c .)" = 1 ] || { echo "f1.wav opened by name other than once: $opens"; failed=1; }
printf '%s\n' "$opens" | grep -q 'openat2(.*RESOLVE_NO_SYMLINKS' ||
  { echo "f1.wav not opened by openat2 without links: $opens"; failed=1; }

# Per file: the calls over 11 files less those over one, over the 10 files beyond it.
count() {
  out=$1
  shift
  strace -f -c -o "$out.raw" "$wavhost" info --jobs 1 "$@" > /dev/null 2>&1
  awk '$1 ~ /^[0-9.]+$/ && ($NF ~ /stat/ || $NF ~ /^open/ || $NF ~ /read/ || $NF == "lseek" || $NF == "close" ||
       $NF == "fcntl" || $NF ~ /^dup/) { n += $4 } END { print n + 0 }' "$out.raw"
}
for form in bare deep absolute; do
  case $form in
    bare) prefix= ;;
    deep) prefix=$deep/ ;;
    absolute) prefix=$work/$deep/ ;;
  esac
  one=$(count one "${prefix}f0.wav")
  all=$(count all "${prefix}f0.wav" "${prefix}f1.wav" "${prefix}f2.wav" "${prefix}f3.wav" "${prefix}f4.wav" "${prefix}f5.wav" \
    "${prefix}f6.wav" "${prefix}f7.wav" "${prefix}f8.wav" "${prefix}f9.wav" "${prefix}f10.wav")
  per_file=$(((all - one + 5) / 10))
  echo "file system calls per file ($form): $per_file"
  # The list's stat, the openat2, its fstat, the read and the close.
  [ "$per_file" -le 5 ] || { echo "$per_file file system calls per file ($form), more than 5"; failed=1; }
done

# The folder of -r's files is opened once for them all.
strace -f -o trace.txt "$wavhost" info -r --jobs 1 a > /dev/null 2>&1 || { echo "info -r failed under strace"; exit 1; }
folder_opens=$(grep -cE 'openat2\(AT_FDCWD, "'"$deep"'"' trace.txt)
[ "$folder_opens" = 1 ] || { echo "info -r opened its files' folder $folder_opens times"; failed=1; }
exit $failed
