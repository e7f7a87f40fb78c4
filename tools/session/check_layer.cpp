// The checking layer around a command, and its report in words.
#include "tools/session/check_layer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"
#include "tools/report/exit_codes.h"
#include "tools/report/failure.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "standin/wide_names.h"
#else
#include <unistd.h>
#endif

namespace wavhost {
namespace {

#if defined(_WIN32)
constexpr const char* kLayerFile = "WAVReadCheck.dll";
#else
constexpr const char* kLayerFile = "WAVReadCheck.so";
#endif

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
  DeleteFileW(standin::wideName(path).c_str());
#else
  ::unlink(path.c_str());
#endif
}

// A new empty file of the tool's own (private, by an unguessable name) for the report.
Expected<std::string> createReportFile() {
  const Expected<PrivateFile> made = createPrivateFile(temporaryFolder(), "wavhost-check-");
  if (!made) return made.failure();
#if defined(_WIN32)
  _close(made->descriptor);
#else
  ::close(made->descriptor);
#endif
  return made->name;
}

// The text of "key":"..." in one JSON line, unescaped; empty when absent.
std::string field(const std::string& line, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  std::size_t at = line.find(start);
  if (at == std::string::npos) return {};
  std::string text;
  for (at += start.size(); at < line.size() && line[at] != '"'; ++at) {
    if (line[at] != '\\' || at + 1 == line.size()) {
      text += line[at];
      continue;
    }
    const char escaped = line[++at];
    if (escaped == 'u' && at + 4 < line.size()) {
      const unsigned code = static_cast<unsigned>(std::strtoul(line.substr(at + 1, 4).c_str(), nullptr, 16));
      at += 4;
      text += code < 0x20 || code == 0x7F ? '?' : static_cast<char>(code);  // the layer escapes only controls
    } else {
      text += escaped;
    }
  }
  return text;
}

// Says the report on stderr; the number of violations in it.
unsigned sayReport(const std::string& path) {
  unsigned violations = 0;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string message = field(line, "message");
    if (line.find("\"event\":\"violation\"") != std::string::npos) {
      ++violations;
      std::fprintf(stderr, "wavhost: check: %s: %s (see %s)\n", field(line, "rule").c_str(), message.c_str(),
                   field(line, "guide").c_str());
    } else if (line.find("\"event\":\"call\"") != std::string::npos) {
      std::fprintf(stderr, "wavhost: trace: %s\n", message.c_str());
    } else if (!message.empty()) {
      std::fprintf(stderr, "wavhost: check: %s\n", message.c_str());
    } else if (!line.empty()) {
      std::fprintf(stderr, "wavhost: trace: %s\n", line.c_str());  // a trace line for people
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
  setVariable("WAVREAD_CHECK_MODULE", modulePath);
  setVariable("WAVREAD_CHECK_LOG", *report);
  const int status = command(layer);  // the layer is unloaded with the command's host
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
  return kExitViolations;
}

}  // namespace wavhost
