// The command line as UTF-8 strings on every target, and output that shows them.
#pragma once

#include <string>
#include <vector>

namespace wavhost {

// The arguments after the program name. On Windows they come from the wide command
// line, so that any file name survives, and a console shows UTF-8 output as such.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace wavhost
