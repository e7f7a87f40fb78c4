// What info knows of one file, made once: the module's description where it reads the
// file, its refusal where it does not, and the tool's own reading of every WAVE file
// it can walk. The text, the JSON, --field and the total line are all written from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/standin_host.h"
#include "tools/report/failure.h"
#include "tools/report/file_text.h"
#include "tools/session/sound_session.h"
#include "tools/wav/cue_points.h"
#include "tools/wav/file_tags.h"
#include "tools/wav/file_warnings.h"
#include "tools/wav/instrument_chunks.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// The tool's own reading of a file: what it holds, whatever the module makes of it.
// It is made for every file the module reads and for every RIFF, RIFX or RF64 (BW64)
// file of form WAVE with a format and a data chunk that the module refuses.
struct OwnReading {
  RiffForm form = RiffForm::Riff;
  // The format and data chunks the module takes (missing only where the walk stopped
  // at its limit before them).
  std::optional<FormatFields> format;
  std::uint64_t dataOffset = 0;  // of the data chunk's body
  SoundLength length;
  std::uint64_t fileSize = 0;
  std::vector<FileTag> tags;
  std::vector<CuePoint> cuePoints;
  std::vector<FileText> codingHistory;
  std::optional<Sampler> sampler;
  std::optional<Instrument> instrument;
  std::optional<Acid> acid;
  std::optional<XmlText> ixml;
  std::optional<XmlText> axml;
  std::vector<std::string> warnings;
};

struct InfoRecord {
  std::string path;
  // Why the file was not read: the module's refusal with its reason, or why the file
  // could not be opened or read.
  std::optional<Failure> failure;
  std::optional<SoundState> module;  // the module's description, where it read the file
  std::optional<OwnReading> own;
  // With --md5: the MD5 of the sample data extract writes, in lower-case hex.
  std::optional<std::string> soundMd5;

  bool failed() const { return failure.has_value(); }
  // The headline's figures: the file's own frames where it tells them, else the
  // module's; the rate is the same in both.
  std::uint64_t frames() const;
  std::uint32_t sampleRate() const;
  double seconds() const;
  // Whether the headline's frames are the file's own and differ from the module's.
  bool framesDiffer() const;
};

// Opens, walks and has the module describe the file at `path` (- for standard input);
// with `md5`, also has it deliver the sample data and hashes it (soundMd5).
InfoRecord infoRecord(standin::StandinHost& host, const std::string& path, bool md5 = false);

// The record of a file that failed before it was opened (a list's missing entry).
InfoRecord failedRecord(const std::string& path, Failure failure);

}  // namespace wavhost
