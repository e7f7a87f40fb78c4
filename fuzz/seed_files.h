// The files the fuzzer starts from and the regression corpus's hand-made inputs, all
// written with the tests' chunk fixture: canonical and extensible files, odd chunks
// with and without pad bytes, chunks before RIFF, nested RIFF, repeated format and
// data chunks, and sizes near 2^32.
#pragma once

#include <string>
#include <vector>

#include "fuzz/road_choices.h"

namespace wavread_fuzz {

struct NamedInput {
  std::string name;                 // a file name that says what the input shows
  std::vector<std::uint8_t> bytes;  // choice bytes, then the file
};

// Every seed file under several ways of driving the road.
std::vector<NamedInput> seedInputs();

// Inputs that once showed a fault, or show a behaviour that was mended: the regression
// corpus starts from these.
std::vector<NamedInput> regressionInputs();

}  // namespace wavread_fuzz
