"""wavhost catalogue and registry, for a person and as JSON: the class, its six
interfaces and the entries Register files, with their ids."""
import re

from wavhost_run import expect_equal, expect_match, fail, json_lines, main, one_json, wavhost

CLASS_ID = "{677F0AE0-9621-11CF-B738-00AA00427621}"
CLASS_ENTRY = "{00000001-0000-0000-C000-000000000046}"
INTERFACES = [
    ("IRegistrar", "{AC3E7803-0002-8FE5-0000-080007160DC3}"),
    ("IFormatDescriptor", "{0FA45856-33C1-11CF-B96E-080007160DC3}"),
    ("IWavReader", "{573C95EA-8C6B-11CF-8B95-080007160DC3}"),
    ("ISoundDataStream", "{0D28C354-1AD0-11D0-A429-000502E85810}"),
    ("IWavWriter", "{B8B0D2C4-7356-11CF-895C-080007160DC3}"),
    ("ISoundReceptor", "{0D28C804-1AD0-11D0-A429-000502E85810}"),
]
SOUND_KIND = "{0D28C804-1AD0-11D0-A429-000502E85810}"
STREAM_KIND = "{0D28AD06-1AD0-11D0-A429-000502E85810}"


def catalogue():
    """The interfaces in catalogue order, each named beside its id."""
    text = wavhost("catalogue").expect(0, "catalogue").out
    expect_match(text, rf"^WavReaderClass {re.escape(CLASS_ID)} version 1\n", "catalogue class")
    expect_match(text, rf"\n  class entry +{re.escape(CLASS_ENTRY)} version 1\n", "catalogue class entry")
    order = "".join(rf"\n    {name} +{re.escape(id)} version 1" for name, id in INTERFACES)
    expect_match(text, f"{order}\n$", "catalogue interfaces in order")

    report = one_json(wavhost("catalogue", "--json").expect(0, "catalogue --json").out, "catalogue --json")
    expect_equal(report["classId"], CLASS_ID, "catalogue --json classId")
    if report["instanceSize"] not in (408, 432):
        fail(f"catalogue --json instanceSize: {report['instanceSize']}")
    expect_equal(report["classEntry"]["id"], CLASS_ENTRY, "catalogue --json classEntry")
    expect_equal([(i["name"], i["id"], i["version"]) for i in report["interfaces"]],
                 [(name, id, 1) for name, id in INTERFACES], "catalogue --json interfaces")


# Each entry: interface, number of keys, and one of its keys: name, type, value (a
# block's GUIDs as a list).
ENTRIES = [
    ("IFormatDescriptor", 6, "Format", "text", "kQelCfFormat_WAV"),
    ("IWavReader", 1, "UnderstoodReceptors", "block", [SOUND_KIND, STREAM_KIND]),
    ("IWavWriter", 2, "HasUI", "flag", 1),
]


def registry():
    """Three entries with their keys, text as text, blocks as GUIDs."""
    text = wavhost("registry").expect(0, "registry").out
    expect_match(text, rf"WavReaderClass {re.escape(CLASS_ID)} / IFormatDescriptor \{{0FA45856-33C1-11CF-B96E-080007160DC3\}}\n",
                 "registry format entry")
    expect_match(text, "\n  FileExts +text +\"\\*\\.wav\"\n", "registry FileExts")
    expect_match(text, rf"\n  UnderstoodReceptors +block +{re.escape(SOUND_KIND)} \(sound receptor\) {re.escape(STREAM_KIND)} \(stream receptor\)\n",
                 "registry UnderstoodReceptors")
    expect_match(text, "\n  HasUI +flag +1\n", "registry HasUI")

    entries = json_lines(wavhost("registry", "--json").expect(0, "registry --json").out, "registry --json")
    expect_equal(len(entries), 3, "registry --json entries")
    for entry, (interface, keys, key, type, value) in zip(entries, ENTRIES):
        expect_equal(entry["classId"], CLASS_ID, f"registry --json {interface} classId")
        expect_equal(entry["interface"], interface, "registry --json entry")
        expect_equal(len(entry["values"]), keys, f"registry --json {interface} keys")
        found = [v for v in entry["values"] if v["key"] == key]
        if not found:
            fail(f"registry --json: no {key} in {entry}")
        expect_equal(found[0]["type"], type, f"registry --json {key} type")
        expect_equal(found[0]["value"], value, f"registry --json {key} value")


if __name__ == "__main__":
    main([catalogue, registry])
