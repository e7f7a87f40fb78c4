// The sound's length from the file's own bytes, and the warnings info gives beside
// the module's description.
#include "tools/wav/file_warnings.h"

#include "tools/report/duration_text.h"
#include "tools/wav/format_names.h"
#include "tools/wav/frames.h"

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

std::uint64_t dataBytesPresent(const RiffWalk& walk, const ScanVerdict& verdict) {
  if (!verdict.data) return 0;
  const RiffChunk& data = walk.chunks[*verdict.data];
  // The smaller of the two: 600 bytes present of a length of 1000 give 600, while bytes past the
  // length are not counted.
  return data.present < verdict.dataLength ? data.present : verdict.dataLength;
}

SoundLength soundLength(const RiffWalk& walk, const ScanVerdict& verdict, const wavread::SoundDescription& sound) {
  SoundLength length;
  if (!verdict.format || !verdict.data) return length;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  length.declaredBytes = walk.chunks[*verdict.data].bodySize();
  length.presentBytes = dataBytesPresent(walk, verdict);
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("fact")) {
      // Only the first fact chunk counts, and its figure is merely noted here; whether it is used
      // is decided below.
      length.factFrames = factFrames(chunk);
      break;
    }
  length.decodedFrames = decodedFrames(format, length.presentBytes);
  if (length.decodedFrames) {
    length.known = true;
    length.frames = *length.decodedFrames;
    // The fact count replaces the decoded one only if it passes factIsSound against that count and
    // the block size. Without a decoded count it is not used at all.
    if (length.factFrames && factIsSound(*length.factFrames, *length.decodedFrames, *framesPerBlock(format))) {
      length.frames = *length.factFrames;
      length.fromFact = true;
    }
  } else if (sound.channelCount != 0 && sound.bitsPerSample != 0) {
    // Counting by bits is the fallback when there is no decoded count. With zero channels or zero
    // bits the length stays unknown.
    length.known = true;
    length.frames = framesByBits(length.presentBytes, sound);
  }
  return length;
}

std::vector<std::string> fileWarnings(const RiffWalk& walk, const ScanVerdict& verdict,
                                      const wavread::SoundDescription& sound) {
  std::vector<std::string> warnings;
  // Comes before the early return below, so a walk that was cut is reported even when no format or
  // data chunk was found.
  if (walk.cut()) warnings.push_back(walkLimitWords(walk));
  if (!verdict.format || !verdict.data) return warnings;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  const SoundLength length = soundLength(walk, verdict, sound);
  // The block codec's count for the same length the module counted from.
  const std::optional<std::uint64_t> decoded = decodedFrames(format, sound.dataLength);

  if (length.presentBytes < length.declaredBytes) {
    std::string text = "the data chunk declares " + std::to_string(length.declaredBytes) + " bytes";
    // The module's own figure is named only when it differs from the declared size.
    if (length.declaredBytes != sound.dataLength)
      text += " (the module takes " + std::to_string(sound.dataLength) + ", to the last 32-bit position)";
    text += " and the file holds " + std::to_string(length.presentBytes) +
            " of them: frames and duration count the bytes present, the module's follow the declared size";
    warnings.push_back(text);
  }
  // What a fact chunk says the frames are, when it says otherwise.
  std::string factNote;
  // Stays empty when the fact chunk agrees or is absent. With 1010 decoded frames and a fact count
  // of 1000, the note is added to whichever frame warning follows.
  if (decoded && length.factFrames && *length.factFrames != *decoded)
    factNote = " (the fact chunk says " + std::to_string(*length.factFrames) + ")";
  // Handled before the comparison of counts, so that zero bits gives this one warning and not a
  // mismatch as well.
  if (sound.bitsPerSample == 0) {
    std::string text = "0 bits per sample: the module's frame count is unknown (frames 0, duration 0)";
    if (decoded)
      text += std::string("; the ") + formatTagName(format.tag) + " blocks decode to " +
              framesAndTime(*decoded, sound.sampleRate) + factNote;
    warnings.push_back(text);
  } else if (decoded && *decoded != sound.frameCount) {
    warnings.push_back("the module's frame count " + std::to_string(sound.frameCount) + " counts " +
                       std::to_string(sound.bitsPerSample) + " bits per sample; the " + formatTagName(format.tag) +
                       " blocks decode to " + framesAndTime(*decoded, sound.sampleRate) + factNote);
  }
  return warnings;
}

}  // namespace wavhost
