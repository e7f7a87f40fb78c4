// The libFuzzer target: every input runs through the whole reading road of the
// module beside the executable (wav_road.h); a broken promise stops the process, so
// that the fuzzer reports it like a crash and keeps the input.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/wav_road.h"
#include "standin/module_loader.h"

namespace {

std::string gModulePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gModulePath = standin::moduleBesideExecutable();
  // Held open for the whole run, so that each input's host loads the module already
  // mapped (and its coverage counters registered once) instead of mapping it anew.
  if (dlopen(gModulePath.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::fprintf(stderr, "fuzzer: cannot load %s: %s\n", gModulePath.c_str(), dlerror());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wavread_fuzz::RoadReport report = wavread_fuzz::runWavRoad(gModulePath, data, size);
  if (!report.findings.empty()) {
    std::fprintf(stderr, "fuzzer: the module broke a promise on an input of %zu bytes\n%s", size,
                 wavread_fuzz::describeReport(report).c_str());
    std::abort();
  }
  return 0;
}
