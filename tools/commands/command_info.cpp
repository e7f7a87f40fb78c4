// wavhost info: has the module describe each file without delivering its sound, and
// shows the description beside what the tool's own walk of the file adds: the
// format's name, duration, size, warnings, and the reason for a refusal. Each file's
// whole output is made first and then printed; with --jobs several files are made at
// once on worker threads and printed in the order of the arguments.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/ids.h"
#include "standin/byte_stream.h"
#include "standin/receptors.h"
#include "common/guid_text.h"
#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/report/printable_text.h"
#include "tools/report/duration_text.h"
#include "tools/report/exit_codes.h"
#include "tools/commands/file_jobs.h"
#include "tools/wav/file_tags.h"
#include "tools/wav/file_warnings.h"
#include "tools/wav/format_names.h"
#include "tools/files/input_file.h"
#include "tools/report/json_line.h"
#include "tools/wav/known_ids.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"
#include "tools/session/sound_delivery.h"
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

using standin::Ref;
using wavread::SoundDescription;

// The extension area has no length of its own; a new instance starts with it zeroed,
// so the bytes the file supplied end at the last non-zero byte.
std::string extensionHex(const SoundDescription& sound) {
  std::size_t length = sizeof(sound.formatExtension);
  while (length > 0 && sound.formatExtension[length - 1] == 0) --length;
  return hexBytes(sound.formatExtension, length);
}

// Has the reader describe the file to a receptor that asks for the sample data but
// takes none of it, so that nothing of the sound is delivered.
Expected<SoundState> describe(standin::StandinHost& host, const InputFile& input, RiffWalk& walk) {
  DeliveryPlan plan;
  plan.piece = 0;
  plan.mapFile = false;  // only the header is read: positioned reads, no map of the whole file
  // A small file the walk read whole goes to the module from memory: one open and one
  // read of the file for both.
  if (walk.opened() && walk.wholeFile.size() == walk.fileSize)
    plan.fileBytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(walk.wholeFile));
  std::optional<SoundState> described;
  const Expected<Delivery> delivery = deliverSound(host, input, plan, [&](const SoundState& state) {
    described = state;
    return false;  // the description is all info needs
  });
  if (!delivery) return readingFailure(input, *delivery.failure().status, &walk);
  if (!delivery->described || !described) return readingFailure(input, wavread::kErrNotSupported);
  return *described;
}

// One file's whole output, made before anything is printed.
struct FileReport {
  std::string out;  // for stdout
  std::string err;  // for stderr
  std::string json;  // the JSON line, also when text is printed: for --field and the total
  bool failed = false;
};

// Appends one formatted line of a report (paths and warnings are appended whole).
void appendf(std::string& text, const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  text += line;
}

// What the tool's own walk adds to the module's description.
struct WalkFacts {
  RiffWalk walk;
  ScanVerdict verdict;
  std::optional<FormatFields> format;
  SoundLength length;
  std::vector<FileTag> tags;
  std::vector<std::string> warnings;
};

WalkFacts walkFacts(RiffWalk walk, const SoundState& state) {
  WalkFacts facts;
  facts.walk = std::move(walk);
  facts.verdict = judgeScan(facts.walk);
  if (facts.verdict.format) facts.format = decodeFormat(facts.walk.chunks[*facts.verdict.format]);
  facts.length = soundLength(facts.walk, facts.verdict, state.sound);
  facts.tags = fileTags(facts.walk);
  facts.warnings = fileWarnings(facts.walk, facts.verdict, state.sound);
  return facts;
}

double durationOf(const SoundDescription& sound) {
  return sound.sampleRate == 0 ? 0.0 : static_cast<double>(sound.frameCount) / sound.sampleRate;
}

double secondsOf(std::uint64_t frames, const SoundDescription& sound) {
  return sound.sampleRate == 0 ? 0.0 : static_cast<double>(frames) / sound.sampleRate;
}

// Where the headline's frames come from, in a few words.
const char* framesSource(const SoundLength& length) {
  if (length.fromFact) return "the fact chunk";
  if (length.decodedFrames) return "the blocks";
  return "the bytes present";
}

// The module names every format tag but 1 compressed; for an extensible file whose
// samples are PCM that is its rule, not what the samples are.
std::string encodingText(const SoundState& state, const std::optional<FormatFields>& format) {
  if (wavread::isNullGuid(state.compressionId)) return "PCM";
  const std::string id = common::guidText(state.compressionId);
  if (format && format->extensible && effectiveTag(*format) == 1)
    return "PCM (by the module's rule compressed, compression id " + id +
           ": it takes every format tag but 1 as compressed and reads those only up to 44100 Hz)";
  return "compressed, compression id " + id;
}

