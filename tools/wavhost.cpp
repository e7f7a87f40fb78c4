// wavhost: loads the module through the stand-in host and reads WAV files with it.
// Here: the tool's help and the choice of command.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/command.h"
#include "tools/report/exit_codes.h"
#include "tools/report/messages.h"
#include "tools/session/module_session.h"
#include "tools/cli/program_arguments.h"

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

// The tool's version and the module it loads: the file the system loaded, or why
// there is none.
int printVersion(const std::optional<std::string>& modulePath) {
  std::printf("wavhost %s\n", WAVREAD_VERSION);
  standin::StandinHost host;
  const std::string path = chooseModulePath(modulePath);
  std::string error;
  if (path.empty()) {
    std::fflush(stdout);
    reportFailure("wavhost", kModuleNotFound);
    return kExitNoModule;
  }
  if (!host.load(path, &error)) {
    std::fflush(stdout);
    reportFailure("wavhost", "cannot load the module: " + error);
    return kExitNoModule;
  }
  std::printf("module %s\n", host.module().loadedPath().c_str());
  return kExitSuccess;
}

void printToolHelp() {
  std::printf("Usage: wavhost [--module PATH] COMMAND [ARGUMENTS]\n");
  std::printf("       wavhost --version\n\n");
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
  bool versionAsked = false;
  bool optionsEnded = false;
  std::optional<std::string> nameAfterEnd;  // the command name, when it came after "--"
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> module;
    if (optionsEnded) {
      // Before the command name, "--" makes the next word the command; its
      // operands follow, and the command sees them after its own "--".
      if (!nameAfterEnd && rest.empty()) {
        nameAfterEnd = arg;
        rest.push_back("--");
      } else {
        rest.push_back(arg);
      }
    } else if (arg == "--") {
      optionsEnded = true;
      if (!rest.empty()) rest.push_back(arg);
    } else if (arg == "--module") {
      if (i + 1 == args.size()) return usageError("", "option --module needs a value");
      module = args[++i];
    } else if (arg.rfind("--module=", 0) == 0) {
      module = arg.substr(9);
    } else if (isHelp(arg)) {
      helpAsked = true;
    } else if (arg == "--version" && rest.empty()) {
      versionAsked = true;
    } else {
      rest.push_back(arg);
    }
    if (module) {
      if (modulePath) return usageError("", "option --module given twice");
      if (module->empty()) return usageError("", "option --module needs a file name");
      modulePath = module;
    }
  }
  if (nameAfterEnd) rest.insert(rest.begin(), *nameAfterEnd);
  if (versionAsked && rest.empty()) return printVersion(modulePath);
  if (versionAsked) return usageError("", "--version takes no command");
  if (rest.empty()) {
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
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && code == wavhost::kExitSuccess) {
    std::fprintf(stderr, "wavhost: cannot write the output\n");
    return wavhost::kExitFileFailed;
  }
  return code;
}
