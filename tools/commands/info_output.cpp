// Writing info's record: the text report line by line, and the members of the JSON
// object in one walk that the JSON line and --field share.
#include "tools/commands/info_output.h"

#include <charconv>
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

// The extension area has no length of its own; a new instance starts with it zeroed,
// so the bytes the file supplied end at the last non-zero byte.
std::string extensionHex(const SoundDescription& sound) {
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
  template <typename Make>
  std::string_view of(const Key& key, Make make, std::string& spill) {
    for (std::size_t i = 0; i < count_; ++i)
      if (std::memcmp(&kept_[i].key, &key, sizeof(Key)) == 0) return {kept_[i].text, kept_[i].length};
    spill = make(key);
    if (spill.size() > sizeof(Kept::text)) return spill;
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
    char text[40];  // a GUID's 38 characters, a status's 10
    std::size_t length;
  };
  Kept kept_[kKept]{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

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
  if (wavread::isNullGuid(state.compressionId)) return "PCM";
  const std::string id = common::guidText(state.compressionId);
  if (own != nullptr && own->format && own->format->extensible && effectiveTag(*own->format) == kPcmTag)
    return "PCM (by the module's rule compressed, compression id " + id +
           ": it takes every format tag but 1 as compressed and reads those only up to 44100 Hz)";
  return "compressed, compression id " + id;
}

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
  char digits[24];
  text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits));
}

// The figures the text report and JSON take from the module where it read the file,
// else from the format chunk (the module copies them from there).
struct Figures {
  std::uint32_t sampleRate = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;
  bool hasBits = true;
  std::uint32_t blockAlign = 0;
  std::uint32_t bytesPerSecond = 0;
};

Figures figuresOf(const InfoRecord& record) {
  Figures figures;
  if (record.module) {
    const SoundDescription& sound = record.module->sound;
    figures = {sound.sampleRate, sound.channelCount, sound.bitsPerSample, true, sound.blockAlign, sound.bytesPerSecond};
  } else if (record.own && record.own->format) {
    const FormatFields& format = *record.own->format;
    figures = {format.sampleRate, format.channels, format.bitsPerSample, format.hasBits, format.blockAlign,
               format.bytesPerSecond};
  }
  return figures;
}

std::string cuePointsJson(const std::vector<CuePoint>& points) {
  std::vector<std::string> items;
  for (const CuePoint& point : points) {
    JsonObject object;
    object.number("id", point.id).number("frame", point.frame);
    if (!point.label.empty()) object.raw("label", point.label.json());
    if (!point.note.empty()) object.raw("note", point.note.json());
    items.push_back(object.str());
  }
  return jsonArray(items);
}

std::string tagsJson(const std::vector<FileTag>& tags) {
  JsonObject object;
  for (const FileTag& tag : tags) object.raw(tag.key, tag.value.json());
  return object.str();
}

std::string textsJson(const std::vector<FileText>& texts) {
  std::vector<std::string> items;
  for (const FileText& text : texts) items.push_back(text.json());
  return jsonArray(items);
}

std::string wordsJson(const std::vector<std::string>& words) {
  std::vector<std::string> items;
  for (const std::string& word : words) items.push_back(jsonString(word));
  return jsonArray(items);
}

void writeOwnFormat(const OwnReading& own, InfoMembers& members) {
  members.word("form", riffFormName(own.form));
  if (!own.format) return;
  const FormatFields& format = *own.format;
  const char* name = formatTagName(format.tag);
  members.number("formatTag", format.tag);
  members.word("formatName", name != nullptr ? name : "unknown");
  if (format.extensible) {
    members.word("subFormat", subFormatName(format.subFormat));
    std::string spill;
    members.word("subFormatId", guidText(format.subFormat, spill));
    members.number("validBitsPerSample", format.validBits);
    members.number("channelMask", format.channelMask);
  }
  members.word("sampleFormat", sampleFormatText(format));
  if (const std::string layout = layoutName(format); !layout.empty()) members.word("layout", layout);
}

