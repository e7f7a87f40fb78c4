// Collecting runs and taking medians.
#include "bench/result_collector.h"

#include <algorithm>

namespace bench {
namespace {

// Files each reported run under its name and argument while the console reporter still prints it,
// then answers lookups with medians. Lookups build the same key from the number, so the two
// spellings must agree.
std::string keyOf(const std::string& name, const std::string& arg) { return name + "/" + arg; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // The list must not be empty. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

void ResultCollector::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    Samples& samples = samples_[keyOf(run.run_name.function_name, run.run_name.args)];
    if (run.error_occurred) {
      samples.error = run.error_message;
      continue;
    }
    if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
      // The accumulated time covers all iterations of the run, so dividing gives seconds per pass.
      samples.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      for (const auto& [key, counter] : run.counters)
        samples.counters[key].push_back(counter.value);
    } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
      Measurement measured;
      // The adjusted time is per iteration in the run's own unit; 12 ms divided by 1000 becomes
      // 0.012 s.
      measured.seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [key, counter] : run.counters) measured.counters[key] = counter.value;
      measured.repetitions = static_cast<int>(run.repetitions);
      samples.median = measured;
    }
  }
}

std::optional<Measurement> ResultCollector::find(const std::string& name, std::int64_t arg) const {
  const auto found = samples_.find(keyOf(name, std::to_string(arg)));
  if (found == samples_.end()) return std::nullopt;
  const Samples& samples = found->second;
  Measurement measured;
  // Single repetitions take precedence; the library's median serves only when none were reported.
  if (!samples.seconds.empty()) {
    measured.seconds = median(samples.seconds);
    for (const auto& [key, values] : samples.counters) measured.counters[key] = median(values);
    measured.repetitions = static_cast<int>(samples.seconds.size());
  } else if (samples.median) {
    measured = *samples.median;
  }
  measured.error = samples.error;
  if (measured.repetitions == 0 && measured.error.empty()) return std::nullopt;
  return measured;
}

}  // namespace bench
