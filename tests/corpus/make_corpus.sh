#!/usr/bin/env bash
# Makes the compatibility corpus in the folder given: WAV files written by programs
# that are not ours (sox, ffmpeg, espeak-ng) and links to the WAV files that installed
# Debian packages ship. Each file is named WRITER--WHAT.wav, the writer being the
# program or the package that shipped the file. sox is required; every other writer
# is skipped with a message when it is missing.
set -euo pipefail

out=${1:?usage: make_corpus.sh FOLDER}
mkdir -p "$out"
find "$out" -maxdepth 1 -name '*.wav' -delete

# sox NAME RATE CHANNELS [OUTPUT OPTIONS...]: a 0.1 s sweep; `-t wavpcm` among the
# options keeps sox from writing WAVE_FORMAT_EXTENSIBLE.
sox_file() {
  local name=$1 rate=$2 channels=$3
  shift 3
  sox -V1 -r "$rate" -c "$channels" -n "$@" "$out/sox--$name.wav" synth 0.1 sine 200-4000
}

if ! command -v sox >/dev/null; then
  echo "make_corpus: sox is required (Debian package sox)" >&2
  exit 1
fi
sox_file pcm-u8-1ch-8000 8000 1 -b 8 -e unsigned-integer
sox_file pcm-u8-2ch-22050 22050 2 -b 8 -e unsigned-integer
# An odd number of 8-bit mono samples: an odd data chunk followed by a pad byte.
sox -V1 -r 11025 -c 1 -n -b 8 -e unsigned-integer "$out/sox--pcm-u8-1ch-11025-odd.wav" synth 1001s sine 440
sox_file pcm-s16-1ch-16000 16000 1 -b 16 -e signed-integer
sox_file pcm-s16-2ch-44100 44100 2 -b 16 -e signed-integer
sox_file pcm-s16-2ch-48000 48000 2 -b 16 -e signed-integer
sox_file pcm-s16-2ch-96000 96000 2 -b 16 -e signed-integer
sox_file pcm-s16-1ch-192000 192000 1 -b 16 -e signed-integer
sox_file ext-s16-6ch-44100 44100 6 -b 16 -e signed-integer
sox_file ext-s16-6ch-48000 48000 6 -b 16 -e signed-integer
sox_file pcm-s16-6ch-48000 48000 6 -b 16 -e signed-integer -t wavpcm
sox_file ext-s24-2ch-44100 44100 2 -b 24 -e signed-integer
sox_file ext-s24-2ch-48000 48000 2 -b 24 -e signed-integer
sox_file pcm-s24-2ch-96000 96000 2 -b 24 -e signed-integer -t wavpcm
sox_file ext-s32-1ch-44100 44100 1 -b 32 -e signed-integer
sox_file pcm-s32-2ch-192000 192000 2 -b 32 -e signed-integer -t wavpcm
sox_file float-f32-1ch-22050 22050 1 -b 32 -e floating-point
sox_file float-f32-2ch-44100 44100 2 -b 32 -e floating-point
sox_file float-f32-6ch-44100 44100 6 -b 32 -e floating-point
sox_file float-f32-2ch-48000 48000 2 -b 32 -e floating-point
sox_file float-f64-1ch-44100 44100 1 -b 64 -e floating-point
sox_file float-f64-2ch-96000 96000 2 -b 64 -e floating-point
sox_file alaw-1ch-8000 8000 1 -e a-law
sox_file ulaw-2ch-8000 8000 2 -e u-law
sox_file ulaw-1ch-48000 48000 1 -e u-law
sox_file ima-adpcm-1ch-8000 8000 1 -e ima-adpcm
sox_file ima-adpcm-2ch-44100 44100 2 -e ima-adpcm
sox_file ms-adpcm-1ch-11025 11025 1 -e ms-adpcm
sox_file ms-adpcm-2ch-22050 22050 2 -e ms-adpcm
sox_file gsm-1ch-8000 8000 1 -e gsm-full-rate
# Written to a pipe: sox cannot go back to fix the sizes and leaves its placeholders.
sox -V1 -r 8000 -c 1 -n -b 16 -e signed-integer -t wav - synth 0.1 sine 440 | cat >"$out/sox--streamed-s16-1ch-8000.wav"