void writeOwnLength(const InfoRecord& record, const OwnReading& own, InfoMembers& members) {
  const SoundLength& length = own.length;
  members.number("declaredDataBytes", length.declaredBytes);
  members.number("presentBytes", length.presentBytes);
  if (length.known) {
    members.number("presentFrames", length.frames);
    members.seconds("presentSeconds", record.seconds());
    members.word("framesFrom", framesFromName(length.from));
  }
  if (length.decodedFrames) members.number("decodedFrames", *length.decodedFrames);
  if (length.factFrames) members.number("factFrames", *length.factFrames);
}

}  // namespace

void writeMembers(const InfoRecord& record, InfoMembers& members) {
  const Status status = record.failure ? record.failure->status.value_or(standin::kErrFileAccess) : wavread::kStatusOk;
  members.name("path", record.path);
  std::string spill;
  members.word("status", statusText(status, spill));
  members.word("statusName", statusName(status));
  if (record.failure) {
    members.word("error", record.failure->words);
    if (!record.failure->reason.empty()) members.word("reason", record.failure->reason);
  }
  const OwnReading* own = record.own ? &*record.own : nullptr;
  if (record.module) {
    const SoundState& state = *record.module;
    const SoundDescription& sound = state.sound;
    members.number("dataOffset", sound.dataOffset);
    members.number("dataLength", sound.dataLength);
    members.number("soundStart", sound.soundStart);
    members.number("soundEnd", sound.soundEnd);
    members.number("frameCount", sound.frameCount);
    members.number("sampleRate", sound.sampleRate);
    members.number("bytesPerSecond", sound.bytesPerSecond);
    members.number("bitsPerSample", sound.bitsPerSample);
    members.number("bytesPerSample", sound.bytesPerSample);
    members.number("channelCount", sound.channelCount);
    members.number("blockAlign", sound.blockAlign);
    members.word("encodingId", guidText(sound.encodingId, spill));
    members.word("transferFormatId", guidText(sound.transferFormatId, spill));
    members.word("formatExtension", extensionHex(sound));
    members.number("fileDataOffset", state.fileDataOffset);
    members.number("fileDataLength", state.fileDataLength);
    members.word("compressionId", guidText(state.compressionId, spill));
  } else if (own != nullptr) {
    // The same figures from the file's own format chunk, where the module read none.
    const FormatFields& format = *own->format;
    members.number("sampleRate", format.sampleRate);
    members.number("bytesPerSecond", format.bytesPerSecond);
    if (format.hasBits) members.number("bitsPerSample", format.bitsPerSample);
    members.number("channelCount", format.channels);
    members.number("blockAlign", format.blockAlign);
  }
  if (own != nullptr) writeOwnFormat(*own, members);
  if (!record.module && own == nullptr) return;
  members.number("bitRate", std::uint64_t{figuresOf(record).bytesPerSecond} * 8);
  if (record.module) {
    const SoundDescription& sound = record.module->sound;
    members.seconds("durationSeconds", sound.sampleRate == 0 ? 0.0 : static_cast<double>(sound.frameCount) / sound.sampleRate);
  }
  if (own != nullptr) {
    writeOwnLength(record, *own, members);
    members.number("fileSize", own->fileSize);
    if (!own->tags.empty() && members.wants("tags")) members.json("tags", tagsJson(own->tags));
    if (!own->cuePoints.empty() && members.wants("cuePoints")) members.json("cuePoints", cuePointsJson(own->cuePoints));
    if (!own->codingHistory.empty() && members.wants("codingHistory"))
      members.json("codingHistory", textsJson(own->codingHistory));
  }
  if (members.wants("warnings")) members.json("warnings", own != nullptr ? wordsJson(own->warnings) : "[]");
}

const std::vector<std::string_view>& infoFieldNames() {
  static const std::vector<std::string_view> names = {
      "path", "pathHex", "status", "statusName", "error", "reason", "dataOffset", "dataLength", "soundStart",
      "soundEnd", "frameCount", "sampleRate", "bytesPerSecond", "bitsPerSample", "bytesPerSample", "channelCount",
      "blockAlign", "encodingId", "transferFormatId", "formatExtension", "fileDataOffset", "fileDataLength",
      "compressionId", "form", "formatTag", "formatName", "subFormat", "subFormatId", "validBitsPerSample",
      "channelMask", "sampleFormat", "layout", "bitRate", "durationSeconds", "declaredDataBytes", "presentBytes",
      "presentFrames", "presentSeconds", "framesFrom", "decodedFrames", "factFrames", "fileSize", "tags",
      "cuePoints", "codingHistory", "warnings"};
  return names;
}

