// wavhost: loads the module through the stand-in host and reads WAV files with it.
// Here: the tool's help and the choice of command.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/exit_codes.h"
#include "tools/messages.h"
#include "tools/module_session.h"

namespace wavhost {
namespace {

const std::vector<const Command*>& allCommands() {
  static const std::vector<const Command*> commands = {&catalogueCommand(), &registryCommand(),
                                                       &infoCommand(), &chunksCommand(), &extractCommand(), &plotCommand()};
  return commands;
}

const Command* findCommand(const std::string& name) {
  for (const Command* command : allCommands())
    if (name == command->name) return command;
  return nullptr;
}

const char kCommonHelp[] =
    "The module is WAVRead beside the wavhost executable (in an installed tree on Linux,\n"
    "../lib/wavread/WAVRead.so), or the file that --module PATH or the environment\n"
    "variable WAVREAD_MODULE names (--module wins).\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  a file failed (it is named on stderr with the reason and the status in hex)\n"
    "  2  usage error\n"
    "  3  the module cannot be loaded\n";

void printToolHelp() {
  std::printf("Usage: wavhost [--module PATH] COMMAND [ARGUMENTS]\n\n");
  std::printf("Reads WAV files through the WAVRead module in a stand-in host.\n\nCommands:\n");
  for (const Command* command : allCommands())
    std::printf("  %s\n      %s\n", command->synopsis, command->summary);
  std::printf("\n'wavhost COMMAND --help' tells more about a command.\n\n%s", kCommonHelp);
}

void printCommandHelp(const Command& command) {
  std::printf("Usage: wavhost [--module PATH] %s\n\n%s\n%s", command.synopsis, command.help, kCommonHelp);
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int run(const std::vector<std::string>& args) {
  // --module and --help are understood before and after the command name; the
  // command parses the rest.
  std::optional<std::string> modulePath;
  std::vector<std::string> rest;
  bool helpAsked = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded) {
      rest.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
      rest.push_back(arg);
    } else if (arg == "--module") {
      if (i + 1 == args.size()) return usageError("", "option --module needs a value");
      modulePath = args[++i];
    } else if (arg.rfind("--module=", 0) == 0) {
      modulePath = arg.substr(9);
    } else if (isHelp(arg)) {
      helpAsked = true;
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.empty() || rest.front() == "--") {
    if (helpAsked) {
      printToolHelp();
      return kExitSuccess;
    }
    return usageError("", "no command given");
  }
  const std::string name = rest.front();
  rest.erase(rest.begin());
  if (name == "help") {
    if (rest.empty()) {
      printToolHelp();
      return kExitSuccess;
    }
    const Command* command = findCommand(rest.front());
    if (command == nullptr) return usageError("", "unknown command " + rest.front());
    printCommandHelp(*command);
    return kExitSuccess;
  }
  const Command* command = findCommand(name);
  if (command == nullptr) return usageError("", "unknown command " + name);
  if (helpAsked) {
    printCommandHelp(*command);
    return kExitSuccess;
  }
  std::string error;
  std::optional<ParsedArguments> parsed = parseArguments(rest, command->options, &error);
  if (!parsed) return usageError(command->name, error);
  return command->run({*parsed, chooseModulePath(modulePath)});
}

}  // namespace
}  // namespace wavhost

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = wavhost::run(args);
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && code == wavhost::kExitSuccess) {
    std::fprintf(stderr, "wavhost: cannot write the output\n");
    return wavhost::kExitFileFailed;
  }
  return code;
}
