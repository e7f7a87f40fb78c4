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

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // Text from the host (a name, a path) need not be UTF-8: a byte that starts no
      // well-formed sequence is written as U+FFFD, so every line stays valid JSON.
      const std::size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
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
    ++i;
  }
  return out + "\"";
}

std::string jsonString(const char* text) { return text == nullptr ? std::string("null") : jsonString(std::string_view(text)); }

}  // namespace wavread_check
