#!/usr/bin/env bash
# Renders every ```mermaid block of the documents in docs/ to SVG (and PNG, for looking
# at), with npm's @mermaid-js/mermaid-cli driving Debian's chromium; it never downloads
# a browser of its own. A diagram that does not parse fails the run.
#
#   scripts/render-diagrams.sh [OUT]     (default OUT: build/diagrams)
#
# The npm package goes into build/diagram-tools (WAVREAD_DIAGRAM_TOOLS to choose
# another folder), never into the source tree. Installs chromium, nodejs and npm with
# apt-get when missing (sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/diagrams}
tools=${WAVREAD_DIAGRAM_TOOLS:-build/diagram-tools}
mermaid_cli_version=11.12.0

# Debian's chromium is driven at its own path; npm may come with the machine's own
# Node.js, in which case Debian's is not needed.
missing=()
[ -x /usr/bin/chromium ] || missing+=(chromium)
command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mmdc="$tools/node_modules/.bin/mmdc"
if [ ! -x "$mmdc" ]; then
  mkdir -p "$tools"
  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$tools" --no-audit --no-fund --no-save \
    "@mermaid-js/mermaid-cli@${mermaid_cli_version}" >/dev/null
fi
# Debian's chromium, headless; --no-sandbox because CI runs as root.
puppeteer_config="$tools/puppeteer.json"
echo '{"executablePath":"/usr/bin/chromium","args":["--no-sandbox","--headless=new"]}' >"$puppeteer_config"

rm -rf "$out"
mkdir -p "$out"
count=0
for doc in docs/*.md; do
  name=$(basename "$doc" .md)
  # Each block between a line "```mermaid" and the next line "```" becomes NAME-N.mmd.
  awk -v prefix="$out/$name-" '
    /^```mermaid[[:space:]]*$/ { inside = 1; n++; file = prefix n ".mmd"; printf "" > file; next }
    inside && /^```[[:space:]]*$/ { inside = 0; close(file); next }
    inside { print >> file }
    END { if (inside) { print "unterminated mermaid block in " FILENAME > "/dev/stderr"; exit 1 } }
  ' "$doc"
done
for diagram in "$out"/*.mmd; do
  [ -e "$diagram" ] || break
  for format in svg png; do
    scale=1
    [ "$format" = png ] && scale=2  # readable when looked at
    if ! "$mmdc" -q -p "$puppeteer_config" -i "$diagram" -o "${diagram%.mmd}.$format" -b white -s "$scale"; then
      echo "render-diagrams: ${diagram} does not render" >&2
      exit 1
    fi
  done
  count=$((count + 1))
  echo "rendered ${diagram%.mmd}.svg"
done
if [ "$count" -eq 0 ]; then
  echo "render-diagrams: no mermaid blocks in docs/" >&2
  exit 1
fi
echo "render-diagrams: ${count} diagrams in ${out}"
