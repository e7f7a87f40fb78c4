// Keeps every benchmark run while the console shows it, so that the table can set
// the measurements side by side once all of them have finished.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// One benchmark (a name and its argument), as the median over its repetitions.
struct Measurement {
  double seconds = 0;  // wall-clock seconds per pass
  std::map<std::string, double> counters;
  std::string error;  // set when a run was stopped with an error
  int repetitions = 0;

  bool failed() const { return !error.empty(); }
  double counter(const std::string& key) const {
    const auto found = counters.find(key);
    return found == counters.end() ? 0.0 : found->second;
  }
};

class ResultCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // The benchmark registered as `name` with argument `arg`; nullopt when it did not run.
  std::optional<Measurement> find(const std::string& name, std::int64_t arg) const;

 private:
  struct Samples {
    std::vector<double> seconds;
    std::map<std::string, std::vector<double>> counters;
    std::optional<Measurement> median;  // the median aggregate, when only aggregates are shown
    std::string error;
  };
  std::map<std::string, Samples> samples_;
};

}  // namespace bench
