// A progress bar on stderr for long transfers, shown only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace wavhost {

// Transfers smaller than this finish too quickly to need a bar.
inline constexpr std::uint64_t kProgressThreshold = 8ull << 20;

class ProgressBar {
 public:
  // Shows nothing unless `enabled`, stderr is a terminal and `total` exceeds
  // kProgressThreshold.
  ProgressBar(std::string label, std::uint64_t total, bool enabled = true);
  ~ProgressBar();  // ends the bar's line
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void advance(std::uint64_t bytes);

 private:
  void draw();

  std::string label_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool shown_ = false;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace wavhost
