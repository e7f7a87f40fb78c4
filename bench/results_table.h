// The table printed after the runs: throughput and ratios side by side, the scan, the
// cost per piece, the allocations, the machine, and whether each target holds.
#pragma once

#include <ostream>

#include "bench/result_collector.h"

namespace bench {

// Prints the table; returns false when a benchmark of the module failed.
bool printResultsTable(const ResultCollector& results, std::ostream& out);

}  // namespace bench
