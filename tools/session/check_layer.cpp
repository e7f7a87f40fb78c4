// The checking layer around a command, and its report in words.
#include "tools/session/check_layer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"
#include "tools/report/exit_codes.h"
#include "tools/report/failure.h"
#include "tools/session/report_field.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "common/wide_names.h"
#else
#include <unistd.h>
#endif

namespace wavhost {
namespace {

#if defined(_WIN32)
// Runs a command against the checking layer's library in place of the module and turns the layer's
// report into lines on stderr. runThroughCheckLayer looks for the layer in the module's folder,
// makes an empty report file, hands the module path and the report path over in environment
// variables, and runs the command. The report is read, counted and removed after the command has
// returned, and the count decides between the command's own status and kExitViolations.
constexpr const char* kLayerFile = "WAVReadCheck.dll";
#else
constexpr const char* kLayerFile = "WAVReadCheck.so";
#endif

// Keeps the trailing separator so that a file name can be appended directly: "out/mod.so" gives
// "out/", and a bare "mod.so" gives an empty string.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void setVariable(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

void removeFile(const std::string& path) {
#if defined(_WIN32)
  DeleteFileW(common::wideName(path).c_str());
#else
  ::unlink(path.c_str());
#endif
}

// A new empty file of the tool's own (private, by an unguessable name) for the report.
Expected<std::string> createReportFile() {
  const Expected<PrivateFile> made = createPrivateFile(temporaryFolder(), "wavhost-check-");
  if (!made) return made.failure();
#if defined(_WIN32)
  // Just the name is passed on, so the descriptor is given up here; the layer gets the file by its
  // path.
  _close(made->descriptor);
#else
  ::close(made->descriptor);
#endif
  return made->name;
}

// Says the report on stderr; the number of violations in it.
unsigned sayReport(const std::string& path) {
  unsigned violations = 0;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string message = reportField(line, "message");
    // The kind of a line is found by a plain search for this exact text, with no space after the
    // colon, so the layer has to write its events in that form. Lines of other kinds do not add to
    // the count.
    if (line.find("\"event\":\"violation\"") != std::string::npos) {
      ++violations;
      std::fprintf(stderr, "wavhost: check: %s: %s (see %s)\n", reportField(line, "rule").c_str(), message.c_str(),
                   reportField(line, "guide").c_str());
    } else if (line.find("\"event\":\"call\"") != std::string::npos) {
      std::fprintf(stderr, "wavhost: trace: %s\n", message.c_str());
    } else if (!message.empty()) {
      std::fprintf(stderr, "wavhost: check: %s\n", message.c_str());
    }
  }
  return violations;
}

}  // namespace

int runThroughCheckLayer(const std::string& modulePath, const std::function<int(const std::string&)>& command) {
  const std::string layer = folderOf(modulePath) + kLayerFile;
  if (!fileFacts(layer)) {
    Failure missing = failure("wavhost", "--check: no checking layer beside the module: " + layer + " is missing");
    missing.exitCode = kExitNoModule;
    return missing.report();
  }
  const Expected<std::string> report = createReportFile();
  if (!report) {
    const Failure& cause = report.failure();
    const std::string why = cause.subject + ": " + cause.words;
    return failure("wavhost", "--check: cannot make a file for the layer's report: " + why).report();
  }
  // Both variables have to be set before the command runs, because the layer is loaded during it.
  setVariable("WAVREAD_CHECK_MODULE", modulePath);
  setVariable("WAVREAD_CHECK_LOG", *report);
  const int status = command(layer);  // the layer is unloaded with the command's host
  // Pushes out the command's buffered output first, so that the report's words follow it when both
  // streams go to one terminal.
  std::fflush(stdout);
  const unsigned violations = sayReport(*report);
  removeFile(*report);
  forgetOnInterrupt(*report);
  if (violations == 0) {
    // Said also when nothing was found, so that a person sees the layer ran.
    std::fprintf(stderr, "wavhost: check: no host mistakes found\n");
    return status;
  }
  std::fprintf(stderr, "wavhost: check: %u host %s found\n", violations, violations == 1 ? "mistake" : "mistakes");
  // A violation replaces the command's status even when the command itself failed.
  return kExitViolations;
}

}  // namespace wavhost
