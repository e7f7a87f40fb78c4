// The texts about wavhost as a whole that its --help and its manual page both show:
// what it is for, its own options, where the module comes from and the exit statuses.
#pragma once

namespace wavhost {

inline constexpr char kToolSummary[] = "Tells what WAV files hold, writes out their sound, measures it and draws it.";

inline constexpr char kModuleHelp[] =
    "The module is WAVRead beside the wavhost executable (in an installed tree on Linux,\n"
    "in the wavread folder of the library folder, such as /usr/lib/x86_64-linux-gnu/\n"
    "wavread/WAVRead.so), or the file that --module PATH or the environment\n"
    "variable WAVREAD_MODULE names (--module wins). --check runs the command through\n"
    "the checking layer WAVReadCheck beside the module and says on stderr what it found.\n";

// Each line after the heading: two spaces, the status, two spaces, its meaning.
inline constexpr char kExitHelp[] =
    "Exit status:\n"
    "  0  success\n"
    "  1  a file failed (it is named on stderr with the reason and the status in hex)\n"
    "  2  usage error\n"
    "  3  the module cannot be loaded\n"
    "  4  --check: the checking layer found host mistakes\n";

// The environment variables wavhost and the checking layer it runs with --check read:
// the manual page's ENVIRONMENT and docs/wavhost.md's list are made from and checked
// against this table.
struct EnvironmentVariable {
  const char* name;
  const char* words;
};

inline constexpr EnvironmentVariable kEnvironment[] = {
    {"WAVREAD_MODULE", "The module to load when --module is not given."},
    {"TMPDIR", "The folder of the temporary copy of standard input (-) and of --check's report (/tmp when unset)."},
    {"WAVREAD_CHECK_MODULE",
     "With --check: the module the checking layer loads; wavhost sets it to the module it would have loaded."},
    {"WAVREAD_CHECK_LOG",
     "With --check: the file the checking layer appends its report to; wavhost sets it to a new file of its own, "
     "readable by its owner only, and removes it afterwards."},
    {"WAVREAD_CHECK_TRACE",
     "With --check: json has wavhost show the trace of every call after the command (wavhost: trace: lines); "
     "text has the layer write its readable lines to standard error as the calls happen."},
};

}  // namespace wavhost
