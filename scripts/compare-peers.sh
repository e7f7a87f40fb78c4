#!/usr/bin/env bash
# Makes a fixed set of WAV files (with sox, ffmpeg and wavhost_cases, the crafted files
# of the tests) and prints, for each, what `wavhost info` and four peers from Debian's
# packages say of it: soxi (sox), ffprobe (ffmpeg), mediainfo and sndfile-info
# (sndfile-programs). Per file one Markdown table: the format or codec name, rate,
# channels and bits, frames and duration, the warnings or the refusal, and tags.
# Documentation tooling (the comparison in docs/wavhost.md comes from a run of it), not
# a test: it exits 0 whatever a tool makes of a file, and CI does not run it.
# Missing peers are installed with apt-get (sudo when not root), as
# scripts/install-deps.sh does; a peer that still is not there has its column say so.
# Usage: scripts/compare-peers.sh [BUILD]   (default build/linux64, built with the
# linux64 preset when the module, wavhost or wavhost_cases is missing there)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux64}

# The peers, by program and the Debian package that has it.
declare -A peer_package=([soxi]=sox [sox]=sox [ffprobe]=ffmpeg [ffmpeg]=ffmpeg
                         [mediainfo]=mediainfo [sndfile-info]=sndfile-programs [python3]=python3)
missing=()
for program in "${!peer_package[@]}"; do
  command -v "$program" >/dev/null || missing+=("${peer_package[$program]}")
