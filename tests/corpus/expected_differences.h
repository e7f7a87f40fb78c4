// The differences from libsndfile that the module's own rules call for, each with the
// file it applies to and the reason. Any other disagreement is a fault.
#pragma once

#include <cstdint>
#include <vector>

#include "corpus/disagreements.h"

namespace corpus {

struct ExpectedDifference {
  const char* name;
  Aspect aspect;
  // Whether the rule covers this file, and the module did what the rule says.
  bool (*covers)(const Observation& observation);
  const char* reason;
};

const std::vector<ExpectedDifference>& expectedDifferences();

// The rule that accounts for `disagreement` in this file, or null.
const ExpectedDifference* explain(const Observation& observation, const Disagreement& disagreement);

// The module's frame count: `length` bytes over frames of channels × bits ÷ 8 bytes,
// a real number, truncated; 0 when that frame size is 0.
std::uint64_t framesFromBitsPerSample(std::uint64_t length, std::uint32_t channels,
                                      std::uint32_t bitsPerSample);

}  // namespace corpus