std::string bitRateText(std::uint32_t bytesPerSecond) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.1f kbit/s", bytesPerSecond * 8.0 / 1000.0);
  return text;
}

std::string textReport(const std::string& path, const SoundState& state, const WalkFacts& facts) {
  const SoundDescription& sound = state.sound;
  std::string text;
  text += printableText(path) + "\n";
  if (facts.format) {
    appendf(text, "  format           %s\n", formatText(*facts.format).c_str());
    if (facts.format->extensible)
      appendf(text, "                   %u valid bits, channel mask 0x%X (%s)\n",
              static_cast<unsigned>(facts.format->validBits), static_cast<unsigned>(facts.format->channelMask),
              channelMaskNames(facts.format->channelMask).c_str());
  }
  if (facts.format) appendf(text, "  sample format    %s\n", sampleFormatText(*facts.format).c_str());
  appendf(text, "  encoding         %s\n", encodingText(state, facts.format).c_str());
  appendf(text, "  sample rate      %u Hz\n", static_cast<unsigned>(sound.sampleRate));
  const std::string layout = facts.format ? layoutName(*facts.format) : std::string();
  appendf(text, "  channels         %u%s\n", static_cast<unsigned>(sound.channelCount),
          layout.empty() ? "" : (" (" + layout + ")").c_str());
  appendf(text, "  bits per sample  %u\n", static_cast<unsigned>(sound.bitsPerSample));
  appendf(text, "  block align      %u bytes\n", static_cast<unsigned>(sound.blockAlign));
  appendf(text, "  bytes per second %u\n", static_cast<unsigned>(sound.bytesPerSecond));
  if (sound.bytesPerSecond != 0) appendf(text, "  bit rate         %s\n", bitRateText(sound.bytesPerSecond).c_str());
  // The headline counts what the file holds; the module's figures stand beside it
  // where they differ.
  const SoundLength& length = facts.length;
  const bool own = length.known && length.frames != sound.frameCount;
  const std::uint64_t frames = length.known ? length.frames : sound.frameCount;
  if (own)
    appendf(text, "  frames           %llu (from %s; the module's description: %u)\n",
            static_cast<unsigned long long>(frames), framesSource(length), static_cast<unsigned>(sound.frameCount));
  else
    appendf(text, "  frames           %llu\n", static_cast<unsigned long long>(frames));
  if (sound.sampleRate == 0) {
    appendf(text, "  duration         unknown (no sample rate)\n");
  } else {
    const double seconds = secondsOf(frames, sound);
    appendf(text, "  duration         %s s (%s)", secondsText(seconds).c_str(), clockDuration(seconds).c_str());
    if (own) appendf(text, "; the module's description: %s s", secondsText(durationOf(sound)).c_str());
    text += "\n";
  }
  appendf(text, "  data             %u bytes at offset %u\n", static_cast<unsigned>(state.fileDataLength),
          static_cast<unsigned>(state.fileDataOffset));
  const std::string extension = extensionHex(sound);
  appendf(text, "  extension        %s\n", extension.empty() ? "none" : extension.c_str());
  if (facts.walk.opened()) appendf(text, "  file size        %llu bytes\n", static_cast<unsigned long long>(facts.walk.fileSize));
  for (const FileTag& tag : facts.tags) {
    std::string label = tag.label;
    if (label.size() < 16) label.resize(16, ' ');
    text += "  " + label + " " + tag.value + "\n";
  }
  for (const std::string& warning : facts.warnings) text += "  warning: " + warning + "\n";
  return text;
}

