"""The installed kit as a host developer meets it: installs the build into a fresh
prefix, checks the layout, writes a tone with the installed wavtone, builds the consumer
project out of tree with find_package(WAVRead), reads the tone through the installed
module with it, and reads it once more with the installed wavhost, which must find the
module on its own. Expects BUILD_DIR, CONSUMER_DIR, GENERATOR, BUILD_TYPE, TOOLCHAIN
(may be empty), WINDOWS (1 or 0), WAVHOST (the installed one, in WORK/prefix) and
the harness's EMULATOR, PATH_PREFIX and WORK."""
import hashlib
import os
import re
import shutil
import subprocess
from pathlib import Path

from wavhost_run import expect_equal, expect_match, fail, main, run_program, setting, tool_path

WORK = Path(setting("WORK"))
PREFIX = WORK / "prefix"
WINDOWS = setting("WINDOWS") == "1"
EXE = ".exe" if WINDOWS else ""
MODULE_FILE = "bin/WAVRead.dll" if WINDOWS else "lib/wavread/WAVRead.so"
LAYER_FILE = "bin/WAVReadCheck.dll" if WINDOWS else "lib/wavread/WAVReadCheck.so"
CMAKE = setting("CMAKE")


def run_step(what, *command):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{what} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")


def install():
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    run_step("cmake --install", CMAKE, "--install", setting("BUILD_DIR"), "--prefix", PREFIX)


def the_layout():
    for file in ["include/wavread/host/exports.h", "include/wavread/host/module_interfaces.h",
                 "include/wavread/host/sound_description.h", "include/wavread/standin/standin_host.h",
                 "lib/cmake/WAVRead/WAVReadConfig.cmake", "lib/cmake/WAVRead/WAVReadConfigVersion.cmake",
                 MODULE_FILE, LAYER_FILE, "share/doc/wavread-dev/host-guide.md",
                 "share/doc/wavread-dev/compatibility.md", "share/doc/wavread-dev/performance.md",
                 "share/doc/wavread-dev/wavhost.md", f"bin/wavhost{EXE}", f"bin/wavtone{EXE}",
                 "share/doc/wavread/README.md"]:
        if not (PREFIX / file).exists():
            fail(f"the installed tree has no {file}")
    if WINDOWS:
        # Every installed file is listed in SHA256SUMS with its checksum.
        sums = (PREFIX / "SHA256SUMS").read_text().splitlines()
        installed = [p for p in PREFIX.rglob("*") if p.is_file() and p.name != "SHA256SUMS"]
        expect_equal(len(sums), len(installed), "lines in SHA256SUMS against installed files")
        for line in sums:
            m = re.fullmatch(r"([0-9a-f]+)  (.+)", line)
            if not m:
                fail(f"SHA256SUMS line '{line}' is not in the form of sha256sum")
            actual = hashlib.sha256((PREFIX / m.group(2)).read_bytes()).hexdigest()
            expect_equal(m.group(1), actual, f"SHA256SUMS for {m.group(2)}")
    # The checking layer is found without guessing: pkg-config names it beside the module.
    pkg_config = shutil.which("pkg-config")
    if pkg_config and not WINDOWS:
        done = subprocess.run([pkg_config, "--variable=checkmodule", "wavread"], capture_output=True, text=True,
                              env=dict(os.environ, PKG_CONFIG_PATH=str(PREFIX / "lib/pkgconfig")))
        expect_equal(done.returncode, 0, f"pkg-config --variable=checkmodule wavread: {done.stderr}")
        expect_equal(os.path.realpath(done.stdout.strip()), os.path.realpath(PREFIX / LAYER_FILE), "pkg-config's checkmodule")


def a_consumer_reads_a_tone():
    tone = WORK / "tone.wav"
    run_program(PREFIX / f"bin/wavtone{EXE}", tool_path(tone)).expect(0, "installed wavtone")
    configure = [CMAKE, "-S", setting("CONSUMER_DIR"), "-B", WORK / "build", "-G", setting("GENERATOR"),
                 f"-DCMAKE_BUILD_TYPE={setting('BUILD_TYPE')}", f"-DCMAKE_PREFIX_PATH={PREFIX}"]
    if setting("TOOLCHAIN", ""):
        configure.append(f"-DCMAKE_TOOLCHAIN_FILE={setting('TOOLCHAIN')}")
    run_step("configuring the consumer", *configure)
    run_step("building the consumer", CMAKE, "--build", WORK / "build")
    delivered = WORK / "delivered.pcm"
    run = run_program(WORK / f"build/wavread_consumer{EXE}", tool_path(tone), tool_path(delivered)).expect(0, "the consumer")
    expect_equal(run.out, "rate 44100 channels 1 bits 16 data 88200 delivered 88200 unload 00000000\n",
                 "the consumer's report")
    # What arrived is the file's sample data, byte for byte (wavtone writes a 44-byte header).
    if delivered.read_bytes() != tone.read_bytes()[44:]:
        fail("the consumer received other bytes than the file's sample data")
    run = run_program(PREFIX / f"bin/wavhost{EXE}", "info", tool_path(tone)).expect(0, "installed wavhost info")
    expect_match(run.out, "data +88200 bytes at offset 44", "installed wavhost info")


if __name__ == "__main__":
    install()
    main([the_layout, a_consumer_reads_a_tone])
