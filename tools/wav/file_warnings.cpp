// The warnings info gives beside the module's description.
#include "tools/wav/file_warnings.h"

#include "tools/report/duration_text.h"
#include "tools/wav/format_names.h"
#include "tools/wav/frames.h"

namespace wavhost {
namespace {

std::string framesAndTime(std::uint64_t frames, std::uint32_t rate) {
  std::string text = std::to_string(frames) + " frames";
  if (rate != 0) text += " (" + secondsText(static_cast<double>(frames) / rate) + " s)";
  return text;
}

}  // namespace

std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict) {
  if (!verdict.data) return 0;
  const RiffChunk& data = walk.chunks[*verdict.data];
  return data.present < verdict.dataLength ? data.present : verdict.dataLength;
}

std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription& sound) {
  std::vector<std::string> warnings;
  if (walk.cut()) warnings.push_back(walkLimitWords(walk));
  if (!verdict.format || !verdict.data) return warnings;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  const std::uint64_t present = dataBytesPresent(walk, verdict);
  const std::optional<std::uint64_t> decodedPresent = decodedFrames(format, present);
  // The block codec's count for the same length the module counted from.
  const std::optional<std::uint64_t> decoded = decodedFrames(format, sound.dataLength);

  if (present < sound.dataLength) {
    std::string text = "the data chunk declares " + std::to_string(sound.dataLength) + " bytes and the file holds " +
                       std::to_string(present) + " of them: frames and duration follow the declared size";
    if (decodedPresent)
      text += "; the bytes present decode to " + framesAndTime(*decodedPresent, sound.sampleRate);
    else if (sound.channelCount != 0 && sound.bitsPerSample != 0)
      text += "; the bytes present hold " + framesAndTime(framesByBits(present, sound), sound.sampleRate);
    warnings.push_back(text);
  }
  // What a fact chunk says the frames are, when it says otherwise.
  std::string factNote;
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("fact") && decoded) {
      const std::optional<std::uint32_t> fact = factFrames(chunk);
      if (fact && *fact != *decoded) factNote = " (the fact chunk says " + std::to_string(*fact) + ")";
      break;
    }
  if (sound.bitsPerSample == 0) {
    std::string text = "0 bits per sample: the frame count is unknown (frames 0, duration 0)";
    if (decoded)
      text += std::string("; the ") + formatTagName(format.tag) + " blocks decode to " +
              framesAndTime(*decoded, sound.sampleRate) + factNote;
    warnings.push_back(text);
  } else if (decoded && *decoded != sound.frameCount) {
    warnings.push_back("frames " + std::to_string(sound.frameCount) + " counts " +
                       std::to_string(sound.bitsPerSample) + " bits per sample; the " + formatTagName(format.tag) +
                       " blocks decode to " + framesAndTime(*decoded, sound.sampleRate) + factNote);
  }
  return warnings;
}

}  // namespace wavhost
