// The module's acceptance rules applied to the tool's walk, and the words for each
// way a file fails them.
#include "tools/wav/refusal_reason.h"

#include <cstdio>

#include "host/scan_limits.h"
#include "tools/wav/format_names.h"
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

// The module's own limits (host/scan_limits.h).
using wavread::kCompressedRateLimit;
using wavread::kFormatBufferSize;
using wavread::kLargestExtension;
using wavread::kShortestFormat;

// Explains in words why a walked file is refused. judgeScan first loops over the chunks to collect
// the WAVE form, the format chunk and the data chunk, then checks the decoded format. The first
// check that fails sets kind, status and reason, so the order of the checks decides which reason
// is given. readingFailure makes a walk when it is handed none, has it judged, and keeps the
// reason only if the verdict's status equals the one being explained.
std::string quoted(const std::string& id) { return "'" + printableId(id) + "'"; }

// "RIFF" gives "52 49 46 46". The cast to unsigned char keeps bytes from 0x80 up from turning into
// negative numbers where char is signed.
std::string hexOf(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof(pair), "%s%02X", text.empty() ? "" : " ", static_cast<unsigned char>(c));
    text += pair;
  }
  return text;
}

std::string at(const RiffChunk& chunk) {
  return "chunk " + quoted(chunk.id) + " at offset " + std::to_string(chunk.offset);
}

// Why no RIFF chunk of form WAVE was met.
std::string noWaveReason(const RiffWalk& walk, Refusal& kind) {
  // Each return sets `kind` along with its text. Size and first bytes are tested before the
  // chunks, so a RIFX file is named as such whatever chunks the walk found.
  if (walk.fileSize == 0) {
    kind = Refusal::Empty;
    return "the file is empty";
  }
  if (walk.head == "RIFX") {
    kind = Refusal::Rifx;
    return "the file is RIFX, the big-endian form of RIFF, and this module reads little-endian RIFF files";
  }
  if (walk.head == "RF64" || walk.head == "BW64") {
    kind = Refusal::Rf64;
    return "the file is " + walk.head + ", RIFF with 64-bit sizes, and this module reads RIFF files with 32-bit sizes";
  }
  // The first RIFF chunk settles the answer; later ones are not looked at.
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("RIFF")) {
      if (chunk.form.size() < 4) {
        kind = Refusal::EndsInRiffHeader;
        return "the file ends inside the RIFF header";
      }
      kind = Refusal::NotWave;
      return "the RIFF form type is " + quoted(chunk.form) + ", not 'WAVE'";
    }
  if (walk.chunks.empty()) {
    kind = Refusal::TooShort;
    return "the file holds only " + std::to_string(walk.fileSize) + " bytes, too few for a RIFF header";
  }
  kind = Refusal::NoRiffHeader;
  return "no RIFF header: the file begins with " + quoted(walk.head) + " (" + hexOf(walk.head) + ")";
}

}  // namespace

