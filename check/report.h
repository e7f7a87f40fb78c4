// The report: one line per event, to the file that WAVREAD_CHECK_LOG names, else to
// standard error (and, on Windows, to the debugger's output as well). Lines are
// written whole and flushed at once, so that a host that crashes right after a
// report still leaves it behind.
#pragma once

#include <string>
#include <string_view>

#include "common/json_string.h"

namespace wavread_check {

// Writes one line (without its line end).
void writeReportLine(const std::string& line);

// Writes one line of the readable trace: to standard error (and, on Windows, the
// debugger's output), never into the log, so that the log holds JSON lines alone.
void writeTraceText(const std::string& line);

// Closes the log, when the layer is unloaded; a later line opens it again.
void closeReport();

// `text` as a JSON string, quotes included: valid UTF-8 whatever it holds (the
// house's one encoder, common/json_string.h). A null pointer is JSON's null.
using common::jsonString;
std::string jsonString(const char* text);

}  // namespace wavread_check
