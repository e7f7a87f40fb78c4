// Writing info's record: the text report line by line, and the members of the JSON
// object in one walk that the JSON line and --field share.
#include "tools/commands/info_output.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/ids.h"
#include "common/guid_text.h"
#include "tools/report/duration_text.h"
#include "tools/report/json_line.h"
#include "tools/report/printable_text.h"
#include "tools/report/status_words.h"
#include "tools/report/utf8_text.h"
#include "tools/wav/format_names.h"
#include "tools/wav/known_ids.h"

namespace wavhost {
namespace {

using wavread::SoundDescription;
using F = InfoField;

// The extension area has no length of its own; a new instance starts with it zeroed,
// so the bytes the file supplied end at the last non-zero byte.
std::string extensionHex(const SoundDescription& sound) {
  // sizeof counts the whole area, so the scan starts at its last byte and walks back. Zero bytes
  // at the end of a supplied extension look the same as the zeroed rest and are not shown; an area
  // of zeros gives length 0.
  std::size_t length = sizeof(sound.formatExtension);
  while (length > 0 && sound.formatExtension[length - 1] == 0) --length;
  return hexBytes(sound.formatExtension, length);
}

// Appends one formatted line of a report (texts of any length are appended whole).
void appendf(std::string& text, const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  text += line;
}

// The texts of the GUIDs and statuses written for every file: a run meets only a
// handful of each, so each thread keeps the last few texts rather than format them
// anew for every file. Plain bytes only, so that the threads' copies need neither
// making nor destroying (a thread's own objects with destructors are not safe on
// every target's threads); a text too long for a slot is made into `spill`.
template <typename Key>
class RecentTexts {
 public:
  // The view returned points into a slot of this table or into `spill`, so it must be used before
  // the next call on the same thread and before `spill` changes or goes away. Keys are compared
  // byte by byte, so a Key type must have no padding or other bytes that differ between equal
  // values.
  template <typename Make>
  std::string_view of(const Key& key, Make make, std::string& spill) {
    for (std::size_t i = 0; i < count_; ++i)
      if (std::memcmp(&kept_[i].key, &key, sizeof(Key)) == 0) return {kept_[i].text, kept_[i].length};
    spill = make(key);
    // A text longer than a slot is not kept: it is made again at each call, and the view refers to
    // the caller's string.
    if (spill.size() > sizeof(Kept::text)) return spill;
    // Fills the four slots first and then replaces them in turn: the fifth distinct key overwrites
    // slot 0, the sixth slot 1. count_ stays at four from then on.
    Kept& slot = kept_[count_ < kKept ? count_++ : next_++ % kKept];
    slot.key = key;
    std::memcpy(slot.text, spill.data(), spill.size());
    slot.length = spill.size();
    return {slot.text, slot.length};
  }

