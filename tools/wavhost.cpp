// wavhost: loads the module through the stand-in host and reads WAV files with it.
// Here: the tool's help and the choice of command.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/command.h"
#include "tools/cli/tool_help.h"
#include "tools/commands/command_list.h"
#include "tools/report/exit_codes.h"
#include "tools/report/failure.h"
#include "tools/session/check_layer.h"
#include "tools/session/module_session.h"
#include "tools/cli/program_arguments.h"

namespace wavhost {
namespace {

// The tool's version and the module it loads: the file the system loaded, or why
// there is none.
int printVersion(const std::optional<std::string>& modulePath) {
  // Printed before the load, so the tool's own version appears even when there is no module to
  // name.
  std::printf("wavhost %s\n", WAVREAD_VERSION);
  standin::StandinHost host;
  const std::string path = chooseModulePath(modulePath);
  if (const Outcome loaded = loadModule(host, path); !loaded) {
    // stdout may be buffered, so the flush puts the version line out before the failure is
    // reported.
    std::fflush(stdout);
    return loaded.failure().report();
  }
  std::printf("module %s\n", host.module().loadedPath().c_str());
  return kExitSuccess;
}

void printCommands(const char* heading, const std::vector<const Command*>& commands) {
  std::printf("%s\n", heading);
  for (const Command* command : commands)
    std::printf("  %s\n      %s\n", synopsis(*command).c_str(), command->summary);
}

void printToolHelp() {
  std::printf("Usage: wavhost [--module PATH] [--check] COMMAND [ARGUMENTS]\n");
  std::printf("       wavhost --version\n\n");
  std::printf("%s\n\n", kToolSummary);
  printCommands("Commands for files:", fileCommands());
  std::printf("\n");
  printCommands("Commands about the module (WAVRead), which reads the files:", moduleCommands());
  std::printf("\n'wavhost COMMAND --help' tells more about a command.\n\n"
              "%s\n%s",
              kModuleHelp, kExitHelp);
}

void printCommandHelp(const Command& command) {
  std::printf("Usage: wavhost [--module PATH] %s\n\n%s\n%s", synopsis(command).c_str(), commandHelp(command).c_str(), kExitHelp);
}

int run(const std::vector<std::string>& args) {
  const Expected<CommandLine> line = parseCommandLine(args, allCommands());
  if (!line) return line.failure().report();
  switch (line->ask) {
    case CommandLine::Ask::Version:
      return printVersion(line->modulePath);
    case CommandLine::Ask::ToolHelp:
      printToolHelp();
      return kExitSuccess;
    case CommandLine::Ask::CommandHelp:
      printCommandHelp(*line->command);
      return kExitSuccess;
    case CommandLine::Ask::Run:
      // Only Run goes on to the code below; like CommandHelp it dereferences line->command, which
      // the parser must have set.
      break;
  }
  const std::string module = chooseModulePath(line->modulePath);
  // The command receives the path handed to the lambda in place of the module's own. The lambda
  // holds line by reference, so it must not be called after run returns.
  if (line->check)
    return runThroughCheckLayer(module, [&](const std::string& layer) { return line->command->run({line->arguments, layer}); });
  return line->command->run({line->arguments, module});
}

}  // namespace
}  // namespace wavhost

int main(int argc, char** argv) {
  int code = wavhost::kExitFileFailed;
  try {
    const std::vector<std::string> args = wavhost::programArguments(argc, argv);
    code = wavhost::run(args);
  } catch (const std::bad_alloc&) {
    // Said in words with the exit status of a failed file, never an abort (whose exit
    // status on Windows, 3, would read as "the module cannot be loaded").
    std::fprintf(stderr, "wavhost: not enough memory\n");
    return wavhost::kExitFileFailed;
  }
  // Buffered output may fail only at this flush, and ferror still shows a write that failed
  // earlier. Only a 0 is replaced: a run that ended with 3 keeps 3, so the first reason is not
  // hidden.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && code == wavhost::kExitSuccess) {
    std::fprintf(stderr, "wavhost: cannot write the output\n");
    return wavhost::kExitFileFailed;
  }
  return code;
}
