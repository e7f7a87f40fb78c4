// Everything known about one corpus file: its bytes, how its writer laid it out,
// what libsndfile reads and what the module reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus/module_reading.h"
#include "corpus/reference_reading.h"
#include "support/writer_layout.h"

namespace corpus {

using wavread_test::WriterLayout;

struct Observation {
  std::string name;  // the file name, which starts with its writer
  std::vector<std::uint8_t> bytes;
  WriterLayout layout;
  ReferenceReading reference;
  ModuleReading module;
};

}  // namespace corpus