 private:
  static constexpr std::size_t kKept = 4;
  struct Kept {
    Key key;
    // Not null-terminated; `length` says where the text ends.
    char text[40];  // a GUID's 38 characters, a status's 10
    std::size_t length;
  };
  Kept kept_[kKept]{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

// The table belongs to the calling thread, so worker threads can call this together without a
// lock.
std::string_view guidText(const wavread::Guid& guid, std::string& spill) {
  thread_local RecentTexts<wavread::Guid> texts;
  return texts.of(guid, [](const wavread::Guid& g) { return common::guidText(g); }, spill);
}

std::string_view statusText(Status status, std::string& spill) {
  thread_local RecentTexts<Status> texts;
  return texts.of(status, [](Status s) { return statusHex(s); }, spill);
}

// Where the headline's frames come from, in a few words and for JSON.
const char* framesSource(FramesFrom from) {
  // A new FramesFrom value falls into the default here and in framesFromName, so both switches
  // need a case for it.
  switch (from) {
    case FramesFrom::Fact: return "the fact chunk";
    case FramesFrom::Blocks: return "the blocks";
    case FramesFrom::Bits: return "the bits per sample";
    default: return "the bytes present";
  }
}

const char* framesFromName(FramesFrom from) {
  switch (from) {
    case FramesFrom::Fact: return "fact";
    case FramesFrom::Blocks: return "blocks";
    case FramesFrom::Bits: return "bits";
    default: return "bytes";
  }
}

// The module names every format tag but 1 compressed; for an extensible file whose
// samples are PCM that is its rule, not what the samples are.
std::string encodingText(const SoundState& state, const OwnReading* own) {
  // A null compression id decides alone, whatever the format chunk says. `own` may be null, and
  // then the plain compressed wording is used.
  if (wavread::isNullGuid(state.compressionId)) return "PCM";
  const std::string id = common::guidText(state.compressionId);
  if (own != nullptr && own->format && own->format->extensible && effectiveTag(*own->format) == kPcmTag)
    return "PCM (by the module's rule compressed, compression id " + id +
           ": it takes every format tag but 1 as compressed and reads those only up to 44100 Hz)";
  return "compressed, compression id " + id;
}

// Six decimals, as JsonMembers::seconds writes them, so that --field and the JSON line give the
// same digits.
std::string secondsJson(double seconds) {
  std::string text;
  appendFixed(text, seconds, 6);
  return text;
}

// A label of the text report, padded to its column.
void appendLabel(std::string& text, std::string_view label) {
  // Composed in place and appended at once (a report has a dozen): appends of a range
  // of iterators, of a repeated character, cost several times that.
  char padded[2 + 17];
  // A label of 17 characters or more would leave no gap before the value, so it is written whole
  // with one space after it and its value starts further right. Shorter labels put the value at
  // column 19 (2 of indent, 17 of label), which the continuation lines match with 19 spaces.
  if (label.size() >= 17) {
    text += "  ";
    text += label;
    text += ' ';
    return;
  }
  std::memset(padded, ' ', sizeof(padded));
  std::memcpy(padded + 2, label.data(), label.size());
  text.append(padded, sizeof(padded));
}

// One line of the text report: its label and its value.
void appendLine(std::string& text, std::string_view label, std::string_view value) {
  appendLabel(text, label);
  text += value;
  text += '\n';
}

void appendNumber(std::string& text, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so std::to_chars cannot run out of room and its error
  // code needs no look. It writes no terminator; the length comes from the returned pointer.
  char digits[24];
  text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits));
}

// The figures the text report and JSON take from the module where it read the file,
// else from the format chunk (the module copies them from there).
struct Figures {
  std::uint32_t sampleRate = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;
  // False only when the figures come from a format chunk that ends before the bits field; infoText
  // then prints words instead of a 0 that was never in the file.
  bool hasBits = true;
  std::uint32_t blockAlign = 0;
  std::uint32_t bytesPerSecond = 0;
};

Figures figuresOf(const InfoRecord& record) {
  Figures figures;
  if (record.module) {
    const SoundDescription& sound = record.module->sound;
    // Both lists fill Figures by position, and most members share one type, so a change to the
    // order of its members must be made here too or the numbers swap silently.
    figures = {sound.sampleRate, sound.channelCount, sound.bitsPerSample, true, sound.blockAlign, sound.bytesPerSecond};
  } else if (record.own && record.own->format) {
    const FormatFields& format = *record.own->format;
    figures = {format.sampleRate, format.channels, format.bitsPerSample, format.hasBits, format.blockAlign,
               format.bytesPerSecond};
  }
  return figures;
}

// Keys without a value are left out, not written empty. The region's own text is looked at only
// with hasRegion set, so it never appears without its length and purpose.
std::string cuePointsJson(const std::vector<CuePoint>& points) {
  std::vector<std::string> items;
  for (const CuePoint& point : points) {
    JsonObject object;
    object.number("id", point.id).number("frame", point.frame);
    if (!point.label.empty()) object.raw("label", point.label.json());
    if (!point.note.empty()) object.raw("note", point.note.json());
    if (point.hasRegion) {
      object.number("length", point.length).text("purpose", point.purpose);
      if (!point.text.empty()) object.raw("text", point.text.json());
    }
    items.push_back(object.str());
  }
  return jsonArray(items);
}

// Every code above 2 becomes "other", so both callers also give the number itself: samplerJson as
// typeCode, the text report in brackets.
const char* loopTypeName(std::uint32_t type) {
  switch (type) {
    case 0: return "forward";
    case 1: return "alternating";
    case 2: return "backward";
    default: return "other";
  }
}

std::string fixedJson(double value, int decimals) {
  // JSON has no way to write infinity or NaN, so such a value becomes null and the line stays
  // parseable.
  if (!std::isfinite(value)) return "null";
  std::string text;
  appendFixed(text, value, decimals);
  return text;
}

std::string samplerJson(const Sampler& sampler) {
  std::vector<std::string> loops;
  for (const SamplerLoop& loop : sampler.loops) {
    JsonObject object;
    object.number("id", loop.id).text("type", loopTypeName(loop.type)).number("typeCode", loop.type);
    object.number("start", loop.start).number("end", loop.end).number("fraction", loop.fraction).number("count", loop.count);
    loops.push_back(object.str());
  }
  JsonObject object;
  object.number("samplePeriod", sampler.samplePeriod).number("unityNote", sampler.unityNote);
  object.number("pitchFraction", sampler.pitchFraction).raw("fineTuneCents", fixedJson(sampler.fineTuneCents(), 6));
  object.raw("loops", jsonArray(loops));
  return object.str();
}

std::string instrumentJson(const Instrument& inst) {
  JsonObject object;
  // raw() with std::to_string puts the digits in unquoted, and a minus sign survives.
  object.number("unshiftedNote", inst.unshiftedNote).raw("fineTuneCents", std::to_string(inst.fineTuneCents));
  object.raw("gainDecibels", std::to_string(inst.gainDecibels)).number("lowNote", inst.lowNote);
  object.number("highNote", inst.highNote).number("lowVelocity", inst.lowVelocity).number("highVelocity", inst.highVelocity);
  return object.str();
}

// Declared ahead because acidJson uses it before its definition.
std::string wordsJson(const std::vector<std::string>& words);

std::string acidJson(const Acid& acid) {
  JsonObject object;
  object.raw("flags", wordsJson(acid.flagNames())).number("rootNote", acid.rootNote).number("beats", acid.beats);
  object.number("meterNumerator", acid.meterNumerator).number("meterDenominator", acid.meterDenominator);
  object.raw("tempo", fixedJson(acid.tempo, 6));
  return object.str();
}

std::string tagsJson(const std::vector<FileTag>& tags) {
  JsonObject object;
  // A tag with a number is written as a JSON number, any other as its text, so a reader sees
  // different types under different keys of the one object.
  for (const FileTag& tag : tags) {
    if (tag.number)
      object.number(tag.key, *tag.number);
    else
      object.raw(tag.key, tag.value.json());
  }
  return object.str();
}

std::string textsJson(const std::vector<FileText>& texts) {
  std::vector<std::string> items;
  for (const FileText& text : texts) items.push_back(text.json());
  return jsonArray(items);
}

// Unlike a FileText, which makes its own JSON, these are plain strings and need jsonString to
// quote them.
std::string wordsJson(const std::vector<std::string>& words) {
  std::vector<std::string> items;
  for (const std::string& word : words) items.push_back(jsonString(word));
  return jsonArray(items);
}

// The sampler, instrument and loop chunks, and the first lines of the XML chunks.
void appendInstrumentLines(std::string& text, const OwnReading& own) {
  if (own.sampler) {
    const Sampler& sampler = *own.sampler;
    appendLabel(text, infoLabel(F::Sampler));
    text += "unity note ";
    appendNumber(text, sampler.unityNote);
    text += ", fine tune ";
    appendFixed(text, sampler.fineTuneCents(), 3);
    text += " cents, ";
    appendNumber(text, sampler.loops.size());
    text += sampler.loops.size() == 1 ? " loop\n" : " loops\n";
    for (std::size_t i = 0; i < sampler.loops.size(); ++i) {
      const SamplerLoop& loop = sampler.loops[i];
      text.append(19, ' ');
      text += "loop ";
      // Loops are numbered from 1 in the report; the id beside it is the one stored in the file.
      appendNumber(text, i + 1);
      text += std::string(" (id ") + std::to_string(loop.id) + "): " + loopTypeName(loop.type);
      if (loop.type > 2) text += " (type " + std::to_string(loop.type) + ")";
      text += ", frames " + std::to_string(loop.start) + " to " + std::to_string(loop.end) + ", ";
      // A count of 0 means a loop without end. samplerJson leaves the 0 as it is.
      text += loop.count == 0 ? std::string("played for ever") : "played " + std::to_string(loop.count) + " times";
      text += '\n';
    }
  }
  if (own.instrument) {
    const Instrument& inst = *own.instrument;
    appendLabel(text, infoLabel(F::Instrument));
    text += "note " + std::to_string(inst.unshiftedNote) + ", fine tune " + std::to_string(inst.fineTuneCents) +
            " cents, gain " + std::to_string(inst.gainDecibels) + " dB, notes " + std::to_string(inst.lowNote) + " to " +
            std::to_string(inst.highNote) + ", velocities " + std::to_string(inst.lowVelocity) + " to " +
            std::to_string(inst.highVelocity) + "\n";
  }
  if (own.acid) {
    const Acid& acid = *own.acid;
    appendLabel(text, infoLabel(F::Acid));
    text += "root note " + std::to_string(acid.rootNote) + ", " + std::to_string(acid.beats) + " beats, meter " +
            std::to_string(acid.meterNumerator) + "/" + std::to_string(acid.meterDenominator) + ", tempo ";
    // A tempo that is not finite reads "inf" here and null in the JSON.
    if (std::isfinite(acid.tempo))
      appendFixed(text, acid.tempo, 3);
    else
      text += "inf";
    text += " bpm";
    std::string flags;
    // The separator goes in front of every flag but the first, told by `flags` still being empty,
    // so two flags give "a, b" with no comma at the end.
    for (const std::string& flag : acid.flagNames()) flags += (flags.empty() ? "" : ", ") + flag;
    if (!flags.empty()) text += " (" + flags + ")";
    text += '\n';
  }
  // The report shows only the first line of each XML chunk; writeMembers passes the whole text on.
  if (own.ixml) appendLine(text, infoLabel(F::Ixml), own.ixml->firstLine.printable());
  if (own.axml) appendLine(text, infoLabel(F::Axml), own.axml->firstLine.printable());
}

void writeOwnFormat(const OwnReading& own, InfoMembers& members) {
  // Comes before the format test because the form is known even where no format chunk was read.
  members.word(F::Form, riffFormName(own.form));
  if (!own.format) return;
  const FormatFields& format = *own.format;
  // formatTagName answers null for a tag it does not know. The number written beside it still
  // identifies the format.
  const char* name = formatTagName(format.tag);
  members.number(F::FormatTag, format.tag);
  members.word(F::FormatName, name != nullptr ? name : "unknown");
  if (format.extensible) {
    members.word(F::SubFormat, subFormatName(format.subFormat));
    // Must live until word() has taken the view, which may point into it.
    std::string spill;
    members.word(F::SubFormatId, guidText(format.subFormat, spill));
    members.number(F::ValidBitsPerSample, format.validBits);
    members.number(F::ChannelMask, format.channelMask);
  }
  members.word(F::SampleFormat, sampleFormatText(format));
  if (const std::string layout = layoutName(format); !layout.empty()) members.word(F::Layout, layout);
}

void writeOwnLength(const InfoRecord& record, const OwnReading& own, InfoMembers& members) {
  const SoundLength& length = own.length;
  members.number(F::DeclaredDataBytes, length.declaredBytes);
  members.number(F::PresentBytes, length.presentBytes);
  // Frames, seconds and their source go together: when the length is not known, all three are left
  // out instead of being given as 0. The decoded and fact counts below have their own presence and
  // do not depend on this.
  if (length.known) {
    members.number(F::PresentFrames, length.frames);
    members.seconds(F::PresentSeconds, record.seconds());
    members.word(F::FramesFrom, framesFromName(length.from));
  }
  if (length.decodedFrames) members.number(F::DecodedFrames, *length.decodedFrames);
  if (length.factFrames) members.number(F::FactFrames, *length.factFrames);
}

}  // namespace

// The order of the calls here is the order of the keys in the JSON line, since JsonMembers appends
// each as it comes. FieldMember receives the same calls and keeps one, so a member added here
// reaches both outputs without further work.
void writeMembers(const InfoRecord& record, InfoMembers& members) {
  // Without a failure the status is the success code. A failure that carries no status of its own
  // is reported as kErrFileAccess, so every record has a status.
  const Status status = record.failure ? record.failure->status.value_or(standin::kErrFileAccess) : wavread::kStatusOk;
  members.name(F::Path, record.path);
  std::string spill;
  // One `spill` serves all the calls below. That works because each word() uses its view up before
  // the next guidText can overwrite the string.
  members.word(F::Status, statusText(status, spill));
  members.word(F::StatusName, statusName(status));
  if (record.failure) {
    members.word(F::Error, record.failure->words);
    if (!record.failure->reason.empty()) members.word(F::Reason, record.failure->reason);
  }
  const OwnReading* own = record.own ? &*record.own : nullptr;
  if (record.module) {
    const SoundState& state = *record.module;
    const SoundDescription& sound = state.sound;
    members.number(F::DataOffset, sound.dataOffset);
    members.number(F::DataLength, sound.dataLength);
    members.number(F::SoundStart, sound.soundStart);
    members.number(F::SoundEnd, sound.soundEnd);
    members.number(F::FrameCount, sound.frameCount);
    members.number(F::SampleRate, sound.sampleRate);
    members.number(F::BytesPerSecond, sound.bytesPerSecond);
    members.number(F::BitsPerSample, sound.bitsPerSample);
    members.number(F::BytesPerSample, sound.bytesPerSample);
    members.number(F::ChannelCount, sound.channelCount);
    members.number(F::BlockAlign, sound.blockAlign);
    members.word(F::EncodingId, guidText(sound.encodingId, spill));
    members.word(F::TransferFormatId, guidText(sound.transferFormatId, spill));
    members.word(F::FormatExtension, extensionHex(sound));
    members.number(F::FileDataOffset, state.fileDataOffset);
    members.number(F::FileDataLength, state.fileDataLength);
    members.word(F::CompressionId, guidText(state.compressionId, spill));
  } else if (own != nullptr) {
    // The same figures from the file's own format chunk, where the module read none.
    const FormatFields& format = *own->format;
    members.number(F::SampleRate, format.sampleRate);
    members.number(F::BytesPerSecond, format.bytesPerSecond);
    if (format.hasBits) members.number(F::BitsPerSample, format.bitsPerSample);
    members.number(F::ChannelCount, format.channels);
    members.number(F::BlockAlign, format.blockAlign);
  }
  if (own != nullptr) writeOwnFormat(*own, members);
  // A file that neither the module nor the tool could read ends here, with only its path, status
  // and failure words; even the warnings list is absent.
  if (!record.module && own == nullptr) return;
  // Widened to 64 bits before the multiplication: 600,000,000 bytes per second are 4,800,000,000
  // bits, more than 32 bits hold.
  members.number(F::BitRate, std::uint64_t{figuresOf(record).bytesPerSecond} * 8);
  if (record.module) {
    const SoundDescription& sound = record.module->sound;
    // The module's own frame count over its own rate, so it can differ from PresentSeconds, which
    // comes from record.seconds(). A rate of 0 gives 0 instead of a division by zero.
    members.seconds(F::DurationSeconds, sound.sampleRate == 0 ? 0.0 : static_cast<double>(sound.frameCount) / sound.sampleRate);
  }
  if (own != nullptr) {
    writeOwnLength(record, *own, members);
    members.number(F::FileSize, own->fileSize);
    // The test of wants() comes before the JSON is built, so asking for a single field does not
    // format every tag, cue point and loop of the file. The members without this test either cost
    // little or, like the XML chunks, are passed on by reference.
    if (!own->tags.empty() && members.wants(F::Tags)) members.json(F::Tags, tagsJson(own->tags));
    if (!own->cuePoints.empty() && members.wants(F::CuePoints)) members.json(F::CuePoints, cuePointsJson(own->cuePoints));
    if (!own->codingHistory.empty() && members.wants(F::CodingHistory))
      members.json(F::CodingHistory, textsJson(own->codingHistory));
    if (own->sampler && members.wants(F::Sampler)) members.json(F::Sampler, samplerJson(*own->sampler));
    if (own->instrument && members.wants(F::Instrument)) members.json(F::Instrument, instrumentJson(*own->instrument));
    if (own->acid && members.wants(F::Acid)) members.json(F::Acid, acidJson(*own->acid));
    if (own->ixml) members.text(F::Ixml, own->ixml->whole);
    if (own->axml) members.text(F::Axml, own->axml->whole);
  }
  if (record.soundMd5) members.word(F::SoundMd5, *record.soundMd5);
  // An empty list is written as well, so a reader of the JSON finds this key for every file that
  // was read. A record with only the module's reading has no warnings to list and gets "[]".
  if (members.wants(F::Warnings)) members.json(F::Warnings, own != nullptr ? wordsJson(own->warnings) : "[]");
}

const std::vector<std::string_view>& infoFieldNames() {
  // Built once, on the first call; the language makes that safe when several threads call at the
  // same time. The views point at the keys of the kInfoFields table, so nothing is copied.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> keys;
    for (const InfoFieldRow& row : kInfoFields) keys.push_back(row.key);
    return keys;
  }();
  return names;
}

