// Reads the machine's description from /proc and uname.
#include "bench/machine_description.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {
namespace {

// The value after the colon of the first line of `path` that starts with `key`.
std::string firstValue(const char* path, const std::string& key) {
  std::ifstream in(path);
  // A file that cannot be opened yields no lines, so the result is empty, the same as for a
  // missing key.
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Skips the padding after the colon: "MemTotal:   24570312 kB" gives "24570312 kB". A value
    // that is all blanks gives an empty string.
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

std::string readLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  // On a missing file the line stays empty, which the caller takes as nothing to report.
  std::getline(in, line);
  return line;
}

}  // namespace

std::string describeMachine() {
  std::string cpu = firstValue("/proc/cpuinfo", "model name");
  if (cpu.empty()) cpu = "unknown CPU";
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);

  std::string memory = "unknown memory";
  const std::string memTotal = firstValue("/proc/meminfo", "MemTotal");  // "24570312 kB"
  if (!memTotal.empty()) {
    char text[32];
    // stod stops at the blank before the unit. The figure is in units of 1024 bytes, so dividing
    // by 1024 twice gives GiB: 24570312 becomes 23.4.
    std::snprintf(text, sizeof text, "%.1f GiB", std::stod(memTotal) / (1024.0 * 1024.0));
    memory = text;
  }

  std::string kernel = "unknown kernel";
  struct utsname names {};
  if (::uname(&names) == 0)
    kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;

  std::string caches;
  const std::string l2 = readLine("/sys/devices/system/cpu/cpu0/cache/index2/size");
  const std::string l3 = readLine("/sys/devices/system/cpu/cpu0/cache/index3/size");
  // A cache size that could not be read is left out, along with its label and comma.
  if (!l2.empty()) caches += ", L2 " + l2;
  if (!l3.empty()) caches += ", L3 " + l3;

  return cpu + ", " + std::to_string(cpus) + " logical CPUs" + caches + ", " + memory +
         " memory, kernel " + kernel;
}

}  // namespace bench
