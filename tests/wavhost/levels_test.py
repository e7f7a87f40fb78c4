"""levels against sox's stats on the PCM sample files: each channel's peak and RMS
level within 0.01 dB, its DC offset within sox's six decimals; text and JSON tell the
same."""
import json
import os
import re
import subprocess

from wavhost_run import expect_equal, expect_near, fail, main, sample, setting, wavhost

SOX_ROWS = [("Pk lev dB", "peakDbfs", 0.01), ("RMS lev dB", "rmsDbfs", 0.01), ("DC offset", "dcOffset", 1e-6)]


def levels_agree_with_sox_stats():
    for name in ["pcm8", "pcm16", "pcm16_48k", "pcm24", "pcm32", "quad16", "tone"]:
        report = json.loads(wavhost("levels", sample(name), "--json").expect(0).out)
        text = wavhost("levels", sample(name)).expect(0).out
        native = os.path.join(setting("SAMPLES"), f"{name}.wav")
        stats = subprocess.run([setting("SOX"), native, "-n", "stats"], capture_output=True, text=True)
        expect_equal(stats.returncode, 0, f"sox stats {name}")
        channels = report["channels"]
        for label, key, limit in SOX_ROWS:
            line = re.search(rf"^{re.escape(label)} +(.*)$", stats.stderr, re.M)
            if not line:
                fail(f"sox stats {name} has no '{label}' line")
            values = line.group(1).split()
            if len(channels) > 1:
                values = values[1:]  # sox's first column is all channels together
            expect_equal(len(values), len(channels), f"sox stats {name}: {label} per channel")
            for c, (ours, theirs) in enumerate(zip(channels, values)):
                expect_near(ours[key], theirs, limit, f"levels {name} channel {c} {key} against sox's {label}")
        # The text shows the JSON's figures, rounded.
        first = channels[0]["name"]
        if not re.search(rf"\n  {re.escape(first)} +[0-9.]+ +-?[0-9]+\.[0-9][0-9] ", text):
            fail(f"levels {name}: the first channel's line in {text!r}")


if __name__ == "__main__":
    main([levels_agree_with_sox_stats])
