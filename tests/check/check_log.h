// The checking layer's report as a test reads it: the file that WAVREAD_CHECK_LOG
// names (set by the test's ctest entry, or by the case itself), one JSON object per line.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace wavread_test {

inline std::string checkLogPath() {
  const char* path = std::getenv("WAVREAD_CHECK_LOG");
  return path == nullptr ? std::string() : std::string(path);
}

inline void removeCheckLog() { std::remove(checkLogPath().c_str()); }

inline void setVariable(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void unsetVariable(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// A variable of the environment set for one case and put back as it was when the
// case ends, so that the cases after it in the same process (the program run whole)
// see the environment they would see alone.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = std::string(old);
    setVariable(name, value);
  }
  ~ScopedVariable() {
    if (previous_)
      setVariable(name_, *previous_);
    else
      unsetVariable(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

#if defined(WAVREAD_CHECK_LOGS)
// The running case's own log, empty: WAVREAD_CHECK_LOGS/<suite>.<case>.log.
inline void useCaseLog() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  setVariable("WAVREAD_CHECK_LOG",
              std::string(WAVREAD_CHECK_LOGS) + "/" + info->test_suite_name() + "." + info->name() + ".log");
  removeCheckLog();
}
#endif

inline std::vector<std::string> checkLogLines() {
  std::vector<std::string> lines;
  std::ifstream in(checkLogPath());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The violation lines, or those of one rule.
inline std::vector<std::string> violations(const std::string& rule = {}) {
  std::vector<std::string> found;
  const std::string event = "\"event\":\"violation\"";
  const std::string named = "\"rule\":\"" + rule + "\"";
  for (const std::string& line : checkLogLines())
    if (line.find(event) != std::string::npos && (rule.empty() || line.find(named) != std::string::npos))
      found.push_back(line);
  return found;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// WAVReadCheck beside the test executable.
inline std::string layerBesideExecutable(const std::string& modulePath) {
  const std::size_t slash = modulePath.find_last_of("/\\");
#if defined(_WIN32)
  return modulePath.substr(0, slash + 1) + "WAVReadCheck.dll";
#else
  return modulePath.substr(0, slash + 1) + "WAVReadCheck.so";
#endif
}

}  // namespace wavread_test
