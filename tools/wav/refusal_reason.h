// Why the module refuses a file, in words, found from the tool's own walk: the walk is
// judged by the module's rules for accepting a file, which this file restates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/status.h"
#include "tools/files/input_file.h"
#include "tools/report/failure.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

using wavread::Status;

// Each way the module refuses a file, with the words docs/wavhost.md lists it by:
// X(Name, "words"). The manual's list is made from this table and checked by a test,
// and a test meets each kind with a file of its own.
#define WAVHOST_REFUSALS(X)                                                                                  \
  X(Empty, "the file is empty")                                                                              \
  X(TooShort, "it holds too few bytes for a RIFF header")                                                    \
  X(Rifx, "it is RIFX (big-endian)")                                                                         \
  X(Rf64, "it is RF64 or BW64 (64-bit sizes)")                                                               \
  X(NoRiffHeader, "no RIFF header (the first bytes are shown)")                                              \
  X(EndsInRiffHeader, "the file ends inside the RIFF header")                                                \
  X(NotWave, "the form type is not `WAVE`")                                                                  \
  X(NoFormat, "no format chunk")                                                                             \
  X(NoData,                                                                                                  \
    "no data chunk, with what ended the walk: a chunk that runs past the end of the file or past the last "  \
    "32-bit position")                                                                                       \
  X(FormatCut, "a format chunk cut short by the end of the file, or run past the last 32-bit position")      \
  X(CompressedRate, "a format other than PCM above 44100 samples per second (an extensible PCM file too)")  \
  X(ShortFormat, "a format chunk shorter than 14 bytes, the fields up to the block align")                   \
  X(NoChannels, "a format chunk that names 0 channels")                                                      \
  X(NoRate, "a format chunk that names a sample rate of 0")

enum class Refusal : std::uint8_t {
  None,
#define WAVHOST_REFUSAL_ENUM(name, words) name,
  WAVHOST_REFUSALS(WAVHOST_REFUSAL_ENUM)
#undef WAVHOST_REFUSAL_ENUM
};

struct RefusalRow {
  Refusal kind;
  const char* words;
};

inline constexpr RefusalRow kRefusals[] = {
#define WAVHOST_REFUSAL_ROW(name, words) {Refusal::name, words},
    WAVHOST_REFUSALS(WAVHOST_REFUSAL_ROW)
#undef WAVHOST_REFUSAL_ROW
};

// What the module makes of a walked file.
struct ScanVerdict {
  bool accepted = false;
  Refusal refusal = Refusal::None;      // the kind of refusal, when refused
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

// Why reading `input` through the module ended in `status`, worded once for every
// command: for a file that could not be read, what the input tells (refused, missing,
// cut short); for a refusal, the reason the tool's walk finds by the module's rules,
// when the walk comes to the module's answer ("not a usable WAV file: no RIFF header:
// ... (0x800412C2)"). `walk`, when given, is the walk of the input already made.
Failure readingFailure(const InputFile& input, Status status, const RiffWalk* walk = nullptr);

}  // namespace wavhost
