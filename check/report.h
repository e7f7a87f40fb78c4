// The report: one line per event, to the file that WAVREAD_CHECK_LOG names, else to
// standard error (and, on Windows, to the debugger's output as well). Lines are
// written whole and flushed at once, so that a host that crashes right after a
// report still leaves it behind.
#pragma once

#include <string>
#include <string_view>

namespace wavread_check {

// Writes one line (without its line end).
void writeReportLine(const std::string& line);

// Writes one line of the readable trace: to standard error (and, on Windows, the
// debugger's output), never into the log, so that the log holds JSON lines alone.
void writeTraceText(const std::string& line);

// Closes the log, when the layer is unloaded; a later line opens it again.
void closeReport();

// `text` as a JSON string, quotes included: control bytes escaped, and a byte that
// is not part of well-formed UTF-8 written as U+FFFD. A null pointer is JSON's null.
std::string jsonString(std::string_view text);
std::string jsonString(const char* text);

}  // namespace wavread_check
