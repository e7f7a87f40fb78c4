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

void writeTraceText(const std::string& line) {
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stderr);  // one write: lines of two threads stay apart
  std::fflush(stderr);
#if defined(_WIN32)
  OutputDebugStringA(whole.c_str());
#endif
}

void closeReport() { openReport.free(); }

std::string jsonString(const char* text) { return text == nullptr ? std::string("null") : jsonString(std::string_view(text)); }

}  // namespace wavread_check
