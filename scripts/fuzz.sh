#!/usr/bin/env bash
# Fuzzes the reading road: builds the fuzz preset (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), writes the seed corpus with the chunk fixture, replays
# the regression corpus, then fuzzes for FUZZ_SECONDS (150 by default) in all: four
# fifths on the module's road, one fifth on wavhost's own readers (the chunk walk,
# refusal reasons, warnings, the waveform decoder), under a memory limit that a walk
# keeping every chunk of a large sparse file exceeds. Prints the executions and the
# corpus size; exits non-zero on any finding (crash, memory error, leaked block or
# reference, hang, memory past the limit, or a promise of the module broken).
# FUZZ_BUILD_DIR chooses the build directory (build/fuzz by default).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-150}
build=${FUZZ_BUILD_DIR:-build/fuzz}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  scripts/install-deps.sh
fi
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target WAVRead wavread_fuzzer wavread_make_seeds wavtools_fuzzer
tool_seconds=$((seconds / 5))
module_seconds=$((seconds - tool_seconds))

bin="$build/bin"
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
regression=tests/regression/corpus
log="$build/fuzz.log"
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$corpus" "$findings"
"$bin/wavread_make_seeds" "$seeds"

# Every earlier finding first, once each: a regression fails here before fuzzing starts.
if ! "$bin/wavread_fuzzer" -runs=0 -timeout=10 "$regression" >"$log" 2>&1; then
  tail -40 "$log" >&2
  echo "fuzz: FINDING: an input of $regression fails again (see $log)" >&2
  exit 1
fi

# The first folder receives what the fuzzer finds new; the seeds and the regression
# corpus are read only. A run of one input longer than 10 s counts as a hang.
status=0
"$bin/wavread_fuzzer" -max_total_time="$module_seconds" -timeout=10 -max_len=65536 \
  -dict=fuzz/wav.dict -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" "$seeds" "$regression" >"$log" 2>&1 || status=$?

# wavhost's readers: an input that ends in 0xFF adds up to 256 MiB of zeros, as a
# sparse file reads; a walk that kept every chunk of them would pass the memory limits.
# Its seeds are the module's seeds without the road's choices: files that the walk
# reads from their first byte.
tool_corpus="$build/fuzz-tool-corpus"
tool_seeds="$build/fuzz-tool-seeds"
tool_log="$build/fuzz-tool.log"
rm -rf "$tool_seeds"
mkdir -p "$tool_corpus" "$tool_seeds"
"$bin/wavread_make_seeds" --files "$tool_seeds" >/dev/null
tool_status=0
"$bin/wavtools_fuzzer" -max_total_time="$tool_seconds" -timeout=10 -max_len=65536 -rss_limit_mb=1024 \
  -malloc_limit_mb=256 -dict=fuzz/wav.dict -print_final_stats=1 -artifact_prefix="$findings/" \
  "$tool_corpus" "$tool_seeds" >"$tool_log" 2>&1 || tool_status=$?
tool_executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$tool_log" | tail -1)

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
corpus_inputs=$(echo "$done_line" | sed -n 's/.*corp: \([0-9]*\)\/\([0-9a-zA-Z]*\).*/\1/p')
corpus_bytes=$(echo "$done_line" | sed -n 's/.*corp: \([0-9]*\)\/\([0-9a-zA-Z]*\).*/\2/p')
coverage=$(echo "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
seed_count=$(find "$seeds" -type f | wc -l)
regression_count=$(find "$regression" -type f | wc -l)
found=$(find "$findings" -type f | wc -l)

echo "fuzz: ${module_seconds} s on the module, executions: ${executions:-unknown}"
echo "fuzz: ${tool_seconds} s on wavhost's readers, executions: ${tool_executions:-unknown}"
echo "fuzz: corpus size: ${corpus_inputs:-unknown} inputs (${corpus_bytes:-?}) from $seed_count seeds and $regression_count regression inputs; coverage: ${coverage:-?} edges"
if [ "$status" -ne 0 ] || [ "$tool_status" -ne 0 ] || [ "$found" -ne 0 ]; then
  echo "fuzz: FINDING (fuzzer exit status $status, wavhost's readers $tool_status); the last lines of the logs:" >&2
  tail -40 "$log" >&2
  tail -40 "$tool_log" >&2
  find "$findings" -type f -exec echo "fuzz: finding: {} (copy it into $regression/ under a name that says what it shows)" \; >&2
  exit 1
fi
echo "fuzz: findings: 0"
