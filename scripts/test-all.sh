#!/usr/bin/env bash
# Builds and runs every test on every target: native 64-bit Linux (plain and with
# AddressSanitizer and UndefinedBehaviorSanitizer), 32-bit Linux and 32-bit Windows
# under Wine. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

presets=(linux64 linux64-asan linux32 win32)
for preset in "${presets[@]}"; do
  echo "=== ${preset}"
  cmake --workflow --fresh --preset "${preset}"
done
echo "=== all targets passed: ${presets[*]}"
