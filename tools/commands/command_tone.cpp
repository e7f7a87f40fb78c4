// wavtone's command line: its options, synopsis and help, in the form of wavhost's
// commands, so that one parser and one help maker serve both programs.
#include "tools/commands/command_list.h"

namespace wavhost {

const Command& toneCommand() {
  static const Command command{
      "wavtone",
      "OUT",
      "write a sine tone as a PCM WAV file",
      "Writes a sine tone at half of full scale as a PCM WAV file (format tag 1, a 44-byte\n"
      "header): every channel carries the same tone.\n",
      {{"--seconds", nullptr, "S", "length in whole seconds (default 1)"},
       {"--rate", nullptr, "R", "samples per second (default 44100)"},
       {"--channels", nullptr, "C", "channels, 1 to 16 (default 1)"},
       {"--bits", nullptr, "B", "bits per sample: 8, 16, 24 or 32 (default 16)"},
       {"--frequency", nullptr, "F", "tone in Hz (default 440)"}},
      "Exit status: 0 success, 1 the file could not be written, 2 usage error.\n",
      nullptr,
  };
  return command;
}

}  // namespace wavhost