done
if [ ${#missing[@]} -gt 0 ]; then
  missing=($(printf '%s\n' "${missing[@]}" | sort -u))
  echo "installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  { "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >&2 ||
    echo "compare-peers: could not install ${missing[*]}; their columns say so" >&2
fi
if ! command -v python3 >/dev/null; then
  echo "compare-peers: python3 is needed to tabulate the answers" >&2
  exit 0
fi

if [ ! -x "$build/bin/wavhost" ] || [ ! -x "$build/bin/wavhost_cases" ] || [ ! -e "$build/bin/WAVRead.so" ]; then
  if [ -n "${1:-}" ]; then
    echo "compare-peers: $build/bin lacks WAVRead.so, wavhost or wavhost_cases" >&2
    exit 0
  fi
  echo "building the module, wavhost and wavhost_cases in $build" >&2
  (cd "$root" && cmake --preset linux64 >&2 && cmake --build "$build" --target WAVRead wavhost wavhost_cases >&2) || {
    echo "compare-peers: the build failed" >&2
    exit 0
  }
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
made=()    # "file|what it is, and who wrote it"

# make FILE DESCRIPTION COMMAND...: runs the command (which writes FILE in $folder) and
# keeps the file when it succeeded.
make_file() {
  local file=$1 description=$2
  shift 2
  if (cd "$folder" && "$@") >"$folder/.log" 2>&1 && [ -e "$folder/$file" ]; then
    made+=("$file|$description")
  else
    echo "compare-peers: could not make $file: $(head -c 300 "$folder/.log")" >&2
  fi
}
tone=(synth 1 sine 440 vol 0.5)

make_file empty.wav "empty" touch empty.wav
make_file text.wav "a text file named .wav" sh -c 'echo "This is a text file, not a RIFF file." > text.wav'
make_file pcm16.wav "PCM 16-bit mono 22050 Hz, 1 s (sox)" sox -n -r 22050 -c 1 -b 16 pcm16.wav "${tone[@]}"
make_file float48k.wav "IEEE float 32-bit mono 48000 Hz, 1 s (sox)" \
  sox -n -r 48000 -c 1 -b 32 -e floating-point float48k.wav "${tone[@]}"
make_file rifx.wav "RIFX, big-endian PCM 16-bit, 1 s (sox -B)" sox -n -B -r 22050 -c 1 -b 16 rifx.wav "${tone[@]}"
make_file rf64.wav "RF64, PCM 16-bit mono 22050 Hz, 1 s (ffmpeg -rf64 always)" \
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1" -rf64 always rf64.wav
make_file ima_1s.wav "IMA ADPCM mono 22050 Hz, 1 s (sox)" sox -n -r 22050 -c 1 -e ima-adpcm ima_1s.wav "${tone[@]}"
make_file ms_1s.wav "Microsoft ADPCM mono 22050 Hz, 1 s (sox)" sox -n -r 22050 -c 1 -e ms-adpcm ms_1s.wav "${tone[@]}"
make_file gsm_1s.wav "GSM 6.10 mono 8000 Hz, 1 s (sox)" sox -n -r 8000 -c 1 -e gsm-full-rate gsm_1s.wav "${tone[@]}"
make_file alaw.wav "A-law mono 8000 Hz, 1 s (sox)" sox -n -r 8000 -c 1 -e a-law alaw.wav "${tone[@]}"
make_file ulaw.wav "µ-law mono 8000 Hz, 1 s (sox)" sox -n -r 8000 -c 1 -e u-law ulaw.wav "${tone[@]}"
make_file ext24.wav "extensible PCM 24-bit stereo 44100 Hz, 1 s (sox)" \
  sox -n -r 44100 -c 2 -b 24 ext24.wav "${tone[@]}"
make_file streamed.wav "PCM 16-bit mono 22050 Hz, 1 s, that sox wrote to a pipe (placeholder data size)" \
  sh -c 'sox -n -r 22050 -c 1 -b 16 -t wav - synth 1 sine 440 vol 0.5 | cat > streamed.wav'
make_file cut_short.wav "the 1 s PCM 16-bit file cut short after 10000 of its 44100 data bytes" \
  sh -c '[ -s pcm16.wav ] && head -c 10044 pcm16.wav > cut_short.wav'
make_file info_tags.wav "PCM 16-bit, 1 s, with LIST/INFO tags (ffmpeg -metadata)" \
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1" \
    -metadata title="Morning Tone" -metadata artist="The Testers" -metadata date=2024 \
    -metadata genre=Test -metadata comment="A comment" info_tags.wav
make_file bext.wav "PCM 16-bit, 200 frames, with LIST/INFO and bext (crafted: wavhost_cases tags.wav)" \
  sh -c 'mkdir -p cases && "$0" cases && mv cases/tags.wav bext.wav && rm -rf cases' "$build/bin/wavhost_cases"

# What each tool says, parsed from its ordinary output: one function per tool, each
# answering the five cells; a tool that is missing, fails or hangs answers in words.
tabulate=$(cat <<'PY'
import json, os, re, subprocess, sys

folder, wavhost, made = sys.argv[1], sys.argv[2], sys.argv[3:]

def run(*command):
    """stdout, stderr, exit code; a missing program or a hang is an answer too."""
    try:
        done = subprocess.run(command, cwd=folder, capture_output=True, timeout=60)
    except FileNotFoundError:
        return None, f"{command[0]} is not installed", None
    except subprocess.TimeoutExpired:
        return "", f"{command[0]} did not answer within 60 s", None
    text = lambda b: b.decode("utf-8", "replace")
    killed = f"\n{command[0]} was killed by signal {-done.returncode}" if done.returncode < 0 else ""
    return text(done.stdout), text(done.stderr) + killed, done.returncode

def nothing(code):
    return f"nothing read (exit {code})"

def lines_of(text, pattern):
    return [line.strip() for line in text.splitlines() if re.search(pattern, line)]

def field(text, name):
    """The value of a 'name : value' line (any spacing around the colon)."""
    m = re.search(r"^\s*" + re.escape(name) + r"\s*:\s*(.*?)\s*$", text, re.M)
    return m.group(1) if m else ""

def joined(*parts):
    return ", ".join(p for p in parts if p)

def wavhost_says(file):
    out, err, code = run(wavhost, "info", file)
    if out is None:
        return [err] + [""] * 4
    values, tags, after_size = {}, [], False
    for line in out.splitlines()[1:]:
        # A name as long as the column, or longer, is followed by one space only.
        m = (re.match(r"^  (originator reference|origination date|origination time) (.*)$", line)
             or re.match(r"^  (\S.*?)\s{2,}(.*)$", line))
        if not m or line.startswith("  warning:"):
            continue
        name, value = m.group(1), m.group(2)
        if after_size:
            tags.append(f"{name}={value}")
        values.setdefault(name, value)
        after_size = after_size or name == "file size"
    says = lines_of(out, r"^  warning:") + [re.sub(r"^" + re.escape(file) + r": ", "", l) for l in err.splitlines() if l.strip()]
    if not values:
        return ["", "", "", "; ".join(says) or nothing(code), ""]
    return [values.get("format", ""),
            joined(values.get("sample rate", ""), re.sub(r"^(\d+)", r"\1 ch", values.get("channels", "")),
                   values.get("bits per sample", "") + " bits"),
            joined(re.sub(r"^(\d+)", r"\1 frames", values.get("frames", "")), values.get("duration", "")),
            "; ".join(says) or "-", "; ".join(tags) or "-"]

def soxi_says(file):
    out, err, code = run("soxi", file)
    if out is None:
        return [err] + [""] * 4
    comments = out.split("Comments", 1)[1].splitlines()[1:] if "Comments" in out else []
    says = [l.strip().removeprefix("soxi ") for l in err.splitlines() if l.strip()]
    if not field(out, "Sample Rate"):
        return ["", "", "", "; ".join(says) or nothing(code), ""]
    return [field(out, "Sample Encoding"),
            joined(field(out, "Sample Rate") + " Hz", field(out, "Channels") + " ch", field(out, "Precision") + " precision"),
            re.sub(r"^(\S+) = (\d+) samples.*", r"\2 samples, \1", field(out, "Duration")) or "no duration",
            "; ".join(says) or "-", "; ".join(c.strip() for c in comments if c.strip()) or "-"]

def ffprobe_says(file):
    out, err, code = run("ffprobe", "-hide_banner", "-v", "warning", "-of", "json",
                         "-show_entries", "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts,duration:"
                         "format=format_name,duration:format_tags", file)
    if out is None:
        return [err] + [""] * 4
    says = [re.sub(r"^\[\w+ @ 0x[0-9a-f]+\] ", "", l.strip()).removeprefix(file + ": ") for l in err.splitlines() if l.strip()]
    try:
        answer = json.loads(out or "{}")
    except ValueError:
        answer = {}
    streams = [s for s in answer.get("streams", []) if s]
    if not streams:
        return ["", "", "", "; ".join(says) or nothing(code), ""]
    s, form = streams[0], answer.get("format", {})
    frames = f"{s['duration_ts']} frames" if "duration_ts" in s else ""
    seconds = s.get("duration", form.get("duration", ""))
    return [joined(s.get("codec_name", ""), form.get("format_name", "")),
            joined(s.get("sample_rate", "?") + " Hz", f"{s.get('channels', '?')} ch", f"{s.get('bits_per_sample', '?')} bits"),
            joined(frames, seconds + " s" if seconds else "no duration"),
            "; ".join(says) or "-", "; ".join(f"{k}={v}" for k, v in form.get("tags", {}).items()) or "-"]

def mediainfo_says(file):
    out, err, code = run("mediainfo", "--Output=JSON", file)
    if out is None:
        return [err] + [""] * 4
    try:
        tracks = json.loads(out)["media"]["track"]
    except (ValueError, KeyError, TypeError):
        tracks = []
    general = next((t for t in tracks if t.get("@type") == "General"), {})
    audio = next((t for t in tracks if t.get("@type") == "Audio"), None)
    extra = dict(general.get("extra", {}), **(audio or {}).get("extra", {}))
    says = [l.strip() for l in err.splitlines() if l.strip()]
    says += [f"{k}: {v}" for k, v in extra.items() if k.startswith("IsTruncated") or k.startswith("Truncated")]
    if audio is None:
        size = general.get("FileSize")
        return ["", "", "", "; ".join(says + ([f"no audio track; only the file size, {size} bytes"] if size else [])) or nothing(code), ""]
    seconds = audio.get("Duration", general.get("Duration", ""))
    tag_keys = ("Title", "Performer", "Director", "Album", "Genre", "Recorded_Date", "Comment", "Description",
                "Producer", "Encoded_Date", "Copyright", "Encoded_Application")
    tags = [f"{k}={general[k]}" for k in tag_keys if k in general]
    tags += [f"{k}={v}" for k, v in extra.items() if not k.startswith(("IsTruncated", "bext_Present", "bext_Version"))]
    if audio.get("Delay_Source", "").endswith("(bext)"):
        tags.append(f"Delay={audio.get('Delay')} s (bext)")
    words = lambda track, *keys: " ".join(track[k] for k in keys if track.get(k))
    extensible = general.get("Format_Settings", "") if "Extensible" in general.get("Format_Settings", "") else ""
    return [joined(words(general, "Format", "Format_Profile"), words(audio, "Format", "Format_Profile"), extensible),
            joined(audio.get("SamplingRate", "?") + " Hz", audio.get("Channels", "?") + " ch", audio.get("BitDepth", "?") + " bits"),
            joined(audio.get("SamplingCount", "") + " frames" if audio.get("SamplingCount") else "", seconds + " s" if seconds else "no duration"),
            "; ".join(says) or "-", "; ".join(tags) or "-"]

def sndfile_info_says(file):
    out, err, code = run("sndfile-info", file)
    if out is None:
        return [err] + [""] * 4
    says = lines_of(out + "\n" + err, r"should be|[Ee]rror|not recognised|\*\*\*|[Ww]arning|[Uu]nknown|past the end|[Tt]runcat|killed by signal")
    summary = out.split("-" * 40, 1)[1] if "-" * 40 in out else ""
    dump = out.split("-" * 40, 1)[0]
    form = next((l.split(":")[0].strip() for l in dump.splitlines() if re.match(r"^\s*(RIFF|RIFX|RF64|BW64)\b", l)), "")
    codec = field(dump, "Format").split("=>")[-1].strip()
    sub = field(dump, "format") if "Subformat" in dump else ""
    tags = [re.sub(r"\s+:\s+", "=", l) for l in lines_of(dump, r"^\s+I[A-Z0-9]{3}\s+:\s")]
    tags += ["bext chunk " + field(dump, "bext") + " bytes"] if field(dump, "bext") else []
    if not field(summary, "Sample Rate"):
        return [joined(form, codec), "", "", "; ".join(says) or nothing(code), "; ".join(tags)]
    return [joined(form, codec, "sub-format " + sub if sub else ""),
            joined(field(summary, "Sample Rate") + " Hz", field(summary, "Channels") + " ch", field(dump, "Bit Width") + " bits"),
            joined(field(summary, "Frames") + " frames", field(summary, "Duration")),
            "; ".join(says) or "-", "; ".join(tags) or "-"]

def cell(text):
    return re.sub(r"\s+", " ", text or "-").replace("|", "\\|")

tools = [("wavhost info", wavhost_says), ("soxi", soxi_says), ("ffprobe", ffprobe_says),
         ("mediainfo", mediainfo_says), ("sndfile-info", sndfile_info_says)]
for entry in made:
    file, description = entry.split("|", 1)
    print(f"\n## {file}: {description}\n")
    print("| tool | format, codec | rate, channels, bits | frames, duration | warning or refusal | tags |")
    print("|---|---|---|---|---|---|")
    for name, says in tools:
        try:
            cells = says(file)
        except Exception as problem:  # a peer's output this script did not foresee
            cells = [f"(could not read the answer: {problem})"] + [""] * 4
        print("| " + " | ".join([name] + [cell(c) for c in cells]) + " |")
PY
)

versions=""
for package in sox ffmpeg mediainfo sndfile-programs; do
  versions+="$package $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo "(not installed)"), "
done
echo "# wavhost info beside soxi, ffprobe, mediainfo and sndfile-info"
echo
echo "Run of scripts/compare-peers.sh on $(date -u +%Y-%m-%d); wavhost from $(cd "$root" && git describe --always --dirty 2>/dev/null || echo "an unknown commit"); ${versions%, }."
python3 -c "$tabulate" "$folder" "$build/bin/wavhost" "${made[@]}" || echo "compare-peers: tabulating failed" >&2
exit 0
