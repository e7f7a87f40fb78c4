#!/usr/bin/env bash
# Installs what building and testing every target needs, from Debian's packages:
# the cross compilers (32- and 64-bit Windows), Wine (32- and 64-bit), GoogleTest's
# sources and the test and benchmark peers.
# (mediainfo is for scripts/compare-peers.sh, the comparison in docs/wavhost.md).
# Only missing packages are installed; sudo is used when not running as root.
# With --native, only what building the module and the tools needs (scripts/demo.sh):
# no test or benchmark peers.
set -euo pipefail

if [ "${1:-}" = "--native" ]; then
  packages=(cmake ninja-build g++ libstb-dev libgsm1-dev libebur128-dev zlib1g-dev)
else
  packages=(
    cmake ninja-build g++ g++-multilib g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest libstb-dev
    libgsm1-dev libgsm1-dev:i386 libebur128-dev libebur128-dev:i386 zlib1g-dev zlib1g-dev:i386 libz-mingw-w64-dev
    optipng
    clang lld libclang-rt-14-dev valgrind libbenchmark-dev libsndfile1-dev sndfile-programs sox strace python3
    wine wine32:i386 wine64
    lintian
    ffmpeg mediainfo espeak-ng alsa-utils sound-icons gnome-audio
  )
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine makes its prefix on first start; do it once here rather than inside parallel tests.
# With the 64-bit Wine installed the default prefix is a 64-bit one, which runs the
# 32-bit programs too (the win64 preset makes a prefix of its own in its build folder).
if command -v wineboot >/dev/null; then WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true; fi