std::string jsonReport(const std::string& path, const SoundState& state, const WalkFacts& facts) {
  const SoundDescription& sound = state.sound;
  JsonObject object;
  object.name("path", path)
      .text("status", statusHex(wavread::kStatusOk))
      .text("statusName", statusName(wavread::kStatusOk))
      .number("dataOffset", sound.dataOffset)
      .number("dataLength", sound.dataLength)
      .number("soundStart", sound.soundStart)
      .number("soundEnd", sound.soundEnd)
      .number("frameCount", sound.frameCount)
      .number("sampleRate", sound.sampleRate)
      .number("bytesPerSecond", sound.bytesPerSecond)
      .number("bitsPerSample", sound.bitsPerSample)
      .number("bytesPerSample", sound.bytesPerSample)
      .number("channelCount", sound.channelCount)
      .number("blockAlign", sound.blockAlign)
      .text("encodingId", common::guidText(sound.encodingId))
      .text("transferFormatId", common::guidText(sound.transferFormatId))
      .text("formatExtension", extensionHex(sound))
      .number("fileDataOffset", state.fileDataOffset)
      .number("fileDataLength", state.fileDataLength)
      .text("compressionId", common::guidText(state.compressionId));
  if (facts.format) {
    const char* name = formatTagName(facts.format->tag);
    object.number("formatTag", facts.format->tag).text("formatName", name != nullptr ? name : "unknown");
    if (facts.format->extensible)
      object.text("subFormat", subFormatName(facts.format->subFormat))
          .text("subFormatId", common::guidText(facts.format->subFormat))
          .number("validBitsPerSample", facts.format->validBits)
          .number("channelMask", facts.format->channelMask);
  }
  if (facts.format) {
    object.text("sampleFormat", sampleFormatText(*facts.format));
    if (const std::string layout = layoutName(*facts.format); !layout.empty()) object.text("layout", layout);
  }
  object.number("bitRate", std::uint64_t{sound.bytesPerSecond} * 8);
  char seconds[32];
  std::snprintf(seconds, sizeof(seconds), "%.6f", durationOf(sound));
  object.raw("durationSeconds", seconds);
  // The file's own figures beside the module's.
  const SoundLength& length = facts.length;
  object.number("declaredDataBytes", length.declaredBytes).number("presentBytes", length.presentBytes);
  if (length.known) {
    std::snprintf(seconds, sizeof(seconds), "%.6f", secondsOf(length.frames, sound));
    object.number("presentFrames", length.frames).raw("presentSeconds", seconds);
    object.text("framesFrom", length.fromFact ? "fact" : length.decodedFrames ? "blocks" : "bytes");
  }
  if (length.decodedFrames) object.number("decodedFrames", *length.decodedFrames);
  if (length.factFrames) object.number("factFrames", *length.factFrames);
  if (facts.walk.opened()) object.number("fileSize", facts.walk.fileSize);
  if (!facts.tags.empty()) {
    JsonObject tags;
    for (const FileTag& tag : facts.tags) tags.text(tag.key.c_str(), tag.value);
    object.raw("tags", tags.str());
  }
  std::vector<std::string> warnings;
  for (const std::string& warning : facts.warnings) warnings.push_back(jsonString(warning));
  object.raw("warnings", jsonArray(warnings));
  return object.str() + "\n";
}

std::string jsonFailure(const std::string& path, const Failure& failed) {
  const Status status = failed.status.value_or(standin::kErrFileAccess);
  JsonObject object;
  object.name("path", path).text("status", statusHex(status)).text("statusName", statusName(status)).text("error", failed.words);
  if (!failed.reason.empty()) object.text("reason", failed.reason);
  return object.str() + "\n";
}

// Everything info prints for one file: the description with the walk's additions,
// or the failure with its reason. With --json the object says it all, and stderr
// stays for what is not about one file.
FileReport reportFile(standin::StandinHost& host, const std::string& path, bool json);

// The report of one file; a file that needs more memory than there is fails alone
// (the jobs of --jobs run this on threads of their own, where nothing may escape).
FileReport reportFileWithin(standin::StandinHost& host, const std::string& path, bool json) {
  try {
    return reportFile(host, path, json);
  } catch (const std::bad_alloc&) {
    FileReport report;
    report.failed = true;
    const std::string words = "not enough memory to read the file";
    if (json)
      report.out = JsonObject().name("path", path).text("error", words).str() + "\n";
    else
      report.err = printableText(path) + ": " + words + "\n";
    return report;
  }
}

FileReport reportFile(standin::StandinHost& host, const std::string& path, bool json) {
  FileReport report;
  InputFile input(path);
  const Outcome opened = input.open();
  // The tool's walk comes first: the module may read the bytes it read.
  RiffWalk walk;
  if (opened) walk = walkRiff(input.file(), input.name());
  const Expected<SoundState> state = opened ? describe(host, input, walk) : Expected<SoundState>(opened.failure());
  if (!state) {
    report.failed = true;
    const Failure& failed = state.failure();
    report.json = jsonFailure(path, failed);
    if (json)
      report.out = report.json;
    else
      report.err = printableText(path) + ": " + printableText(failed.message()) + "\n";
    return report;
  }
  const WalkFacts facts = walkFacts(std::move(walk), *state);
  report.json = jsonReport(path, *state, facts);
  report.out = json ? report.json : textReport(path, *state, facts);
  return report;
}

