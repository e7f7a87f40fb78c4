#!/usr/bin/env bash
# Builds the release packages from a clean tree (the committed HEAD, exported with git
# archive, so nothing uncommitted or built slips in): a ZIP each for 32-bit and 64-bit
# Windows with its SHA256SUMS file, a TGZ and two Debian packages (wavread, wavread-dev)
# for 64-bit Linux. The archives unpack to a prefix; the Debian packages must pass
# lintian without an error or a warning, and, unpacked into a fresh root, their tools
# must run and the example host from wavread-dev must build against the root's files
# and read a file; the example host of each ZIP must build with the ZIP's toolchain file
# and read it under Wine. Then checks that the release module is reproducible: a second
# clean build of it, from a second export in another folder, must give the same bytes,
# for the two DLLs and the .so alike. Lists what it made with SHA-256 checksums in
# build/package/out (also written to SHA256SUMS there).
set -euo pipefail
cd "$(dirname "$0")/.."

root=$PWD/build/package
out=$root/out
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "package: the working tree has uncommitted changes; packaging HEAD ($(git rev-parse --short HEAD)) without them"
fi
rm -rf "$root"
mkdir -p "$out"

export_tree() {  # export_tree DIR: the committed tree, nothing else
  mkdir -p "$1"
  git archive --format=tar HEAD | tar -x -C "$1"
}
export_tree "$root/source"
export_tree "$root/source-again"

# The host guide's diagrams, rendered, go beside the guide in the kit.
diagrams=$PWD/build/diagrams
if ! ls "$diagrams"/host-guide-*.svg >/dev/null 2>&1; then
  scripts/render-diagrams.sh "$diagrams" >/dev/null
fi

configure() {  # configure SOURCE BUILD [cmake arguments]
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWAVREAD_TESTS=OFF -DWAVREAD_BENCH=OFF -DWAVREAD_DIAGRAMS="$diagrams" "$@" >/dev/null
}

declare -A module_file=([win32]=bin/WAVRead.dll [win64]=bin/WAVRead.dll [linux64]=bin/WAVRead.so)
declare -A toolchain=([win32]=cmake/toolchain-mingw32.cmake [win64]=cmake/toolchain-mingw64.cmake [linux64]=)
# Debian's layout for the Linux packages (GNUInstallDirs: lib/x86_64-linux-gnu under /usr).
declare -A prefix=([win32]= [win64]= [linux64]=/usr)

for target in win32 win64 linux64; do
  echo "=== ${target}: release build and packages"
  args=()
  [ -z "${prefix[$target]}" ] || args+=("-DCMAKE_INSTALL_PREFIX=${prefix[$target]}")
  if [ -n "${toolchain[$target]}" ]; then
    args+=("-DCMAKE_TOOLCHAIN_FILE=$root/source/${toolchain[$target]}")
  fi
  configure "$root/source" "$root/$target" "${args[@]}"
  cmake --build "$root/$target" -j"${JOBS:-6}" >/dev/null
  (cd "$root/$target" && cpack -B "$out" >/dev/null)

  echo "=== ${target}: a second clean build of the module, elsewhere"
  args=()
  [ -z "${prefix[$target]}" ] || args+=("-DCMAKE_INSTALL_PREFIX=${prefix[$target]}")
  if [ -n "${toolchain[$target]}" ]; then
    args+=("-DCMAKE_TOOLCHAIN_FILE=$root/source-again/${toolchain[$target]}")
  fi
  configure "$root/source-again" "$root/$target-again" "${args[@]}"
  cmake --build "$root/$target-again" -j"${JOBS:-6}" --target WAVRead >/dev/null
  first=$root/$target/${module_file[$target]}
  second=$root/$target-again/${module_file[$target]}
  if ! cmp -s "$first" "$second"; then
    echo "package: NOT reproducible: $first and $second differ" >&2
    cmp "$first" "$second" | head -5 >&2 || true
    exit 1
  fi
  echo "reproducible: two clean release builds of ${module_file[$target]#bin/} (${target}) are byte-identical," \
       "sha256 $(sha256sum "$first" | cut -d' ' -f1)"
done
rm -rf "$out/_CPack_Packages"

