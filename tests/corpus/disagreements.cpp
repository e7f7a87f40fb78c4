// The comparisons of one corpus file, aspect by aspect. A file the module refuses is
// compared only on whether it should have been refused.
#include "corpus/disagreements.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corpus {
namespace {

using namespace wavread;

// Eight digits, "0x" and the closing null take 11 characters, so the 16-character buffer always
// suffices.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Both success codes give the same words, so a road that finishes on its first call and one that
// has more to deliver compare as equal. A refusal keeps its code, so two roads refusing with
// different statuses still disagree.
std::string describeStatus(Status status) {
  return status == kStatusOk || status == kStatusContinue ? "takes it" : "refuses it, " + hex(status);
}

// Copies up to `count` bytes from `first`, cut to what the vector holds: from 100 bytes, first 90
// and count 20 give the last 10, and first 120 gives an empty result.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::uint64_t first,
                                std::uint64_t count) {
  first = std::min<std::uint64_t>(first, bytes.size());
  // This relies on `first` having been clamped already; with a larger `first` the unsigned
  // subtraction would wrap and the cut would have no effect.
  count = std::min<std::uint64_t>(count, bytes.size() - first);
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(first);
  return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

// Adds a disagreement when two byte runs differ, saying where.
void compareBytes(Aspect aspect, const std::vector<std::uint8_t>& module,
                  const std::vector<std::uint8_t>& reference, std::vector<Disagreement>& out) {
  if (module == reference) return;
  // The form of std::mismatch with both ends stops at the end of the shorter run. When 100 bytes
  // are a prefix of 120, the position reported is 100, the shorter length.
  const auto [m, r] = std::mismatch(module.begin(), module.end(), reference.begin(), reference.end());
  const std::string where = ", first difference at byte " + std::to_string(m - module.begin());
  out.push_back({aspect, std::to_string(module.size()) + " bytes" + where,
                 std::to_string(reference.size()) + " bytes"});
}

// The texts serve as both the test and the report, so a value takes part in the comparison only if
// it is written into the string.
void compareText(Aspect aspect, const std::string& module, const std::string& reference,
                 std::vector<Disagreement>& out) {
  if (module != reference) out.push_back({aspect, module, reference});
}

// Puts six fields into one text, so a format chunk that is misread in several fields gives one
// disagreement showing them all. Both sides must be built here, as the wording is compared too.
std::string formatFields(std::uint32_t rate, std::uint32_t bytesPerSecond, std::uint32_t channels,
                         std::uint32_t blockAlign, std::uint32_t bits, std::uint32_t bytesPerSample) {
  return "rate " + std::to_string(rate) + ", " + std::to_string(bytesPerSecond) + " B/s, " +
         std::to_string(channels) + " ch, align " + std::to_string(blockAlign) + ", " +
         std::to_string(bits) + " bits, " + std::to_string(bytesPerSample) + " B/sample";
}

std::string placement(std::uint32_t offset, std::uint32_t length, std::uint32_t start, std::uint32_t end) {
  return "offset " + std::to_string(offset) + ", length " + std::to_string(length) + ", start " +
         std::to_string(start) + ", end " + std::to_string(end);
}

// Tells how far a delivery got, testing the earliest stage first: the last status is named only
// once the delivery was described and came to its end.
std::string deliveryOutcome(const ModuleDelivery& delivery) {
  if (!delivery.described) return "no description, " + describeStatus(delivery.firstStatus);
  if (!delivery.ended) return "did not come to its end";
  return "ended with " + hex(delivery.lastStatus);
}

// Holds an accepted file against two references: libsndfile's reading, when there is one, and the
// layout walked from the file's own bytes. `sound` comes from the sample-data road and `absolute`
// from the whole-file road, and their positions count from different origins.
void compareAcceptedFile(const Observation& o, std::vector<Disagreement>& out) {
  const WriterLayout& layout = o.layout;
  const ReferenceReading& reference = o.reference;
  const ModuleReading& module = o.module;
  const SoundDescription& sound = module.sampleData.description;
  const SoundDescription& absolute = module.wholeFile.description;

  // The module may accept a file that libsndfile refused. There is then no reading to compare
  // with, but the checks against the layout below still run.
  if (reference.opened) {
    compareText(Aspect::SampleRate, std::to_string(sound.sampleRate),
                std::to_string(reference.sampleRate), out);
    compareText(Aspect::Channels, std::to_string(sound.channelCount),
                std::to_string(reference.channels), out);
    compareText(Aspect::Frames, std::to_string(sound.frameCount), std::to_string(reference.frames), out);
    // A null encoding id stands for plain PCM, so the test is whether the id is null exactly when
    // libsndfile reports integer PCM.
    const bool offeredPcm = isNullGuid(module.sampleData.offeredEncoding);
    if (offeredPcm != reference.integerPcm)
      out.push_back({Aspect::Encoding, offeredPcm ? "offers PCM" : "offers the compressed-wave id",
                     encodingName(reference.encoding)});
    if (reference.rawReadable)
      compareBytes(Aspect::StoredBytes, module.sampleData.bytes, reference.rawBytes, out);
  }

  // The expected bytes per sample are a whole division of the bits: 24 bits give 3, and 4-bit
  // ADPCM gives 0.
  compareText(Aspect::FormatFields,
              formatFields(sound.sampleRate, sound.bytesPerSecond, sound.channelCount,
                           sound.blockAlign, sound.bitsPerSample, sound.bytesPerSample),
              formatFields(layout.sampleRate, layout.bytesPerSecond, layout.channels,
                           layout.blockAlign, layout.bitsPerSample, layout.bitsPerSample / 8u),
              out);
  // The size check keeps the copy inside the fixed formatExtension array, since as many bytes are
  // taken from it as the file's extension has. A longer extension is not compared.
  if (!layout.extension.empty() && layout.extension.size() <= sizeof sound.formatExtension)
    compareBytes(Aspect::Extension,
                 {sound.formatExtension, sound.formatExtension + layout.extension.size()},
                 layout.extension, out);

  // Sample-data mode counts from the first sample byte, whole-file mode from the file's.
  const auto offset = static_cast<std::uint32_t>(layout.dataOffset);
  // The description is held to the size the header declares, even if the file ends sooner; the
  // byte comparisons below use the size actually available.
  const std::uint32_t length = layout.declaredDataSize;
  // With data at byte 44 and 1000 bytes long, this road must say offset 0, start 0, end 1000, and
  // the whole-file road offset 44, start 44, end 1044.
  compareText(Aspect::DataPlacement,
              placement(sound.dataOffset, sound.dataLength, sound.soundStart, sound.soundEnd),
              placement(0, length, 0, length), out);
  // The expected end is a 32-bit sum and wraps for a placeholder size: 44 + 0xFFFFFFFF gives 43.
  // The disagreement that follows is left to the placement rule in the table of expected
  // differences.
  compareText(Aspect::DataPlacement,
              placement(absolute.dataOffset, absolute.dataLength, absolute.soundStart, absolute.soundEnd),
              placement(offset, length, offset, offset + length), out);

  const std::vector<std::uint8_t> data = slice(o.bytes, layout.dataOffset, layout.availableDataSize);
  compareBytes(Aspect::DataBytes, module.sampleData.bytes, data, out);
  // Whole-file mode must stop at the last sample byte, so chunks that follow the data are not
  // expected here.
  compareBytes(Aspect::WholeFileBytes, module.wholeFile.bytes,
               slice(o.bytes, 0, layout.dataOffset + layout.availableDataSize), out);
  compareBytes(Aspect::ViewBytes, module.streamView.bytes, data, out);

  const std::string ended = "ended with " + hex(kStatusOk);
  compareText(Aspect::Delivery, "pieces: " + deliveryOutcome(module.sampleData), "pieces: " + ended, out);
  compareText(Aspect::Delivery, "whole file: " + deliveryOutcome(module.wholeFile), "whole file: " + ended, out);
  // For the view, reaching the end is enough and its last status is not compared. A view that did
  // not end gets a text that cannot equal the expected one.
  compareText(Aspect::Delivery,
              "view: " + (module.streamView.ended ? ended : deliveryOutcome(module.streamView)),
              "view: " + ended, out);
}

}  // namespace

