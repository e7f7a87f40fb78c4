// CommandLineToArgvW on Windows; argv as it is elsewhere.
#include "tools/cli/program_arguments.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>

#include "common/wide_names.h"
#endif

namespace wavhost {

// Returns the words after the program name; on Windows argv is ignored and the process's wide
// command line is split anew, giving an empty list if that fails.
std::vector<std::string> programArguments(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(common::utf8Name(wide[i], wcslen(wide[i])));
  // The pointer array and its strings are one block, released by one call.
  if (wide != nullptr) LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace wavhost
