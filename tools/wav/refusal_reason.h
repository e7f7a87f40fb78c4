// Why the module refuses a file, in words, found from the tool's own walk: the walk is
// judged by the module's rules for accepting a file, which this file restates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/status.h"
#include "tools/files/input_file.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

using wavread::Status;

// What the module makes of a walked file.
struct ScanVerdict {
  bool accepted = false;
  Status status = wavread::kStatusOk;   // what the module answers when it refuses
  std::string reason;                   // why, in words, when refused
  std::optional<std::size_t> format;    // the chunks the module takes (indexes into walk.chunks)
  std::optional<std::size_t> data;
  std::uint32_t dataLength = 0;         // the data length as the module takes it
};

// Judges the walk as the module's chunk scan does: it reads the chunks in the walk's
// order until it has met a RIFF chunk of form WAVE, a format chunk and a data chunk,
// ends at the end of the file or at a chunk that runs past the last 32-bit
// position, and refuses formats other than PCM above 44100 samples per second.
ScanVerdict judgeScan(const RiffWalk& walk);

// The words for a failure of the module with `input`, with the reason when the
// tool's walk finds one: "not a usable WAV file: no RIFF header, ... (0x800412C2)".
// `reason` receives the reason alone (empty when there is none).
std::string explainedFailure(const InputFile& input, Status status, std::string* reason);

}  // namespace wavhost
