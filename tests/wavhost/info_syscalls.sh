#!/bin/sh
# The file system calls `wavhost info` makes per input, counted with strace: the name
# is stat'ed at most once (the list's look for a folder) and opened only with O_PATH
# (which runs no driver and releases no FIFO's writer); what is read is opened from
# that descriptor through /proc/self/fd; and the opens, stats and closes per file stay
# within a bound. Usage: info_syscalls.sh WAVHOST SAMPLE.wav WORK
# Exits 77 (skipped) without strace.
set -u
command -v strace > /dev/null || { echo "no strace: skipped"; exit 77; }
wavhost=$1
# The leak checker of a sanitized build cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
for i in 0 1 2 3 4 5 6 7 8 9 10; do cp "$2" f$i.wav || exit 1; done
failed=0

strace -f -o trace.txt "$wavhost" info --jobs 1 f0.wav f1.wav > /dev/null 2>&1 || { echo "info failed under strace"; exit 1; }
by_name=$(grep -E '[a-z0-9_]*stat[a-z0-9_]*\((AT_FDCWD, )?"f1\.wav"' trace.txt | wc -l)
opens=$(grep -E 'open(at)?\((AT_FDCWD, )?"f1\.wav"' trace.txt)
[ "$by_name" -le 1 ] || { echo "f1.wav stat'ed by name $by_name times"; failed=1; }
[ "$(printf '%s\n' "$opens" | grep -c .)" = 1 ] || { echo "f1.wav opened by name more than once: $opens"; failed=1; }
printf '%s\n' "$opens" | grep -q O_PATH || { echo "f1.wav opened by name for more than its facts: $opens"; failed=1; }

# Per file: the calls over 11 files less those over one, over the 10 files beyond it.
count() {
  strace -f -c -o "$1.raw" "$wavhost" info --jobs 1 "$@" > /dev/null 2>&1
  awk '$1 ~ /^[0-9.]+$/ && ($NF ~ /stat/ || $NF ~ /^open/ || $NF == "close") { n += $4 } END { print n + 0 }' "$1.raw"
}
one=$(count f0.wav)
all=$(count f0.wav f1.wav f2.wav f3.wav f4.wav f5.wav f6.wav f7.wav f8.wav f9.wav f10.wav)
per_file=$(((all - one + 5) / 10))
echo "opens, stats and closes per file: $per_file"
# The list's stat, the O_PATH open, its fstat, the open through /proc and the two
# closes.
[ "$per_file" -le 6 ] || { echo "$per_file opens, stats and closes per file, more than 6"; failed=1; }
exit $failed
