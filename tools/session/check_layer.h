// wavhost --check: a command run through the checking layer WAVReadCheck, which
// stands in for the module and reports every mistake of the host's (here the stand-in
// host's) side of the contract.
#pragma once

#include <functional>
#include <string>

namespace wavhost {

// Runs `command` with the layer beside `modulePath` in place of the module: the layer
// loads the module (WAVREAD_CHECK_MODULE) and writes its report to a temporary file
// of the tool's own (WAVREAD_CHECK_LOG). After the command, what the report holds is
// said on stderr in words, ending with the count of mistakes ("no host mistakes
// found" when there are none). The status is the command's, or kExitViolations when the
// layer found a mistake; kExitNoModule when there is no layer beside the module.
int runThroughCheckLayer(const std::string& modulePath, const std::function<int(const std::string&)>& command);

}  // namespace wavhost
