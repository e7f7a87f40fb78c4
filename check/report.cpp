// The report writer. The log file is opened on the first line, for appending, so a
// clean run leaves no file behind and several processes of one run share one log.
#include "check/report.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "check/shared_state.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace wavread_check {
namespace {

struct ReportFile {
  std::mutex mutex;
  bool opened = false;
  std::FILE* file = nullptr;  // null: standard error

  ~ReportFile() {
    if (file != nullptr) std::fclose(file);
  }
};

SharedState<ReportFile> openReport;  // outlives every static destructor; freed at unload

ReportFile& reportFile() { return openReport.get(); }

}  // namespace

void writeReportLine(const std::string& line) {
  ReportFile& report = reportFile();
  const std::lock_guard<std::mutex> lock(report.mutex);
  if (!report.opened) {
    report.opened = true;
    const char* path = std::getenv("WAVREAD_CHECK_LOG");
    if (path != nullptr && *path != '\0') {
      report.file = std::fopen(path, "a");
      if (report.file == nullptr)
        std::fprintf(stderr, "WAVReadCheck: cannot open the log %s; reporting here\n", path);
    }
  }
  std::FILE* out = report.file != nullptr ? report.file : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
#if defined(_WIN32)
  const std::string debuggerLine = line + "\n";
  OutputDebugStringA(debuggerLine.c_str());
#endif
}

void closeReport() {
  delete openReport;
  openReport = nullptr;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace wavread_check