std::optional<InfoField> infoFieldNamed(std::string_view name) {
  // The name must match a key exactly, including upper and lower case.
  for (const InfoFieldRow& row : kInfoFields)
    if (row.key == name) return row.field;
  return std::nullopt;
}

namespace {

// Text that JSON takes as it stands: printable ASCII without quotes or backslashes,
// as the tool's own words and most names are.
constexpr bool plainJson(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed; as unsigned
    // values they fail the 0x7F test and go to jsonString. The function is constexpr so that the
    // static_assert below can run it over the keys.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

void appendJsonText(std::string& out, std::string_view text) {
  if (!plainJson(text)) {
    out += jsonString(text);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// The JSON line, written member by member into one string.
class JsonMembers final : public InfoMembers {
 public:
  JsonMembers() {
    line.reserve(1024);
    // The constructor opens the object and infoJson closes it, so `line` is not complete JSON in
    // between.
    line += '{';
  }
  void number(InfoField field, std::uint64_t value) override {
    member(field);
    appendNumber(line, value);
  }
  void seconds(InfoField field, double value) override {
    member(field);
    appendFixed(line, value, 6);
  }
  void word(InfoField field, std::string_view value) override {
    member(field);
    appendJsonText(line, value);
  }
  void name(InfoField field, const std::string& value) override {
    word(field, value);
    // Takes the next enumerator as the hex field, so name() may only be called with a field whose
    // hex follows it directly. The static_assert below checks this for Path.
    if (!isUtf8(value)) word(static_cast<InfoField>(static_cast<std::size_t>(field) + 1), nameHex(value));
  }
  void text(InfoField field, const FileText& value) override {
    member(field);
    line += value.json();
  }
  // The value goes in unchecked and must already be valid JSON.
  void json(InfoField field, const std::string& json) override {
    member(field);
    line += json;
  }
  std::string line;

 private:
  // The separator, the quoted key and the colon in one append (the keys are plain
  // ASCII): a line has some forty members.
  void member(InfoField field) {
    const std::string_view key = infoKey(field);
    char head[40];
    std::size_t length = 0;
    // More than the opening brace in the line means that a member stands before this one, so a
    // comma is due; the first member gets none.
    if (line.size() > 1) head[length++] = ',';
    head[length++] = '"';
    // Copies without a bounds check. A key may have 36 characters at most, since a comma, two
    // quotes and a colon share the 40 bytes; the static_assert after the class stops the build for
    // a longer one.
    std::memcpy(head + length, key.data(), key.size());
    length += key.size();
    head[length++] = '"';
    head[length++] = ':';
    line.append(head, length);
  }
};
static_assert([] {
  for (const InfoFieldRow& row : kInfoFields)
    if (row.key.size() + 4 > 40 || !plainJson(row.key)) return false;
  return true;
}(), "a JSON key too long for JsonMembers::member, or one that needs escapes");

// A name's hex stands in the field after the name's own.
static_assert(static_cast<std::size_t>(F::PathHex) == static_cast<std::size_t>(F::Path) + 1);

// Keeps the one member --field asks for.
class FieldMember final : public InfoMembers {
 public:
  explicit FieldMember(InfoField wanted) : wanted_(wanted) {}
  // Turns down every field but the wanted one, which spares writeMembers the building of the
  // larger JSON values.
  bool wants(InfoField field) const override { return field == wanted_; }
  void number(InfoField field, std::uint64_t value) override {
    if (field == wanted_) found = std::to_string(value);
  }
  void seconds(InfoField field, double value) override {
    if (field == wanted_) found = secondsJson(value);
  }
  void word(InfoField field, std::string_view value) override {
    // Printable text without quotes or JSON escapes, unlike the same member in the JSON line.
    if (field == wanted_) found = printableText(std::string(value));
  }
  void name(InfoField field, const std::string& value) override {
    if (field == wanted_) found = printableText(value);
    // A name that is not UTF-8 also has its bytes in hex, as the JSON gives them.
    if (static_cast<std::size_t>(wanted_) == static_cast<std::size_t>(field) + 1 && !isUtf8(value))
      found = nameHex(value);
  }
  void text(InfoField field, const FileText& value) override {
    if (field == wanted_) found = value.printable();
  }
  void json(InfoField field, const std::string& json) override {
    if (field == wanted_) found = json;
  }
  // Still empty after the walk when this record has no such member, for example a tag list in a
  // file without tags.
  std::optional<std::string> found;

 private:
  InfoField wanted_;
};

}  // namespace

std::string infoJson(const InfoRecord& record) {
  JsonMembers members;
  writeMembers(record, members);
  members.line += "}\n";
  // A member of a local object is not moved from by itself on return; without std::move the whole
  // line would be copied.
  return std::move(members.line);
}

std::optional<std::string> infoField(const InfoRecord& record, std::string_view name) {
  const std::optional<InfoField> field = infoFieldNamed(name);
  // An unknown name and a field that this record lacks both come back as nothing; infoFieldNamed
  // tells the two apart.
  if (!field) return std::nullopt;
  FieldMember member(*field);
  writeMembers(record, member);
  return member.found;
}

std::string infoFailureLine(const InfoRecord& record) {
  // No failure gives an empty string, without even a line end, so the result can be written out as
  // it is.
  if (!record.failure) return {};
  return printableText(record.path) + ": " + printableText(record.failure->message()) + "\n";
}

std::string infoText(const InfoRecord& record) {
  // Everything below rests on this test: where the module's reading is missing, `own` is not null
  // and is used without another look.
  if (!record.module && !record.own) return {};
  const OwnReading* own = record.own ? &*record.own : nullptr;
  const Figures figures = figuresOf(record);
  std::string text;
  text.reserve(768);
  text += printableText(record.path);
  text += '\n';
  // Where the module does not read the file, its verdict heads what the tool reads.
  if (record.failure) {
    appendLabel(text, infoLabel(F::Error));
    text += "refuses the file: ";
    text += printableText(record.failure->message());
    text += '\n';
  }
  // Only a form other than plain RIFF gets a line, while the JSON names the form of every file the
  // tool read.
  if (own != nullptr && own->form != RiffForm::Riff) appendLine(text, infoLabel(F::Form), riffFormWords(own->form));
  if (own != nullptr && own->format) {
    const FormatFields& format = *own->format;
    appendLine(text, infoLabel(F::FormatTag), formatText(format));
    if (format.extensible)
      appendf(text, "                   %u valid bits, channel mask 0x%X (%s)\n", static_cast<unsigned>(format.validBits),
              static_cast<unsigned>(format.channelMask), channelMaskNames(format.channelMask).c_str());
    appendLine(text, infoLabel(F::SampleFormat), sampleFormatText(format));
  }
  if (record.module) appendLine(text, infoLabel(F::CompressionId), encodingText(*record.module, own));
  appendLabel(text, infoLabel(F::SampleRate));
  appendNumber(text, figures.sampleRate);
  text += " Hz\n";
  appendLabel(text, infoLabel(F::ChannelCount));
  appendNumber(text, figures.channels);
  if (own != nullptr && own->format) {
    if (const std::string layout = layoutName(*own->format); !layout.empty()) {
      text += " (";
      text += layout;
      text += ')';
    }
  }
  text += '\n';
  appendLabel(text, infoLabel(F::BitsPerSample));
  if (figures.hasBits)
    appendNumber(text, figures.bits);
  else
    text += "none (the format chunk ends before it)";
  text += '\n';
  appendLabel(text, infoLabel(F::BlockAlign));
  appendNumber(text, figures.blockAlign);
  text += " bytes\n";
  appendLabel(text, infoLabel(F::BytesPerSecond));
  appendNumber(text, figures.bytesPerSecond);
  text += '\n';
  if (figures.bytesPerSecond != 0) {
    appendLabel(text, infoLabel(F::BitRate));
    // The 8.0 makes this a floating-point product, so large rates do not wrap. 176400 bytes per
    // second give 1411.2 kbit/s.
    appendFixed(text, figures.bytesPerSecond * 8.0 / 1000.0, 1);
    text += " kbit/s\n";
  }
  // The headline counts what the file holds; the module's figures stand beside it
  // where they differ.
  const std::uint64_t frames = record.frames();
  const bool differ = record.framesDiffer();
  const SoundDescription* sound = record.module ? &record.module->sound : nullptr;
  appendLabel(text, infoLabel(F::PresentFrames));
  // This branch reads both `own` and `sound` without a test, so it relies on framesDiffer() being
  // true only where both readings exist.
  if (differ) {
    appendNumber(text, frames);
    text += " (from ";
    text += framesSource(own->length.from);
    text += "; the module's description: ";
    appendNumber(text, static_cast<unsigned>(sound->frameCount));
    text += ')';
  } else if (sound == nullptr && !own->length.known) {
    text += "unknown (nothing in the file tells them)";
  } else {
    appendNumber(text, frames);
  }
  text += '\n';
  if (figures.sampleRate == 0) {
    appendLine(text, infoLabel(F::PresentSeconds), "unknown (no sample rate)");
  } else if (sound != nullptr || own->length.known) {
    const double seconds = record.seconds();
    appendLabel(text, infoLabel(F::PresentSeconds));
    text += secondsText(seconds);
    text += " s (";
    text += clockDuration(seconds);
    text += ')';
    if (differ) {
      text += "; the module's description: ";
      // This division needs no test for zero: with a module reading, figures.sampleRate is this
      // same rate, and 0 was dealt with above.
      text += secondsText(static_cast<double>(sound->frameCount) / sound->sampleRate);
      text += " s";
    }
    text += '\n';
  }
  appendLabel(text, infoLabel(F::FileDataOffset));
  if (sound != nullptr) {
    appendNumber(text, static_cast<unsigned>(record.module->fileDataLength));
    text += " bytes at offset ";
    appendNumber(text, static_cast<unsigned>(record.module->fileDataOffset));
    text += '\n';
    const std::string extension = extensionHex(*sound);
    // Both arms are made string_views so that they share one type and nothing is copied;
    // `extension` outlives the call.
    appendLine(text, infoLabel(F::FormatExtension), extension.empty() ? std::string_view("none") : std::string_view(extension));
  } else {
    // Without the module, the place and size of the samples come from the tool's own reading, and
    // there is no extension line because that area belongs to the module's description.
    appendNumber(text, own->length.presentBytes);
    text += " bytes at offset ";
    appendNumber(text, own->dataOffset);
    text += '\n';
  }
  // A record with only the module's reading ends here, without even its MD5 line; the rest needs
  // the tool's own reading.
  if (own == nullptr) return text;
  appendLabel(text, infoLabel(F::FileSize));
  appendNumber(text, own->fileSize);
  text += " bytes\n";
  // Each tag brings its own label instead of one from infoLabel, and a long one takes the unpadded
  // path of appendLabel.
  for (const FileTag& tag : own->tags) appendLine(text, tag.label, tag.value.printable());
  for (const CuePoint& point : own->cuePoints) {
    appendLabel(text, infoLabel(F::CuePoints));
    appendNumber(text, point.id);
    text += " at frame ";
    appendNumber(text, point.frame);
    // The time is added only when there is a rate to divide by: frame 66150 at 44100 is 1.5
    // seconds.
    if (figures.sampleRate != 0) text += " (" + secondsText(static_cast<double>(point.frame) / figures.sampleRate) + " s)";
    if (!point.label.empty()) text += ": " + point.label.printable();
    if (!point.note.empty()) text += " (note: " + point.note.printable() + ")";
    if (point.hasRegion) {
      text += "; region of ";
      appendNumber(text, point.length);
      text += " frames";
      if (figures.sampleRate != 0) text += " (" + secondsText(static_cast<double>(point.length) / figures.sampleRate) + " s)";
      // The purpose is an id taken from the file, so it goes through printableId before it is
      // shown.
      text += ", purpose '" + printableId(point.purpose) + "'";
      if (!point.text.empty()) text += ": " + point.text.printable();
    }
    text += '\n';
  }
  for (std::size_t i = 0; i < own->codingHistory.size(); ++i) {
    // Only the first line carries the label. The others are indented by the 19 columns that
    // appendLabel fills, which keeps the text aligned.
    if (i == 0)
      appendLabel(text, infoLabel(F::CodingHistory));
    else
      text.append(19, ' ');
    text += own->codingHistory[i].printable();
    text += '\n';
  }
  appendInstrumentLines(text, *own);
  if (record.soundMd5) appendLine(text, infoLabel(F::SoundMd5), *record.soundMd5);
  // Warnings come last and use a colon instead of the padded column.
  for (const std::string& warning : own->warnings) {
    text += "  ";
    text += infoLabel(F::Warnings);
    text += ": ";
    text += printableText(warning);
    text += '\n';
  }
  return text;
}

}  // namespace wavhost
