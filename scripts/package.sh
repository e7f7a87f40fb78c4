#!/usr/bin/env bash
# Builds the release packages from a clean tree (the committed HEAD, exported with git
# archive, so nothing uncommitted or built slips in): a ZIP for 32-bit Windows with its
# SHA256SUMS file, a TGZ and a Debian package for 64-bit Linux. Then checks that the
# release module is reproducible: a second clean build of it, from a second export in
# another folder, must give the same bytes, for the DLL and the .so alike. Lists what it
# made with SHA-256 checksums in build/package/out (also written to SHA256SUMS there).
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

configure() {  # configure SOURCE BUILD [cmake arguments]
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWAVREAD_TESTS=OFF -DWAVREAD_BENCH=OFF "$@" >/dev/null
}

declare -A module_file=([win32]=bin/WAVRead.dll [linux64]=bin/WAVRead.so)
declare -A toolchain=([win32]=cmake/toolchain-mingw32.cmake [linux64]=)

for target in win32 linux64; do
  echo "=== ${target}: release build and packages"
  args=()
  if [ -n "${toolchain[$target]}" ]; then
    args+=("-DCMAKE_TOOLCHAIN_FILE=$root/source/${toolchain[$target]}")
  fi
  configure "$root/source" "$root/$target" "${args[@]}"
  cmake --build "$root/$target" -j"${JOBS:-6}" >/dev/null
  (cd "$root/$target" && cpack -B "$out" >/dev/null)

  echo "=== ${target}: a second clean build of the module, elsewhere"
  args=()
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
zip=$(ls "$out"/*-win32.zip)
check=$root/zip-check
mkdir -p "$check"
(cd "$check" && cmake -E tar xf "$zip")
(cd "$check"/*/ && sha256sum --quiet -c SHA256SUMS)
echo "the ZIP's SHA256SUMS matches its $(wc -l <"$check"/*/SHA256SUMS) files"
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb --contents "$deb")
for file in /usr/lib/wavread/WAVRead.so /usr/bin/wavhost /usr/include/wavread/host/exports.h \
            /usr/lib/cmake/WAVRead/WAVReadConfig.cmake; do
  grep -q " \.$file\$" <<<"$contents" || { echo "package: $deb has no $file" >&2; exit 1; }
done
echo "the Debian package holds the module and the package configuration"

echo "=== packages in ${out#$PWD/}"
(cd "$out" && sha256sum -- *.zip *.tar.gz *.deb | tee SHA256SUMS)
ls -l "$out"
