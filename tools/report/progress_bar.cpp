// Drawing the progress bar; it is redrawn only when the percentage changes.
#include "tools/report/progress_bar.h"

#include <cstdio>
#include <utility>

#include "tools/report/printable_text.h"
#include "tools/report/terminal.h"

namespace wavhost {

// Keeps one line on stderr up to date as bytes are counted. Whether to show it is decided once,
// here; a hidden bar still counts but prints nothing. A shown bar has a total above the threshold,
// so draw() can divide by total_.
ProgressBar::ProgressBar(std::string label, std::uint64_t total, bool enabled)
    : label_(printableText(label)),
      total_(total),
      shown_(enabled && total > kProgressThreshold && isTerminal(stderr)) {
  draw();
}

ProgressBar::~ProgressBar() {
  if (shown_) std::fputc('\n', stderr);
}

void ProgressBar::advance(std::uint64_t bytes) {
  done_ += bytes;
  draw();
}

void ProgressBar::draw() {
  if (!shown_) return;
  // Capped, so bytes beyond the total neither pass 100% nor make total_ - done wrap around.
  const std::uint64_t done = done_ < total_ ? done_ : total_;
  const int percent = static_cast<int>(done * 100 / total_);
  // lastPercent_ starts at -1, which lets the constructor's call draw 0%.
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 40;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
  bar[kWidth] = '\0';
  // The rate so far, and the time left at that rate once there is one to tell.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char pace[64] = "";
  if (seconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    // Adding 0.5 rounds to the nearest second.
    const unsigned left = static_cast<unsigned>(static_cast<double>(total_ - done) / rate + 0.5);
    std::snprintf(pace, sizeof(pace), " %.1f MiB/s, %u:%02u left", rate / (1 << 20), left / 60, left % 60);
  }
  // The carriage return overwrites the previous line, and the trailing spaces cover leftovers when
  // the new one is slightly shorter.
  std::fprintf(stderr, "\r%s [%s] %3d%% %.1f/%.1f MiB%s   ", label_.c_str(), bar, percent,
               static_cast<double>(done) / (1 << 20), static_cast<double>(total_) / (1 << 20), pace);
  std::fflush(stderr);
}

}  // namespace wavhost
