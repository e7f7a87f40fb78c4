// One input through the whole reading road of the loaded module, as a host drives it:
// the file handed over as a source, the pushed transfer, the stream hand-over and a
// read of the whole view, the source dropped and every object released. Shared by
// the fuzzer and the regression replayer, so that every finding replays on every
// target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wavread_fuzz {

struct RoadReport {
  // Every promise the module broke, in the order met; empty when it kept them all.
  std::vector<std::string> findings;
  // What the road saw, for messages and for the replayer's checks.
  bool hostFailed = false;           // the host call the input chose did fail
  bool prepared = false;             // the sound receptor was described
  std::uint32_t soundStatus = 0;     // the last ReadSound status of the pushed transfer
  std::uint32_t streamStatus = 0;    // the status of the stream hand-over
  std::uint32_t readSoundCalls = 0;  // for the sound receptor
  std::uint64_t bytesPushed = 0;
  std::uint64_t bytesStreamed = 0;
};

// Loads the module at `modulePath` into a fresh stand-in host and drives it with one
// input: the choice bytes and the file after them (road_choices.h). Nothing here
// stops the process; the stand-in host itself stops it on a broken protocol.
RoadReport runWavRoad(const std::string& modulePath, const std::uint8_t* data, std::size_t size);

// The report in a few lines, findings first.
std::string describeReport(const RoadReport& report);

}  // namespace wavread_fuzz
