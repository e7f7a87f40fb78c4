#!/usr/bin/env bash
# The main job on a fresh machine: builds the module, the stand-in host and wavhost for
# native 64-bit Linux (preset demo: no tests or benchmarks, so none of their peers are
# needed), writes an example WAV file with wavtone, and reads it through the module
# with `wavhost info` and `wavhost extract`, and draws it with `wavhost plot`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --native
cmake --preset demo >/dev/null
cmake --build build/demo --target WAVRead wavhost wavtone

bin=build/demo/bin
out=build/demo/example
mkdir -p "$out"
"$bin/wavtone" "$out/tone.wav"
set -x
"$bin/wavhost" catalogue
"$bin/wavhost" info "$out/tone.wav"
"$bin/wavhost" info --json "$out/tone.wav"
"$bin/wavhost" extract "$out/tone.wav" -o "$out/tone.pcm"
"$bin/wavhost" plot "$out/tone.wav" -o "$out/tone.png"
ls -l "$out/tone.wav" "$out/tone.pcm" "$out/tone.png"