namespace {

// Text that JSON takes as it stands: printable ASCII without quotes or backslashes,
// as the tool's own words and most names are.
bool plainJson(std::string_view text) {
  for (const char c : text) {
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
    line += '{';
  }
  void number(std::string_view key, std::uint64_t value) override {
    member(key);
    appendNumber(line, value);
  }
  void seconds(std::string_view key, double value) override {
    member(key);
    appendFixed(line, value, 6);
  }
  void word(std::string_view key, std::string_view value) override {
    member(key);
    appendJsonText(line, value);
  }
  void name(std::string_view key, const std::string& value) override {
    word(key, value);
    if (!isUtf8(value)) word(std::string(key) + "Hex", nameHex(value));
  }
  void text(std::string_view key, const FileText& value) override {
    member(key);
    line += value.json();
  }
  void json(std::string_view key, const std::string& json) override {
    member(key);
    line += json;
  }
  std::string line;

 private:
  // The separator, the quoted key and the colon in one append where the key is plain
  // (the tool's own keys are): a line has some forty members.
  void member(std::string_view key) {
    char head[40];
    if (key.size() + 4 > sizeof(head) || !plainJson(key)) {
      if (line.size() > 1) line += ',';
      appendJsonText(line, key);
      line += ':';
      return;
    }
    std::size_t length = 0;
    if (line.size() > 1) head[length++] = ',';
    head[length++] = '"';
    std::memcpy(head + length, key.data(), key.size());
    length += key.size();
    head[length++] = '"';
    head[length++] = ':';
    line.append(head, length);
  }
};

// Keeps the one member --field asks for.
class FieldMember final : public InfoMembers {
 public:
  explicit FieldMember(std::string_view wanted) : wanted_(wanted) {}
  bool wants(std::string_view key) const override { return key == wanted_; }
  void number(std::string_view key, std::uint64_t value) override {
    if (key == wanted_) found = std::to_string(value);
  }
  void seconds(std::string_view key, double value) override {
    if (key == wanted_) found = secondsJson(value);
  }
  void word(std::string_view key, std::string_view value) override {
    if (key == wanted_) found = printableText(std::string(value));
  }
  void name(std::string_view key, const std::string& value) override {
    if (key == wanted_) found = printableText(value);
    // A name that is not UTF-8 also has its bytes in hex, as the JSON gives them.
    if (wanted_.size() == key.size() + 3 && wanted_.substr(0, key.size()) == key && wanted_.substr(key.size()) == "Hex" &&
        !isUtf8(value))
      found = nameHex(value);
  }
  void text(std::string_view key, const FileText& value) override {
    if (key == wanted_) found = value.printable();
  }
  void json(std::string_view key, const std::string& json) override {
    if (key == wanted_) found = json;
  }
  std::optional<std::string> found;

 private:
  std::string_view wanted_;
};

}  // namespace

std::string infoJson(const InfoRecord& record) {
  JsonMembers members;
  writeMembers(record, members);
  members.line += "}\n";
  return std::move(members.line);
}

std::optional<std::string> infoField(const InfoRecord& record, std::string_view name) {
  FieldMember member(name);
  writeMembers(record, member);
  return member.found;
}

std::string infoFailureLine(const InfoRecord& record) {
  if (!record.failure) return {};
  return printableText(record.path) + ": " + printableText(record.failure->message()) + "\n";
}