echo "=== checking the packages"
zips=()
for width in 32 64; do
  zip=$(ls "$out"/*-win$width.zip)
  zips+=("$zip")
  check=$root/zip-check-$width
  mkdir -p "$check"
  (cd "$check" && cmake -E tar xf "$zip")
  (cd "$check"/*/ && sha256sum --quiet -c SHA256SUMS)
  # The module inside is of the ZIP's width: PE32 or PE32+.
  magic=$(objdump -p "$check"/*/bin/WAVRead.dll | awk '/^Magic/ { print $2 }')
  case "$width:$magic" in
    32:010b | 64:020b) ;;
    *) echo "package: the win$width ZIP holds a module of PE magic $magic" >&2; exit 1 ;;
  esac
  echo "the win$width ZIP's SHA256SUMS matches its $(wc -l <"$check"/*/SHA256SUMS) files; its module is PE magic $magic"
done
for archive in "${zips[@]}" "$out"/*.tar.gz; do  # each unpacks to one folder that is a prefix
  top=$(cmake -E tar tf "$archive" | cut -d/ -f1 | sort -u)
  [ "$(wc -l <<<"$top")" -eq 1 ] || { echo "package: $archive holds more than one top folder" >&2; exit 1; }
  listing=$(cmake -E tar tf "$archive")
  for part in bin/wavhost include/wavread/wavread.h cmake/WAVRead/WAVReadConfig.cmake share/doc/wavread/LICENSE \
              share/doc/wavread-dev/host-guide.md share/doc/wavread-dev/diagrams/host-guide-1.svg; do
    grep -q "^$top/.*${part}" <<<"$listing" || { echo "package: $archive has no $part under $top/" >&2; exit 1; }
  done
done
echo "the two ZIPs and the TGZ unpack to a prefix with the tools, the headers, the package configuration, LICENSE and the guide"

runtime_deb=$(ls "$out"/wavread_*.deb)
dev_deb=$(ls "$out"/wavread-dev_*.deb)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect_in() {  # expect_in DEB FILE...
  local deb=$1 contents
  shift
  contents=$(dpkg-deb --contents "$deb")
  for file in "$@"; do
    grep -q " \.$file\$" <<<"$contents" || { echo "package: $deb has no $file" >&2; exit 1; }
  done
}
expect_in "$runtime_deb" /usr/lib/"$multiarch"/wavread/WAVRead.so /usr/bin/wavhost /usr/bin/wavtone \
  /usr/share/man/man1/wavhost.1.gz /usr/share/man/man1/wavtone.1.gz /usr/share/doc/wavread/copyright
expect_in "$dev_deb" /usr/include/wavread/wavread.h /usr/include/wavread/host/exports.h \
  /usr/lib/"$multiarch"/cmake/WAVRead/WAVReadConfig.cmake /usr/lib/"$multiarch"/pkgconfig/wavread.pc \
  /usr/lib/"$multiarch"/libwavread_standin.a /usr/share/doc/wavread-dev/copyright \
  /usr/share/doc/wavread-dev/examples/minimal-host/CMakeLists.txt
echo "wavread holds the module, the tools and their manual pages; wavread-dev the headers, configurations and examples"
echo "Depends: $(dpkg-deb -f "$runtime_deb" Depends)"

echo "=== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$runtime_deb" "$dev_deb" 2>&1 | grep -v "root privileges" || true
if ! lintian --fail-on error,warning "$runtime_deb" "$dev_deb" >/dev/null 2>&1; then
  echo "package: lintian reports errors or warnings" >&2
  exit 1
fi
echo "lintian: no error, no warning on either package"

echo "=== the two packages in a fresh root"
fresh=$root/fresh-root
mkdir -p "$fresh"
dpkg-deb -x "$runtime_deb" "$fresh"
dpkg-deb -x "$dev_deb" "$fresh"
"$fresh"/usr/bin/wavtone "$root/tone.wav" >/dev/null
"$fresh"/usr/bin/wavhost info "$root/tone.wav" | grep -q "data *88200 bytes at offset 44" ||
  { echo "package: the unpacked wavhost did not read the tone" >&2; exit 1; }
cmake -S "$fresh"/usr/share/doc/wavread-dev/examples/minimal-host -B "$root/example" -G Ninja \
  -DCMAKE_PREFIX_PATH="$fresh/usr" -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$root/example" >/dev/null
grep -q "$fresh/usr/include" "$root/example/build.ninja" ||
  { echo "package: the example host was not built against the unpacked headers" >&2; exit 1; }
for host in wavread_minimal_host wavread_minimal_host_cxx17; do
  "$root/example/$host" "$root/tone.wav" | grep -q "^delivery stream-whole-file status 0x00000000 bytes 88244 " ||
    { echo "package: the example host $host from wavread-dev did not read the tone" >&2; exit 1; }
done
echo "unpacked into a fresh root: wavhost reads a tone, and the example host from wavread-dev builds (C and C++17) and reads it"

echo "=== the example host from each Windows ZIP, built with the ZIP's own toolchain file, under Wine"
for width in 32 64; do
  kit=$(ls -d "$root/zip-check-$width"/*/)
  kit=${kit%/}
  example=$root/example-win$width
  cmake -S "$kit/share/doc/wavread-dev/examples/minimal-host" -B "$example" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$kit/share/doc/wavread-dev/cmake/toolchain-mingw$width.cmake" >/dev/null
  cmake --build "$example" >/dev/null
  grep -q "$kit/include" "$example/build.ninja" ||
    { echo "package: the win$width example host was not built against the ZIP's headers" >&2; exit 1; }
  if [ "$width" = 64 ]; then  # 64-bit Wine, in a 64-bit prefix of its own
    runner=(env WINEPREFIX="$root/wine64" "$(sed -n 's/^WAVREAD_WINE64:FILEPATH=//p' "$example/CMakeCache.txt")")
  else
    runner=(wine)
  fi
  WINEDEBUG=-all "${runner[@]}" "$example/wavread_minimal_host.exe" "Z:$root/tone.wav" 2>/dev/null |
    grep -q "^delivery stream-whole-file status 0x00000000 bytes 88244 " ||
    { echo "package: the example host built from the win$width ZIP did not read the tone" >&2; exit 1; }
  # The same host linking the module through the ZIP's WAVRead.lib: by MinGW's linker
  # through WAVRead::linked, and by lld-link as a host built with Microsoft's tools links.
  WINEDEBUG=-all "${runner[@]}" "$example/wavread_minimal_host_linked.exe" "Z:$root/tone.wav" 2>/dev/null |
    grep -q "^delivery stream-whole-file status 0x00000000 bytes 88244 " ||
    { echo "package: the linked example host from the win$width ZIP did not read the tone" >&2; exit 1; }
  msvc=$root/msvc-win$width
  mkdir -p "$msvc"
  if [ "$width" = 64 ]; then
    msvc_target=(--target=x86_64-pc-windows-msvc -U__x86_64__ -U__x86_64) machine=i386:x86-64 kill_at=()
    sed 's/@[0-9]*$//' tests/msvc_abi/runtime/kernel32.def >"$msvc/kernel32.def"
  else
    msvc_target=(--target=i686-pc-windows-msvc -U__i386__ -U__i386 -Ui386) machine=i386 kill_at=(-k)
    cp tests/msvc_abi/runtime/kernel32.def "$msvc/kernel32.def"
  fi
  for source in tests/msvc_abi/runtime/startup.c examples/minimal-host/minimal_host.c; do
    clang "${msvc_target[@]}" -ffreestanding -std=c11 -O2 -DWAVR_EXAMPLE_LINKED -isystem tests/msvc_abi/runtime/include \
      -I"$kit/include" -c "$source" -o "$msvc/$(basename "$source" .c).obj"
  done
  llvm-dlltool -m "$machine" -d tests/msvc_abi/runtime/ucrtbase.def -l "$msvc/ucrtbase.lib"
  llvm-dlltool -m "$machine" -d "$msvc/kernel32.def" -l "$msvc/kernel32.lib" "${kill_at[@]}"
  lld-link /nologo /nodefaultlib /entry:mainCRTStartup /subsystem:console /out:"$msvc/host.exe" "$msvc/minimal_host.obj" \
    "$msvc/startup.obj" "$msvc/ucrtbase.lib" "$msvc/kernel32.lib" "$kit/lib/WAVRead.lib"
  cp "$kit/bin/WAVRead.dll" "$msvc/"
  WINEDEBUG=-all "${runner[@]}" "$msvc/host.exe" "Z:$root/tone.wav" 2>/dev/null |
    grep -q "^delivery stream-whole-file status 0x00000000 bytes 88244 " ||
    { echo "package: the MSVC-ABI host linked with the win$width ZIP's WAVRead.lib did not read the tone" >&2; exit 1; }
done
echo "from each Windows ZIP the example host builds with the ZIP's toolchain file and reads the tone under Wine;"
echo "linked through the ZIP's WAVRead.lib, by MinGW's linker and by lld-link as MSVC links, it reads it too"

echo "=== packages in ${out#$PWD/}"
(cd "$out" && sha256sum -- *.zip *.tar.gz *.deb | tee SHA256SUMS)
ls -l "$out"
