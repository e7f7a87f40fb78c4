// Writing info's record: the text report line by line, and the members of the JSON
// object in one walk that the JSON line and --field share.
#include "tools/commands/info_output.h"

#include <cstdarg>
#include <cstdio>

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

const char* formWords(RiffForm form) {
  switch (form) {
    case RiffForm::Rifx: return "RIFX, big-endian";
    case RiffForm::Rf64: return "RF64, 64-bit sizes";
    default: return "RIFF";
  }
}

const char* formName(RiffForm form) {
  switch (form) {
    case RiffForm::Rifx: return "RIFX";
    case RiffForm::Rf64: return "RF64";
    default: return "RIFF";
  }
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

std::string bitRateText(std::uint32_t bytesPerSecond) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.1f kbit/s", bytesPerSecond * 8.0 / 1000.0);
  return text;
}

std::string secondsJson(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6f", seconds);
  return text;
}

// A label of the text report, padded to its column.
std::string labelled(const std::string& label) {
  std::string text = "  " + label;
  if (text.size() < 19) text.resize(19, ' ');
  else text += ' ';
  return text;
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
  members.word("form", formName(own.form));
  if (!own.format) return;
  const FormatFields& format = *own.format;
  const char* name = formatTagName(format.tag);
  members.number("formatTag", format.tag);
  members.word("formatName", name != nullptr ? name : "unknown");
  if (format.extensible) {
    members.word("subFormat", subFormatName(format.subFormat));
    members.word("subFormatId", common::guidText(format.subFormat));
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
  members.word("status", statusHex(status));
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
    members.word("encodingId", common::guidText(sound.encodingId));
    members.word("transferFormatId", common::guidText(sound.transferFormatId));
    members.word("formatExtension", extensionHex(sound));
    members.number("fileDataOffset", state.fileDataOffset);
    members.number("fileDataLength", state.fileDataLength);
    members.word("compressionId", common::guidText(state.compressionId));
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

class JsonMembers final : public InfoMembers {
 public:
  void number(std::string_view key, std::uint64_t value) override { object.number(key, value); }
  void seconds(std::string_view key, double value) override { object.raw(key, secondsJson(value)); }
  void word(std::string_view key, std::string_view value) override { object.text(key, value); }
  void name(std::string_view key, const std::string& value) override { object.name(key, value); }
  void text(std::string_view key, const FileText& value) override { object.raw(key, value.json()); }
  void json(std::string_view key, const std::string& json) override { object.raw(key, json); }
  JsonObject object;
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
        !isUtf8(value)) {
      static const char digits[] = "0123456789abcdef";
      std::string hex;
      for (const char c : value) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
      }
      found = hex;
    }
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
  return members.object.str() + "\n";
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
  std::string text = printableText(record.path) + "\n";
  // Where the module does not read the file, its verdict heads what the tool reads.
  if (record.failure) text += labelled("module") + "refuses the file: " + printableText(record.failure->message()) + "\n";
  if (own != nullptr && own->form != RiffForm::Riff) text += labelled("form") + formWords(own->form) + "\n";
  if (own != nullptr && own->format) {
    const FormatFields& format = *own->format;
    text += labelled("format") + formatText(format) + "\n";
    if (format.extensible)
      appendf(text, "                   %u valid bits, channel mask 0x%X (%s)\n", static_cast<unsigned>(format.validBits),
              static_cast<unsigned>(format.channelMask), channelMaskNames(format.channelMask).c_str());
    text += labelled("sample format") + sampleFormatText(format) + "\n";
  }
  if (record.module) text += labelled("encoding") + encodingText(*record.module, own) + "\n";
  appendf(text, "  sample rate      %u Hz\n", static_cast<unsigned>(figures.sampleRate));
  const std::string layout = own != nullptr && own->format ? layoutName(*own->format) : std::string();
  text += labelled("channels") + std::to_string(figures.channels) + (layout.empty() ? "" : " (" + layout + ")") + "\n";
  if (figures.hasBits)
    appendf(text, "  bits per sample  %u\n", static_cast<unsigned>(figures.bits));
  else
    text += labelled("bits per sample") + "none (the format chunk ends before it)\n";
  appendf(text, "  block align      %u bytes\n", static_cast<unsigned>(figures.blockAlign));
  appendf(text, "  bytes per second %u\n", static_cast<unsigned>(figures.bytesPerSecond));
  if (figures.bytesPerSecond != 0) text += labelled("bit rate") + bitRateText(figures.bytesPerSecond) + "\n";
  // The headline counts what the file holds; the module's figures stand beside it
  // where they differ.
  const std::uint64_t frames = record.frames();
  const bool differ = record.framesDiffer();
  const SoundDescription* sound = record.module ? &record.module->sound : nullptr;
  if (differ)
    appendf(text, "  frames           %llu (from %s; the module's description: %u)\n", static_cast<unsigned long long>(frames),
            framesSource(own->length.from), static_cast<unsigned>(sound->frameCount));
  else if (sound == nullptr && !own->length.known)
    text += labelled("frames") + "unknown (nothing in the file tells them)\n";
  else
    appendf(text, "  frames           %llu\n", static_cast<unsigned long long>(frames));
  if (figures.sampleRate == 0) {
    text += labelled("duration") + "unknown (no sample rate)\n";
  } else if (sound != nullptr || own->length.known) {
    const double seconds = record.seconds();
    text += labelled("duration") + secondsText(seconds) + " s (" + clockDuration(seconds) + ")";
    if (differ)
      text += "; the module's description: " + secondsText(static_cast<double>(sound->frameCount) / sound->sampleRate) + " s";
    text += "\n";
  }
  if (sound != nullptr) {
    appendf(text, "  data             %u bytes at offset %u\n", static_cast<unsigned>(record.module->fileDataLength),
            static_cast<unsigned>(record.module->fileDataOffset));
    const std::string extension = extensionHex(*sound);
    text += labelled("extension") + (extension.empty() ? "none" : extension) + "\n";
  } else {
    appendf(text, "  data             %llu bytes at offset %llu\n", static_cast<unsigned long long>(own->length.presentBytes),
            static_cast<unsigned long long>(own->dataOffset));
  }
  if (own == nullptr) return text;
  appendf(text, "  file size        %llu bytes\n", static_cast<unsigned long long>(own->fileSize));
  for (const FileTag& tag : own->tags) text += labelled(tag.label) + tag.value.printable() + "\n";
  for (const CuePoint& point : own->cuePoints) {
    text += labelled("cue point") + std::to_string(point.id) + " at frame " + std::to_string(point.frame);
    if (figures.sampleRate != 0) text += " (" + secondsText(static_cast<double>(point.frame) / figures.sampleRate) + " s)";
    if (!point.label.empty()) text += ": " + point.label.printable();
    if (!point.note.empty()) text += " (note: " + point.note.printable() + ")";
    text += "\n";
  }
  for (std::size_t i = 0; i < own->codingHistory.size(); ++i)
    text += (i == 0 ? labelled("coding history") : std::string(19, ' ')) + own->codingHistory[i].printable() + "\n";
  for (const std::string& warning : own->warnings) text += "  warning: " + printableText(warning) + "\n";
  return text;
}

}  // namespace wavhost