std::string infoText(const InfoRecord& record) {
  if (!record.module && !record.own) return {};
  const OwnReading* own = record.own ? &*record.own : nullptr;
  const Figures figures = figuresOf(record);
  std::string text;
  text.reserve(768);
  text += printableText(record.path);
  text += '\n';
  // Where the module does not read the file, its verdict heads what the tool reads.
  if (record.failure) {
    appendLabel(text, "module");
    text += "refuses the file: ";
    text += printableText(record.failure->message());
    text += '\n';
  }
  if (own != nullptr && own->form != RiffForm::Riff) appendLine(text, "form", riffFormWords(own->form));
  if (own != nullptr && own->format) {
    const FormatFields& format = *own->format;
    appendLine(text, "format", formatText(format));
    if (format.extensible)
      appendf(text, "                   %u valid bits, channel mask 0x%X (%s)\n", static_cast<unsigned>(format.validBits),
              static_cast<unsigned>(format.channelMask), channelMaskNames(format.channelMask).c_str());
    appendLine(text, "sample format", sampleFormatText(format));
  }
  if (record.module) appendLine(text, "encoding", encodingText(*record.module, own));
  appendLabel(text, "sample rate");
  appendNumber(text, figures.sampleRate);
  text += " Hz\n";
  appendLabel(text, "channels");
  appendNumber(text, figures.channels);
  if (own != nullptr && own->format) {
    if (const std::string layout = layoutName(*own->format); !layout.empty()) {
      text += " (";
      text += layout;
      text += ')';
    }
  }
  text += '\n';
  appendLabel(text, "bits per sample");
  if (figures.hasBits)
    appendNumber(text, figures.bits);
  else
    text += "none (the format chunk ends before it)";
  text += '\n';
  appendLabel(text, "block align");
  appendNumber(text, figures.blockAlign);
  text += " bytes\n";
  appendLabel(text, "bytes per second");
  appendNumber(text, figures.bytesPerSecond);
  text += '\n';
  if (figures.bytesPerSecond != 0) {
    appendLabel(text, "bit rate");
    appendFixed(text, figures.bytesPerSecond * 8.0 / 1000.0, 1);
    text += " kbit/s\n";
  }
  // The headline counts what the file holds; the module's figures stand beside it
  // where they differ.
  const std::uint64_t frames = record.frames();
  const bool differ = record.framesDiffer();
  const SoundDescription* sound = record.module ? &record.module->sound : nullptr;
  appendLabel(text, "frames");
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
    appendLine(text, "duration", "unknown (no sample rate)");
  } else if (sound != nullptr || own->length.known) {
    const double seconds = record.seconds();
    appendLabel(text, "duration");
    text += secondsText(seconds);
    text += " s (";
    text += clockDuration(seconds);
    text += ')';
    if (differ) {
      text += "; the module's description: ";
      text += secondsText(static_cast<double>(sound->frameCount) / sound->sampleRate);
      text += " s";
    }
    text += '\n';
  }
  appendLabel(text, "data");
  if (sound != nullptr) {
    appendNumber(text, static_cast<unsigned>(record.module->fileDataLength));
    text += " bytes at offset ";
    appendNumber(text, static_cast<unsigned>(record.module->fileDataOffset));
    text += '\n';
    const std::string extension = extensionHex(*sound);
    appendLine(text, "extension", extension.empty() ? std::string_view("none") : std::string_view(extension));
  } else {
    appendNumber(text, own->length.presentBytes);
    text += " bytes at offset ";
    appendNumber(text, own->dataOffset);
    text += '\n';
  }
  if (own == nullptr) return text;
  appendLabel(text, "file size");
  appendNumber(text, own->fileSize);
  text += " bytes\n";
  for (const FileTag& tag : own->tags) appendLine(text, tag.label, tag.value.printable());
  for (const CuePoint& point : own->cuePoints) {
    appendLabel(text, "cue point");
    appendNumber(text, point.id);
    text += " at frame ";
    appendNumber(text, point.frame);
    if (figures.sampleRate != 0) text += " (" + secondsText(static_cast<double>(point.frame) / figures.sampleRate) + " s)";
    if (!point.label.empty()) text += ": " + point.label.printable();
    if (!point.note.empty()) text += " (note: " + point.note.printable() + ")";
    text += '\n';
  }
  for (std::size_t i = 0; i < own->codingHistory.size(); ++i) {
    if (i == 0)
      appendLabel(text, "coding history");
    else
      text.append(19, ' ');
    text += own->codingHistory[i].printable();
    text += '\n';
  }
  for (const std::string& warning : own->warnings) {
    text += "  warning: ";
    text += printableText(warning);
    text += '\n';
  }
  return text;
}

}  // namespace wavhost
