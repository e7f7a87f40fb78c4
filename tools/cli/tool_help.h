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

}  // namespace wavhost