// The total line of several files: how many were read and their duration together.
std::string totalLine(std::size_t files, std::size_t read, double seconds) {
  std::string text = "\ntotal            ";
  text += read == files ? std::to_string(files) + " files"
                        : std::to_string(read) + " of " + std::to_string(files) + " files read";
  return text + ", " + secondsText(seconds) + " s (" + clockDuration(seconds) + ")\n";
}

int runInfo(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  const Expected<std::vector<ListedFile>> listed = filesToWork(arguments, "info");
  if (!listed) return listed.failure().report();
  const Expected<unsigned> jobs = jobCount(arguments, "info");
  if (!jobs) return jobs.failure().report();
  const bool json = arguments.has("--json");
  const std::optional<std::string> field = arguments.value("--field");
  if (field && field->empty()) return usageFailure("info", "--field needs a field name (those of --json)").report();
  if (field && json) return usageFailure("info", "--field prints one value per file; leave out --json").report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();

  const std::vector<ListedFile>& files = *listed;
  int exitCode = kExitSuccess;
  bool first = true;
  std::size_t read = 0;
  double seconds = 0;
  bool fieldFound = false;
  // The workers share the host (its allocator and callback); each file gets an
  // instance, a source and a receptor of its own.
  std::vector<FileReport> reports(files.size());
  const auto work = [&](std::size_t i) {
    if (files[i].failure) {
      FileReport& report = reports[i];
      report.failed = true;
      report.json = jsonFailure(files[i].name, *files[i].failure);
      if (json)
        report.out = report.json;
      else
        report.err = printableText(files[i].name) + ": " + printableText(files[i].failure->message()) + "\n";
      return;
    }
    reports[i] = reportFileWithin(host, files[i].name, json);
  };
  runFileJobs(files.size(), *jobs, work, [&](std::size_t i) {
    const FileReport report = std::move(reports[i]);
    if (!report.err.empty()) std::fputs(report.err.c_str(), stderr);
    if (report.failed) exitCode = kExitFileFailed;
    if (!report.failed) {
      ++read;
      // The headline's duration: that of the sound the file holds, where it can tell.
      std::optional<std::string> duration = jsonMember(report.json, "presentSeconds");
      if (!duration) duration = jsonMember(report.json, "durationSeconds");
      if (duration) seconds += std::strtod(duration->c_str(), nullptr);
    }
    if (field) {
      // One line per file, so that line N tells of file N: empty where there is no value.
      const std::optional<std::string> value = report.failed ? std::nullopt : jsonMember(report.json, *field);
      if (value) fieldFound = true;
      // A text as the text report shows it: control characters escaped.
      std::fputs((printableText(value.value_or("")) + "\n").c_str(), stdout);
      return;
    }
    if (report.out.empty()) return;
    // Text reports are set apart by an empty line.
    if (!json && !report.failed && !first) std::fputs("\n", stdout);
    std::fputs(report.out.c_str(), stdout);
    if (!report.failed) first = false;
  });
  if (field && !fieldFound && read != 0)
    return usageFailure("info", "no file has a field " + *field + " (the fields are the names --json shows)").report();
  if (!json && !field && files.size() > 1) std::fputs(totalLine(files.size(), read, seconds).c_str(), stdout);
  return exitCode;
}

}  // namespace

const Command& infoCommand() {
  static const Command command{
      "info",
      "FILE...",
      "describe WAV files: format, rate, channels, duration, tags, warnings",
      "Describes each FILE as the module reads it, without delivering its sound, beside\n"
      "what wavhost's own reading of the file adds (format name, duration, tags, file\n"
      "size, warnings). A refused file is named on stderr with the reason; the others are still\n"
      "read. FILE is a WAV file, a folder (its .wav files, sorted by name) or - for\n"
      "standard input. With several files a total line ends the list.\n",
      {{"--json", nullptr, nullptr, "one JSON object per file and line (the fields are listed in the manual);\n"
        "a refused file has error and reason, and nothing goes to stderr"},
       {"--field", nullptr, "NAME", "only the value of one JSON field (such as durationSeconds), one line\n"
        "per file, empty where the file has none"},
       fileListOptions()[0],
       fileListOptions()[1],
       {"--jobs", "-j", "N", "read N files at once on N threads (1 to 256, default 1); the output\n"
        "stays in the order of the files"}},
      "Example:\n"
      "  wavhost info tone.wav\n"
      "  wavhost info -r --field durationSeconds music/\n",
      runInfo,
  };
  return command;
}

}  // namespace wavhost
