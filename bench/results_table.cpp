// Printing the results table and the verdict on each target.
#include "bench/results_table.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/machine_description.h"
#include "bench/measurements.h"

namespace bench {
namespace {

// The buffer bounds the result to 63 characters, since snprintf cuts off longer text. The pattern
// must hold exactly one conversion, and it must take a double.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Picks the largest unit that divides the size evenly, so nothing is rounded: 65536 gives "64
// KiB", 1572864 gives "1536 KiB" and 1536 stays "1536 B".
std::string sizeName(std::int64_t bytes) {
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " B";
}

// 100000 as "100,000".
std::string countName(std::int64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: in 1000 that is at i
    // = 1. The test on i keeps 100000 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Guards every division by seconds below: a missing, failed or zero-time measurement counts as
// none.
bool measured(const std::optional<Measurement>& m) { return m && !m->failed() && m->seconds > 0; }

// Throughput in GB/s (10^9 bytes per second); negative when there is no measurement.
double gigabytesPerSecond(const std::optional<Measurement>& m) {
  return measured(m) ? m->counter(kBytesPerPass) / m->seconds / 1e9 : -1;
}

// Uses the same -1 for "no measurement" as the throughput, which cell() and ratio() turn into a
// dash.
double microseconds(const std::optional<Measurement>& m) {
  return measured(m) ? m->seconds * 1e6 : -1;
}

// Seconds cover one pass, so dividing by the pieces of a pass gives the cost of one: 0.001 s over
// 20,000 pieces is 50 ns. The count is checked first because it is the divisor.
double nanosecondsPerPiece(const std::optional<Measurement>& m) {
  if (!measured(m) || m->counter(kPiecesPerPass) <= 0) return -1;
  return m->seconds * 1e9 / m->counter(kPiecesPerPass);
}

// Negative values stand for "not measured" and become a dash; a true zero is still printed as a
// number.
std::string cell(double value, const char* pattern = "%.2f") {
  return value < 0 ? std::string("-") : format(pattern, value);
}

// Either side may be the -1 of a missing measurement. A zero divisor gives a dash too, while a
// zero numerator gives "0.00".
std::string ratio(double a, double b) {
  return a < 0 || b <= 0 ? std::string("-") : format("%.2f", a / b);
}

// Three significant digits keep small fractional averages visible, such as 0.00123, which "%.2f"
// would show as 0.00. There is no dash for negatives here, so callers pass only measured values.
std::string count(double value) { return format("%.3g", value); }

std::string row(const std::vector<std::string>& cells) {
  std::string line = "|";
  for (const std::string& c : cells) line += " " + c + " |";
  return line + "\n";
}

// row() already ends its line, so the added "|" starts the Markdown separator line, which gets one
// "---|" for each cell.
std::string header(const std::vector<std::string>& cells) {
  std::string line = row(cells) + "|";
  for (std::size_t i = 0; i < cells.size(); ++i) line += "---|";
  return line + "\n";
}

// Writes the sections one after another and gathers verdicts and failures on the way, to be listed
// at the end. It keeps references to the results and the stream, so both must outlive it.
class Table {
 public:
  Table(const ResultCollector& results, std::ostream& out) : results_(results), out_(out) {}

  bool print() {
    out_ << "\nWAVRead benchmarks: medians over interleaved repetitions, wall clock.\n"
         << "Machine: " << describeMachine() << "\n"
         << "GB/s = 10^9 bytes per second. The large file: " << sizeName(kLargeDataLength)
         << " of 16-bit stereo PCM after a\n";
    const char* const legend[] = {
        "44-byte header, written for the run and in the page cache; every pass opens it anew.",
        "module = the loaded module through the stand-in host's file source and stream;",
        "memcpy = memcpy from a memory map of the file; pread = one pread per piece;",
        "floor = that map read through a model of the calls a pushed piece makes, with",
        "bodies that keep only a piece's bookkeeping (bench/call_chain_floor.h);",
        "sndfile = libsndfile's sf_read_raw. All read the data chunk into one buffer of the",
        "piece size. pushed: a lean receptor of the benchmark's own lends the buffer;",
        "stand-in receptor: the stand-in host's SoundReceptor (history off); stream: the",
        "host reads the view handed to the stand-in host's StreamReceptor.",
        "threads at once: every thread reads a file of its own (64 MiB) with a host,",
        "an instance and a lean receptor of its own; the module's host stream reads with",
        "pread alone (module) or as by default (default stream: the header's small reads from",
        "a window of a map, the pieces by pread); GB/s is the sum of all threads.",
    };
    for (const char* line : legend) out_ << line << "\n";
    out_ << "\n";
    // The sections must run before the target list below, because they are what fills verdicts_
    // and failures_.
    throughput();
    scaling();
    scan();
    perPiece();
    allocations();
    out_ << "\nTargets:\n";
    for (const std::string& line : verdicts_) out_ << line << "\n";
    for (const std::string& failure : failures_) out_ << "FAILED: " << failure << "\n";
    // Only failed module benchmarks count here; a target that is unknown or not met leaves the
    // result true.
    return failures_.empty();
  }

 private:
  // A module measurement; a failed one is listed, and the run reports failure.
  std::optional<Measurement> module(const char* name, std::int64_t arg) {
    // The failed measurement is still returned, so its row appears with dashes. Each call lists
    // the failure again, so a measurement should be asked for here once.
    std::optional<Measurement> m = results_.find(name, arg);
    if (m && m->failed())
      failures_.push_back(std::string(name) + "/" + std::to_string(arg) + ": " + m->error);
    return m;
  }
  // For the roads the module is compared with: a failure shows as a dash and does not fail the
  // run.
  std::optional<Measurement> peer(const char* name, std::int64_t arg) const {
    return results_.find(name, arg);
  }

  // An unknown target ignores `holds`, so callers may compute it from the -1 of a missing
  // measurement without harm.
  void verdict(bool known, bool holds, const std::string& what) {
    verdicts_.push_back((!known ? "  unknown: " : holds ? "  met:     " : "  NOT MET: ") + what);
  }

  void throughput() {
    out_ << header({"transfer", "module GB/s", "memcpy GB/s", "floor GB/s", "pread GB/s",
                    "sndfile GB/s", "module/memcpy", "floor/memcpy", "module/pread",
                    "module/sndfile"});
    struct Road {
      const char* name;
      const char* label;
    };
    const Road roads[] = {{kPushedModule, "pushed"},
                          {kPushedStandinReceptor, "pushed, stand-in receptor"},
                          {kStreamModule, "stream"}};
    for (const Road& road : roads) {
      for (const std::int64_t piece : kPieceSizes) {
        const std::optional<Measurement> m = module(road.name, piece);
        // A benchmark that was not run gets no row and no verdict; one that failed goes on and
        // gets dashes and an unknown verdict.
        if (!m) continue;
        const double mod = gigabytesPerSecond(m);
        const double memcpy = gigabytesPerSecond(peer(kMemcpyFromMap, piece));
        const double floor = gigabytesPerSecond(peer(kCallChainFloor, piece));
        const double pread = gigabytesPerSecond(peer(kPreadLoop, piece));
        const double sndfile = gigabytesPerSecond(peer(kSndfileReadRaw, piece));
        out_ << row({std::string(road.label) + " " + sizeName(piece), cell(mod), cell(memcpy),
                     cell(floor), cell(pread), cell(sndfile), ratio(mod, memcpy),
                     ratio(floor, memcpy), ratio(mod, pread), ratio(mod, sndfile)});
        // Targets are set for the plain pushed road only. The std::string makes this a comparison
        // of text, not of pointers.
        if (std::string(road.name) != kPushedModule) continue;
        const std::string what = "pushed " + sizeName(piece);
        // From 64 KiB up both conditions must hold: with memcpy at 10 GB/s and pread at 8, 9.5
        // meets the target and 8.9 does not. Of the smaller sizes only 512 bytes has a target,
        // against sndfile.
        if (piece >= (64 << 10))
          verdict(mod > 0 && memcpy > 0 && pread > 0, mod >= 0.9 * memcpy && mod >= pread,
                  what + ": module/memcpy " + ratio(mod, memcpy) +
                      " (at least 0.90), module/pread " + ratio(mod, pread) + " (at least 1.00)");
        else if (piece == 512)
          verdict(mod > 0 && sndfile > 0, mod >= 5 * sndfile,
                  what + ": module/sndfile " + ratio(mod, sndfile) + " (at least 5.00)");
      }
    }
    out_ << "\n";
  }

  // Aggregate throughput of many threads at once, each on a file of its own.
  void scaling() {
    // The one-thread baselines come through peer(), because the loop below asks module() for its
    // thread counts and would otherwise list a one-thread failure twice.
    const std::optional<Measurement> moduleOne = peer(kScalingModule, 1);
    const std::optional<Measurement> preadOne = peer(kScalingPread, 1);
    const std::optional<Measurement> mappedOne = peer(kScalingModuleMapped, 1);
    // Without a baseline for either the module or pread the whole section is left out, its verdict
    // included.
    if (!moduleOne && !preadOne) return;
    out_ << header({"threads at once, 64 KiB pieces, a file each", "module GB/s", "pread GB/s",
                    "module/pread", "module scaling from 1 thread", "pread scaling from 1 thread",
                    "module, default stream GB/s", "default/pread", "default scaling"});
    const double module1 = gigabytesPerSecond(moduleOne);
    const double pread1 = gigabytesPerSecond(preadOne);
    const double mapped1 = gigabytesPerSecond(mappedOne);
    bool known = true, holds = true;
    std::string worst;
    double lowest = -1;
    for (const int threads : scalingThreadCounts()) {
      const double mod = gigabytesPerSecond(module(kScalingModule, threads));
      const double pread = gigabytesPerSecond(peer(kScalingPread, threads));
      const double mapped = gigabytesPerSecond(module(kScalingModuleMapped, threads));
      out_ << row({std::to_string(threads), cell(mod), cell(pread), ratio(mod, pread),
                   ratio(mod, module1), ratio(pread, pread1), cell(mapped), ratio(mapped, pread),
                   ratio(mapped, mapped1)});
      // One missing pair makes the verdict unknown, since the target speaks of every thread count.
      // The loop goes on so that the remaining rows are still printed.
      if (mod < 0 || pread <= 0) {
        known = false;
        continue;
      }
      if (mod < 0.95 * pread) holds = false;
      // Keeps the smallest ratio and where it occurred, for the verdict's text; a negative
      // `lowest` means none has been seen yet.
      if (lowest < 0 || mod / pread < lowest) {
        lowest = mod / pread;
        worst = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
      }
    }
    verdict(known, holds,
            "many threads at 64 KiB: module/pread at least 0.95 at every thread count (lowest " +
                cell(lowest) + ", at " + (worst.empty() ? std::string("-") : worst) + ")");
    out_ << "Load average (1, 5, 15 min) when the table was printed: " << loadAverage() << "\n\n";
  }

  // Reads the first three numbers of Linux's /proc/loadavg. If the file can't be opened or any of
  // the three can't be read, the answer is "unknown".
  static std::string loadAverage() {
    std::FILE* in = std::fopen("/proc/loadavg", "r");
    if (in == nullptr) return "unknown";
    double one = 0, five = 0, fifteen = 0;
    const int read = std::fscanf(in, "%lf %lf %lf", &one, &five, &fifteen);
    std::fclose(in);
    if (read != 3) return "unknown";
    return format("%.2f", one) + ", " + format("%.2f", five) + ", " + format("%.2f", fifteen);
  }

  void scan() {
    out_ << header({"scan: read a file with many small chunks before fmt and data", "module us",
                    "sf_open us", "sf_open/module", "module ns per chunk"});
    std::vector<std::pair<std::int64_t, double>> times;
    for (const std::int64_t chunks : kScanChunkCounts) {
      const double mod = microseconds(module(kScanModule, chunks));
      const std::optional<Measurement> sndfile = peer(kScanSndfileOpen, chunks);
      const double open = microseconds(sndfile);
      // A failed sf_open shows its error text in the cell in place of a time; `open` is then -1,
      // so the ratio beside it becomes a dash.
      const std::string openCell =
          sndfile && sndfile->failed() ? sndfile->error : cell(open, "%.1f");
      // Microseconds times 1000 over the chunk count gives the last column: 50 us for 1,000 chunks
      // is 50.0 ns per chunk. The fixed cost of opening is spread over the chunks here, unlike in
      // growth().
      out_ << row({countName(chunks) + " chunks", cell(mod, "%.1f"), openCell, ratio(open, mod),
                   cell(mod < 0 ? -1 : mod * 1e3 / static_cast<double>(chunks), "%.1f")});
      // Counts without a measurement stay out, and growth() tells from the shorter list that its
      // verdict is unknown.
      if (mod > 0) times.emplace_back(chunks, mod);
      if (chunks == 1000)
        verdict(mod > 0 && open > 0, open >= 20 * mod,
                "scan 1,000 chunks: sf_open/module " + ratio(open, mod) + " (at least 20)");
    }
    growth(times);
    out_ << "\n";
  }

  // Linear growth: each further chunk costs about the same from one decade of chunk
  // counts to the next (within a factor of 2), so the time grows with the count.
  void growth(const std::vector<std::pair<std::int64_t, double>>& times) {
    std::string detail;
    bool linear = times.size() >= 2;
    double previous = -1;
    for (std::size_t i = 1; i < times.size(); ++i) {
      // Taking the difference of two times cancels the cost that every scan has whatever its
      // length. From 50 us at 1,000 chunks to 550 us at 10,000 it is 500,000 ns over 9,000 chunks,
      // or 55.6 ns each.
      const double slope = (times[i].second - times[i - 1].second) * 1e3 /
                           static_cast<double>(times[i].first - times[i - 1].first);
      detail += (detail.empty() ? "" : ", ") + format("%.1f", slope) +
                " ns per further chunk from " + countName(times[i - 1].first) + " to " +
                countName(times[i].first);
      // The first slope has no predecessor and need only be positive. After 55.6 ns, the next may
      // lie between 27.8 and 111.2.
      if (slope <= 0 || (previous > 0 && (slope > 2 * previous || slope < previous / 2)))
        linear = false;
      previous = slope;
    }
    // Known only when every chunk count was measured, as a gap would compare slopes over other
    // ranges.
    verdict(times.size() == std::size(kScanChunkCounts), linear,
            "the scan grows linearly with the chunk count: " + detail);
  }

  void perPiece() {
    out_ << header({"cost per piece, source in memory", "module ns/piece", "memcpy ns/piece"});
    out_ << row({sizeName(kSmallPiece) + " pieces",
                 cell(nanosecondsPerPiece(module(kPieceModule, kSmallPiece)), "%.1f"),
                 cell(nanosecondsPerPiece(peer(kPieceMemcpy, kSmallPiece)), "%.1f")});
    out_ << "\n";
  }

  // Reads the results with find() and not module(), since the earlier sections have already listed
  // any failure of these benchmarks.
  void allocations() {
    out_ << header({"allocations (operator new / host allocator)", "per piece", "per preparation",
                    "at the end of a pushed transfer"});
    // Stays -1 until a row with per-piece counts is shown, which makes the verdict unknown if none
    // was measured.
    double worst = -1;
    auto show = [&](const std::string& label, const std::optional<Measurement>& m, bool pieces,
                    bool end) {
      if (!measured(m)) return;
      auto pair = [&](const char* news, const char* hosts) {
        return count(m->counter(news)) + " / " + count(m->counter(hosts));
      };
      out_ << row({label, pieces ? pair(kNewPerPiece, kHostAllocPerPiece) : "-",
                   pair(kNewPerPreparation, kHostAllocPerPreparation),
                   end ? pair(kNewPerEnd, kHostAllocPerEnd) : "-"});
      // Either allocator can raise the maximum, so a single allocation from one of them on one
      // road is enough to miss the target of exactly zero.
      if (pieces)
        worst = std::max({worst, m->counter(kNewPerPiece), m->counter(kHostAllocPerPiece)});
    };
    for (const std::int64_t piece : kPieceSizes)
      show("pushed " + sizeName(piece), results_.find(kPushedModule, piece), true, true);
    for (const std::int64_t piece : kPieceSizes)
      show("pushed " + sizeName(piece) + ", stand-in receptor",
           results_.find(kPushedStandinReceptor, piece), true, true);
    // The stream road has no pushed transfer to end, so its last column is a dash.
    for (const std::int64_t piece : kPieceSizes)
      show("stream " + sizeName(piece), results_.find(kStreamModule, piece), true, false);
    show(sizeName(kSmallPiece) + " pieces from memory", results_.find(kPieceModule, kSmallPiece),
         true, true);
    // A scan is one call without separate pieces, so only the preparation column is filled, and
    // these rows don't touch `worst`.
    for (const std::int64_t chunks : kScanChunkCounts)
      show("scan " + countName(chunks) + " chunks (one call)", results_.find(kScanModule, chunks),
           false, false);
    verdict(worst >= 0, worst == 0,
            "no allocation per piece: at most " + count(worst < 0 ? 0 : worst) +
                " allocations per piece on any road, by operator new or the host allocator");
  }

  const ResultCollector& results_;
  std::ostream& out_;
  std::vector<std::string> verdicts_;
  std::vector<std::string> failures_;
};

}  // namespace

// The table lives for this one call, so the references it holds need to last no longer than that.
bool printResultsTable(const ResultCollector& results, std::ostream& out) {
  return Table(results, out).print();
}

}  // namespace bench
