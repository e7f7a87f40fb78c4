// Runs every benchmark with Google Benchmark, then prints the table that sets the
// module beside the limit and the peer. Unless the command line says otherwise, each
// benchmark runs five repetitions in random order, so that a slow moment of the
// machine falls on all of them alike.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench/result_collector.h"
#include "bench/results_table.h"

namespace {

bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> defaults;
  if (!hasFlag(argc, argv, "--benchmark_repetitions"))
    defaults.emplace_back("--benchmark_repetitions=5");
  if (!hasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
    defaults.emplace_back("--benchmark_enable_random_interleaving=true");
  std::vector<char*> args(argv, argv + argc);
  for (std::string& flag : defaults) args.insert(args.begin() + 1, flag.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  bench::ResultCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  return bench::printResultsTable(collector, std::cout) ? 0 : 1;
}
