// What the sampler, instrument and loop chunks tell a sampler or a loop editor (smpl,
// inst, acid), and the XML texts of iXML and axml, decoded from the walk's kept bodies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/file_text.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

struct SamplerLoop {
  std::uint32_t id = 0;     // the cue point id it is known by
  std::uint32_t type = 0;   // 0 forward, 1 alternating, 2 backward, others the maker's own
  std::uint32_t start = 0;  // the first frame of the loop
  std::uint32_t end = 0;    // its last frame (played too)
  std::uint32_t fraction = 0;
  std::uint32_t count = 0;  // how often it plays, 0 for ever
};

// The smpl chunk: its fixed fields and its loops (as many as the chunk holds of those
// it declares).
struct Sampler {
  std::uint32_t samplePeriod = 0;  // nanoseconds per frame
  std::uint32_t unityNote = 0;     // the MIDI note the sound plays at its own pitch
  std::uint32_t pitchFraction = 0;  // above the unity note, in 2^-32 semitones
  std::uint32_t declaredLoops = 0;
  std::vector<SamplerLoop> loops;
  // The fine tune in cents: the pitch fraction × 100 / 2^32.
  double fineTuneCents() const { return pitchFraction * 100.0 / 4294967296.0; }
};

// The inst chunk: seven one-byte fields, fine tune and gain signed.
struct Instrument {
  std::uint8_t unshiftedNote = 0;
  std::int8_t fineTuneCents = 0;
  std::int8_t gainDecibels = 0;
  std::uint8_t lowNote = 0;
  std::uint8_t highNote = 0;
  std::uint8_t lowVelocity = 0;
  std::uint8_t highVelocity = 0;
};

// The acid chunk of a loop: its flags, root note, length in beats, meter and tempo.
struct Acid {
  std::uint32_t flags = 0;
  std::uint16_t rootNote = 0;
  std::uint32_t beats = 0;
  std::uint16_t meterDenominator = 0;
  std::uint16_t meterNumerator = 0;
  float tempo = 0;
  // The flags by name, in the order of their bits: "one-shot", "root note set",
  // "stretch", "disk-based", "high octave".
  std::vector<std::string> flagNames() const;
};

// An XML chunk's text: whole (as far as the walk kept it) and its first line.
struct XmlText {
  FileText whole;
  FileText firstLine;
  std::uint64_t declaredBytes = 0;  // the chunk's size, where the walk kept less
  bool cut = false;                 // the walk kept only the first bytes
};

// Each from the first such chunk with its fixed fields whole; nothing where there is none.
std::optional<Sampler> samplerOf(const RiffWalk& walk);
std::optional<Instrument> instrumentOf(const RiffWalk& walk);
std::optional<Acid> acidOf(const RiffWalk& walk);
// The text of the first chunk `id` ("iXML", "axml"); nothing where there is none or
// it is empty.
std::optional<XmlText> xmlOf(const RiffWalk& walk, const char* id);

}  // namespace wavhost
