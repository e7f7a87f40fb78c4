// What a test asks of a watched host's calls beyond their plain work: a planned
// fault, calls recorded, reads answered another way, the call log kept. The fault
// plan and the call log of one host share one word, so that a host call in the common
// case (nothing of that) costs one relaxed load and takes no lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace standin {

class WatchWord {
 public:
  enum Bit : std::uint32_t {
    kFaultsPlanned = 1,
    kCallsRecorded = 2,
    kReadsAnswered = 4,  // reads answer other than plainly (ReadAnswer)
    kLogEnabled = 8,
  };

  // Nothing is asked: the call does its plain work.
  bool quiet() const { return bits_.load(std::memory_order_relaxed) == 0; }
  bool has(Bit bit) const { return (bits_.load(std::memory_order_relaxed) & bit) != 0; }
  void set(Bit bit, bool on) {
    if (on)
      bits_.fetch_or(bit, std::memory_order_relaxed);
    else
      bits_.fetch_and(~static_cast<std::uint32_t>(bit), std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint32_t> bits_{0};
};

}  // namespace standin