# ffmpeg NAME [OUTPUT OPTIONS...]: a 0.1 s tone at 44100 Hz, mono unless the options
# say otherwise. ffmpeg writes a LIST chunk before the data chunk.
ffmpeg_file() {
  local name=$1
  shift
  ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=0.1:sample_rate=44100 \
    "$@" "$out/ffmpeg--$name.wav"
}

if command -v ffmpeg >/dev/null; then
  ffmpeg_file s16-1ch-44100
  ffmpeg_file s16-2ch-48000-tagged -ac 2 -ar 48000 -metadata title="Corpus tone" -metadata artist="Nobody"
  ffmpeg_file s16-2ch-44100-bitexact -ac 2 -fflags +bitexact
  ffmpeg_file ext-s24-2ch-44100 -ac 2 -c:a pcm_s24le -metadata title="A tone"
  ffmpeg_file s32-2ch-96000 -ac 2 -ar 96000 -c:a pcm_s32le
  ffmpeg_file u8-1ch-8000-bext -ar 8000 -c:a pcm_u8 -write_bext 1
  # A coding history of two characters makes the broadcast chunk's size odd.
  ffmpeg_file s16-1ch-8000-bext-odd -ar 8000 -write_bext 1 -metadata coding_history="ab"
  ffmpeg_file f32-2ch-44100 -ac 2 -c:a pcm_f32le
  ffmpeg_file f64-1ch-48000 -ar 48000 -c:a pcm_f64le
  ffmpeg_file ulaw-1ch-8000 -ar 8000 -c:a pcm_mulaw
  ffmpeg_file alaw-2ch-8000 -ac 2 -ar 8000 -c:a pcm_alaw
  ffmpeg_file ima-adpcm-1ch-22050 -ar 22050 -c:a adpcm_ima_wav
  ffmpeg_file ms-adpcm-2ch-44100 -ac 2 -c:a adpcm_ms
  ffmpeg_file gsm-ms-1ch-8000 -ar 8000 -c:a libgsm_ms
  ffmpeg_file ext-s16-8ch-48000 -ac 8 -ar 48000
  ffmpeg_file rf64-s16-1ch-44100 -rf64 always
  # Room kept for a 64-bit header: a JUNK chunk before the format chunk.
  ffmpeg_file s16-1ch-44100-junk -rf64 auto
  # A peak-envelope chunk after the data chunk.
  ffmpeg_file s16-1ch-44100-peak -write_peak on
  # Written to a pipe: ffmpeg leaves 0xFFFFFFFF in the RIFF and data sizes.
  ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=0.1:sample_rate=44100 \
    -f wav - | cat >"$out/ffmpeg--streamed-s16-1ch-44100.wav"
else
  echo "make_corpus: ffmpeg not found, its files are skipped (Debian package ffmpeg)"
fi

if command -v espeak-ng >/dev/null; then
  espeak-ng -w "$out/espeak-ng--phrase.wav" "Every file here was written by someone else."
  espeak-ng --stdout "Read me from a pipe." | cat >"$out/espeak-ng--phrase-streamed.wav"
else
  echo "make_corpus: espeak-ng not found, its files are skipped (Debian package espeak-ng)"
fi

# WAV files shipped by Debian packages, linked under the package's name.
for package in alsa-utils sound-icons gnome-audio; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    echo "make_corpus: package $package not installed, its files are skipped"
    continue
  fi
  dpkg-query -L "$package" | grep -i '\.wav$' | while read -r file; do
    [ -f "$file" ] && ln -sf "$file" "$out/$package--$(basename "$file")"
  done
done

echo "make_corpus: $(find "$out" -maxdepth 1 -name '*.wav' | wc -l) files in $out"