ScanVerdict judgeScan(const RiffWalk& walk) {
  ScanVerdict verdict;
  bool metWave = false;
  bool metFormat = false;
  bool metData = false;
  Status ended = wavread::kStatusOk;
  std::string why;  // what ended the walk before the three chunks were met
  // Stops once all three are met, in whichever order, so later chunks have no influence. Until
  // then a repeated format or data chunk replaces the earlier index.
  for (std::size_t i = 0; i < walk.chunks.size() && !(metWave && metFormat && metData); ++i) {
    const RiffChunk& chunk = walk.chunks[i];
    // The module's positions end at the last 32-bit position: a chunk header that
    // does not lie wholly before it is never read, and the walk ends there.
    if (chunk.bodyOffset() > kLastPosition32) {
      ended = wavread::kErrEndOfStream;
      why = at(chunk) + " begins past the last 32-bit position (4 GiB), where this module stops";
      break;
    }
    if (chunk.is("RIFF")) {
      if (chunk.form.size() < 4) {
        ended = wavread::kErrEndOfStream;
        why = "the file ends inside the RIFF header";
        break;
      }
      if (chunk.form == "WAVE") metWave = true;
    } else if (chunk.is("fmt ")) {
      metFormat = true;
      verdict.format = i;
      const std::uint32_t fields = chunk.size < kFormatBufferSize ? chunk.size : kFormatBufferSize;
      const FormatFields format = decodeFormat(chunk);
      const std::uint32_t extension = chunk.size > kFormatBufferSize ? chunk.size - kFormatBufferSize : 0;
      // The bytes beyond kFormatBufferSize count as read only if the extension size named in the
      // format fields matches them exactly and stays within kLargestExtension.
      const bool extensionRead = extension != 0 && format.extensionSize == extension && extension <= kLargestExtension;
      // A cut chunk fails only where missing bytes would be read; an extension that is not read
      // may be incomplete.
      if (chunk.present < fields || (extensionRead && chunk.present < chunk.size)) {
        ended = wavread::kErrEndOfStream;
        why = "the format chunk at offset " + std::to_string(chunk.offset) + " declares " + std::to_string(chunk.size) +
              " bytes, and the file ends after " + std::to_string(chunk.present) + " of them";
        break;
      }
      if (extension != 0 && !extensionRead && chunk.pastLastPosition()) {
        ended = wavread::kErrBadWaveFile;
        why = "the format chunk at offset " + std::to_string(chunk.offset) + " declares " +
              std::to_string(chunk.size) + " bytes, past the last 32-bit position";
        break;
      }
    } else if (chunk.is("data")) {
      metData = true;
      verdict.data = i;
      // A data size that runs past the last position is taken to end there.
      const std::uint64_t body = chunk.bodyOffset();
      // The subtraction cannot go below zero, because a body that begins past kLastPosition32 has
      // already ended the loop above.
      verdict.dataLength = chunk.pastLastPosition() ? static_cast<std::uint32_t>(kLastPosition32 - body) : chunk.size;
    } else if (chunk.pastLastPosition()) {
      ended = wavread::kErrBadWaveFile;
      why = at(chunk) + " declares " + std::to_string(chunk.size) +
            " bytes, which carries it past the last 32-bit position (4 GiB), where this module stops";
      break;
    }
  }
  if (!(metWave && metFormat && metData)) {
    // If no break left a cause, an overrunning last chunk supplies it, as in "no data chunk: chunk
    // 'LIST' at offset 36 declares 500 bytes and runs past the end of the file (20 present)".
    if (why.empty() && !walk.chunks.empty() && walk.chunks.back().pastEnd() && !walk.chunks.back().is("RIFF")) {
      const RiffChunk& last = walk.chunks.back();
      why = at(last) + " declares " + std::to_string(last.size) + " bytes and runs past the end of the file (" +
            std::to_string(last.present) + " present)";
    }
    // Fixed whatever `ended` holds: after a WAVE header, a format chunk cut by the end of the file
    // with no data chunk before it is refused as NoData, and the cut shows only in the text.
    verdict.status = wavread::kErrBadWaveFile;
    if (!metWave) {
      verdict.reason = noWaveReason(walk, verdict.refusal);
    } else if (!metFormat) {
      verdict.refusal = Refusal::NoFormat;
      verdict.reason = "no format chunk ('fmt ')";
    } else {
      verdict.refusal = Refusal::NoData;
      verdict.reason = "no data chunk";
    }
    if (metWave && !why.empty()) verdict.reason += ": " + why;
    return verdict;
  }
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  // A rate equal to the limit passes. The raw tag is compared here; effectiveTag below only
  // chooses the wording.
  if (format.tag != kPcmTag && format.sampleRate > kCompressedRateLimit) {
    verdict.status = wavread::kErrBadWaveFile;
    verdict.refusal = Refusal::CompressedRate;
    verdict.reason = "format tag " + formatText(format) + " at " + std::to_string(format.sampleRate) + " Hz: ";
    // PCM in an extensible format chunk is compressed by the module's rule alone.
    if (format.extensible && effectiveTag(format) == kPcmTag)
      verdict.reason += "the samples are PCM, but this module takes every format tag other than 1 as compressed "
                        "and reads those only up to 44100 Hz";
    else
      verdict.reason += "this module reads formats other than PCM only up to 44100 Hz";
    return verdict;
  }
  const RiffChunk& formatChunk = walk.chunks[*verdict.format];
  if (formatChunk.size < kShortestFormat || format.channels == 0 || format.sampleRate == 0) {
    verdict.status = wavread::kErrBadWaveFile;
    const std::string chunkAt = "the format chunk at offset " + std::to_string(formatChunk.offset);
    // The order matters when several faults meet: a short chunk that also decodes to 0 channels is
    // reported as short.
    if (formatChunk.size < kShortestFormat) {
      verdict.refusal = Refusal::ShortFormat;
      verdict.reason = chunkAt + " holds " + std::to_string(formatChunk.size) +
                       " bytes, too few for the fields up to the block alignment (14)";
    } else if (format.channels == 0) {
      verdict.refusal = Refusal::NoChannels;
      verdict.reason = chunkAt + " names 0 channels";
    } else {
      verdict.refusal = Refusal::NoRate;
      verdict.reason = chunkAt + " names a sample rate of 0";
    }
    return verdict;
  }
  // The other breaks leave one of the three unmet, so `ended` can be set here only if the WAVE
  // form and the data chunk came before the format chunk that broke off the loop.
  if (ended != wavread::kStatusOk) {
    verdict.refusal = Refusal::FormatCut;  // all three met: the format chunk ended the walk
    verdict.status = ended;
    verdict.reason = why;
    return verdict;
  }
  verdict.accepted = true;
  return verdict;
}

Failure readingFailure(const InputFile& input, Status status, const RiffWalk* walk) {
  std::string reason;
  // Other statuses need no walk and leave the reason empty.
  if (status == wavread::kErrBadWaveFile || status == wavread::kErrEndOfStream) {
    // Declared outside the inner block because `walk` may point at it until the judging is done.
    RiffWalk ownWalk;
    if (walk == nullptr) {
      ownWalk = walkRiff(input.file(), input.name());
      walk = &ownWalk;
    }
    if (walk->opened()) {
      const ScanVerdict verdict = judgeScan(*walk);
      // The reason stands only when the walk comes to the module's answer.
      if (!verdict.accepted && verdict.status == status) reason = verdict.reason;
      if (!reason.empty() && walk->cut()) reason += " (" + walkLimitWords(*walk) + ")";
    }
  }
  // A file that could not be read is explained by the input itself.
  Failure failed = input.failureFor(status);
  // Replaces any reason failureFor gave, with an empty one when no verdict matched the status.
  failed.reason = std::move(reason);
  return failed;
}

}  // namespace wavhost
