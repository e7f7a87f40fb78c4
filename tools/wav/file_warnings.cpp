// The sound's length from the file's own bytes, and the warnings info gives beside
// the module's description.
#include "tools/wav/file_warnings.h"

#include "tools/report/duration_text.h"
#include "tools/wav/format_names.h"

namespace wavhost {
namespace {

// Works out how long the sound is from the bytes really in the file, and words the warnings where
// that differs from what the module reports. Both public results start from the walk's chunks and
// the scan's choice of format and data chunk; the warnings reuse the computed length and compare
// it with the module's description. A rate of zero leaves the time out of the text.
std::string framesAndTime(std::uint64_t frames, std::uint32_t rate) {
  std::string text = std::to_string(frames) + " frames";
  if (rate != 0) text += " (" + secondsText(static_cast<double>(frames) / rate) + " s)";
  return text;
}

}  // namespace

SoundLength soundLength(const RiffWalk& walk, const ScanVerdict& verdict) {
  SoundLength length;
  if (!verdict.format || !verdict.data) return length;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  const RiffChunk& data = walk.chunks[*verdict.data];
  length.declaredBytes = data.bodySize();
  // The module's length where it takes the file; the file's own (RF64 sizes past
  // 4 GiB among them) where it does not.
  length.presentBytes = verdict.accepted ? dataBytesPresent(walk, verdict) : data.present;
  length.factFrames = firstFactFrames(walk);
  const FileFrames frames = fileFrames(format, length.presentBytes, length.factFrames);
  length.frames = frames.frames;
  length.from = frames.from;
  length.known = frames.from != FramesFrom::Unknown;
  length.decodedFrames = frames.decoded;
  return length;
}

std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription* module) {
  std::vector<std::string> warnings;
  if (walk.cut()) warnings.push_back(walkLimitWords(walk));
  if (!verdict.format || !verdict.data) return warnings;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  const SoundLength length = soundLength(walk, verdict);

  if (length.presentBytes < length.declaredBytes) {
    std::string text = "the data chunk declares " + std::to_string(length.declaredBytes) + " bytes";
    if (module != nullptr && length.declaredBytes != module->dataLength)
      text += " (the module takes " + std::to_string(module->dataLength) + ", to the last 32-bit position)";
    text += " and the file holds " + std::to_string(length.presentBytes) + " of them: frames and duration count the bytes present";
    if (module != nullptr) text += ", the module's follow the declared size";
    warnings.push_back(text);
  }
  const std::optional<std::uint32_t> expected = expectedBlockAlign(format);
  if (expected && *expected != format.blockAlign) {
    warnings.push_back("the block align is " + std::to_string(format.blockAlign) + " bytes, but " +
                       std::to_string(format.channels) + " channels of " + std::to_string(format.bitsPerSample) +
                       " bits make " + std::to_string(*expected) + ": frames count " +
                       std::to_string(frameBytes(format)) + " bytes each");
  }
  if (module == nullptr) return warnings;
  // The block codec's count for the same length the module counted from.
  const std::optional<std::uint64_t> decoded = decodedFrames(format, module->dataLength);
  // What a fact chunk says the frames are, when it says otherwise.
  std::string factNote;
  if (decoded && length.factFrames && *length.factFrames != *decoded)
    factNote = " (the fact chunk says " + std::to_string(*length.factFrames) + ")";
  if (module->bitsPerSample == 0) {
    // The blocks the file holds, as the headline counts them (a file written to a pipe
    // declares far more than it holds).
    const std::optional<std::uint64_t> present = decodedFrames(format, length.presentBytes);
    std::string text = "0 bits per sample: the module's frame count is unknown (frames 0, duration 0)";
    if (present) {
      text += std::string("; the ") + formatTagName(format.tag) + " blocks decode to " +
              framesAndTime(*present, module->sampleRate);
      if (length.factFrames && *length.factFrames != *present)
        text += " (the fact chunk says " + std::to_string(*length.factFrames) + ")";
    }
    warnings.push_back(text);
  } else if (decoded && *decoded != module->frameCount) {
    warnings.push_back("the module's frame count " + std::to_string(module->frameCount) + " counts " +
                       std::to_string(module->bitsPerSample) + " bits per sample; the " + formatTagName(format.tag) +
                       " blocks decode to " + framesAndTime(*decoded, module->sampleRate) + factNote);
  }
  return warnings;
}

}  // namespace wavhost