const char* aspectName(Aspect aspect) {
  switch (aspect) {
    case Aspect::Acceptance: return "acceptance";
    case Aspect::SampleRate: return "sample rate";
    case Aspect::Channels: return "channels";
    case Aspect::Frames: return "frames";
    case Aspect::Encoding: return "encoding";
    case Aspect::StoredBytes: return "bytes against sf_read_raw";
    case Aspect::FormatFields: return "format fields";
    case Aspect::Extension: return "format extension";
    case Aspect::DataPlacement: return "data placement";
    case Aspect::DataBytes: return "sample bytes";
    case Aspect::WholeFileBytes: return "whole-file bytes";
    case Aspect::ViewBytes: return "stream view bytes";
    case Aspect::Delivery: return "delivery";
    case Aspect::Resources: return "resources";
  }
  // Reached only by a value that is no enumerator, as every enumerator returns above.
  return "?";
}

// An empty result means full agreement. One aspect can appear more than once, since placement and
// delivery are each compared for several roads, and the caller looks up each entry separately.
std::vector<Disagreement> findDisagreements(const Observation& o) {
  std::vector<Disagreement> out;
  const ModuleReading& module = o.module;
  if (module.accepted() != o.reference.opened)
    out.push_back({Aspect::Acceptance, describeStatus(module.sampleData.firstStatus),
                   o.reference.opened ? "takes it, " + encodingName(o.reference.encoding)
                                      : "refuses it: " + o.reference.error});
  // The three roads prepare alike, so they take or refuse a file alike.
  for (const ModuleDelivery* other : {&module.wholeFile, &module.streamView})
    compareText(Aspect::Delivery, describeStatus(other->firstStatus),
                describeStatus(module.sampleData.firstStatus), out);
  if (module.leftSomethingBehind)
    out.push_back({Aspect::Resources, "held host objects, blocks or references", "nothing held"});
  // A refused file has no description or bytes worth comparing, so it stops at acceptance,
  // agreement between roads and resources.
  if (module.accepted()) compareAcceptedFile(o, out);
  return out;
}

}  // namespace corpus
