#!/usr/bin/env python3
# The small files that info's benchmarks read: COUNT copies of a 16-bit stereo PCM file
# at 44,100 Hz, the canonical 44-byte header and 4,000 sample bytes, named f00000.wav...
# Usage: scripts/make-info-files.py FOLDER COUNT
import struct
import sys

folder, count = sys.argv[1], int(sys.argv[2])
samples = bytes((i * 7) & 0xFF for i in range(4000))
head = (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE" + b"fmt " +
        struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" + struct.pack("<I", len(samples)))
for i in range(count):
    with open(f"{folder}/f{i:05d}.wav", "wb") as out:
        out.write(head + samples)
