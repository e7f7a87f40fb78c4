// wavhost info: has the module describe each file without delivering its sound, and
// shows the description beside what the tool's own walk of the file adds: the
// format's name, duration, size, warnings, and the reason for a refusal. Each file's
// whole output is made first and then printed; with --jobs several files are made at
// once on worker threads and printed in the order of the arguments.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/ids.h"
#include "standin/byte_stream.h"
#include "standin/receptors.h"
#include "standin/registry.h"
#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/report/printable_text.h"
#include "tools/report/duration_text.h"
#include "tools/report/exit_codes.h"
#include "tools/commands/file_jobs.h"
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
  std::vector<std::string> warnings;
};

WalkFacts walkFacts(RiffWalk walk, const SoundState& state) {
  WalkFacts facts;
  facts.walk = std::move(walk);
  facts.verdict = judgeScan(facts.walk);
  if (facts.verdict.format) facts.format = decodeFormat(facts.walk.chunks[*facts.verdict.format]);
  facts.warnings = fileWarnings(facts.walk, facts.verdict, state.sound);
  return facts;
}

double durationOf(const SoundDescription& sound) {
  return sound.sampleRate == 0 ? 0.0 : static_cast<double>(sound.frameCount) / sound.sampleRate;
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
  if (wavread::isNullGuid(state.compressionId))
    appendf(text, "  encoding         PCM\n");
  else
    appendf(text, "  encoding         compressed, compression id %s\n", standin::registryForm(state.compressionId).c_str());
  appendf(text, "  sample rate      %u Hz\n", static_cast<unsigned>(sound.sampleRate));
  appendf(text, "  channels         %u\n", static_cast<unsigned>(sound.channelCount));
  appendf(text, "  bits per sample  %u\n", static_cast<unsigned>(sound.bitsPerSample));
  appendf(text, "  block align      %u bytes\n", static_cast<unsigned>(sound.blockAlign));
  appendf(text, "  bytes per second %u\n", static_cast<unsigned>(sound.bytesPerSecond));
  appendf(text, "  frames           %u\n", static_cast<unsigned>(sound.frameCount));
  if (sound.sampleRate != 0)
    appendf(text, "  duration         %s s (%s)\n", secondsText(durationOf(sound)).c_str(),
            clockDuration(durationOf(sound)).c_str());
  else
    appendf(text, "  duration         unknown (no sample rate)\n");
  appendf(text, "  data             %u bytes at offset %u\n", static_cast<unsigned>(state.fileDataLength),
          static_cast<unsigned>(state.fileDataOffset));
  const std::string extension = extensionHex(sound);
  appendf(text, "  extension        %s\n", extension.empty() ? "none" : extension.c_str());
  if (facts.walk.opened()) appendf(text, "  file size        %llu bytes\n", static_cast<unsigned long long>(facts.walk.fileSize));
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
      .text("encodingId", standin::registryForm(sound.encodingId))
      .text("transferFormatId", standin::registryForm(sound.transferFormatId))
      .text("formatExtension", extensionHex(sound))
      .number("fileDataOffset", state.fileDataOffset)
      .number("fileDataLength", state.fileDataLength)
      .text("compressionId", standin::registryForm(state.compressionId));
  if (facts.format) {
    const char* name = formatTagName(facts.format->tag);
    object.number("formatTag", facts.format->tag).text("formatName", name != nullptr ? name : "unknown");
    if (facts.format->extensible)
      object.text("subFormat", subFormatName(facts.format->subFormat))
          .text("subFormatId", standin::registryForm(facts.format->subFormat))
          .number("validBitsPerSample", facts.format->validBits)
          .number("channelMask", facts.format->channelMask);
  }
  char seconds[32];
  std::snprintf(seconds, sizeof(seconds), "%.6f", durationOf(sound));
  object.raw("durationSeconds", seconds);
  if (facts.walk.opened()) object.number("fileSize", facts.walk.fileSize);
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
    if (json)
      report.out = jsonFailure(path, failed);
    else
      report.err = printableText(path) + ": " + printableText(failed.message()) + "\n";
    return report;
  }
  const WalkFacts facts = walkFacts(std::move(walk), *state);
  report.out = json ? jsonReport(path, *state, facts) : textReport(path, *state, facts);
  return report;
}

int runInfo(const Invocation& invocation) {
  const std::vector<std::string>& files = invocation.arguments.operands;
  if (files.empty()) return usageFailure("info", "no file given").report();
  const bool json = invocation.arguments.has("--json");
  unsigned jobs = 1;
  if (const std::optional<std::string> text = invocation.arguments.value("--jobs")) {
    const std::optional<std::uint64_t> count = parseCount(*text, kMostJobs);
    if (!count) return usageFailure("info", "--jobs needs a thread count from 1 to " + std::to_string(kMostJobs)).report();
    jobs = static_cast<unsigned>(*count);
  }
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();

  int exitCode = kExitSuccess;
  bool first = true;
  // The workers share the host (its allocator and callback); each file gets an
  // instance, a source and a receptor of its own.
  std::vector<FileReport> reports(files.size());
  const auto work = [&](std::size_t i) { reports[i] = reportFileWithin(host, files[i], json); };
  runFileJobs(files.size(), jobs, work, [&](std::size_t i) {
    const FileReport report = std::move(reports[i]);
    if (!report.err.empty()) std::fputs(report.err.c_str(), stderr);
    if (report.failed) exitCode = kExitFileFailed;
    if (report.out.empty()) return;
    // Text reports are set apart by an empty line.
    if (!json && !report.failed && !first) std::fputs("\n", stdout);
    std::fputs(report.out.c_str(), stdout);
    if (!report.failed) first = false;
  });
  return exitCode;
}

}  // namespace

const Command& infoCommand() {
  static const Command command{
      "info",
      "FILE...",
      "describe WAV files as the module reads them",
      "For each file, the module reads the file's chunks and describes the sound, without\n"
      "delivering any of it. Printed: the format (tag and name, and for an extensible\n"
      "file its sub-format, valid bits and speakers, read by wavhost itself), the\n"
      "module's encoding (PCM, or compressed with its compression id), sample rate,\n"
      "channels, bits per sample, block align, bytes per second, frames, duration (in\n"
      "seconds and as h:mm:ss.mmm), where the sample data lies and how long it is, the\n"
      "format chunk's extension bytes in hex, the file's size, and a warning where the\n"
      "file and the description disagree: sample data declared past the end of the file,\n"
      "0 bits per sample, or a block codec whose frames the bits per sample miscount.\n"
      "A file the module refuses is named on stderr with the reason in words and the\n"
      "status in hex; the other files are still read. FILE is a regular file, or - for\n"
      "standard input.\n",
      {{"--json", nullptr, nullptr, "one JSON object per file, on one line: path, status (hex), statusName, the\n"
        "description's fields (dataOffset, dataLength, soundStart, soundEnd,\n"
        "frameCount, sampleRate, bytesPerSecond, bitsPerSample, bytesPerSample,\n"
        "channelCount, blockAlign, encodingId, transferFormatId,\n"
        "formatExtension), fileDataOffset, fileDataLength, compressionId,\n"
        "formatTag, formatName (subFormat, subFormatId, validBitsPerSample and\n"
        "channelMask for extensible files), durationSeconds, fileSize and\n"
        "warnings (an array of texts). A refused file has error and reason in\n"
        "words, and nothing goes to stderr. A name that is not UTF-8 has its\n"
        "bytes in hex in pathHex as well. GUIDs are in registry form;\n"
        "dataOffset counts from the first byte of the sample data,\n"
        "fileDataOffset from the start of the file."},
       {"--jobs", nullptr, "N", "reads the files on N threads at once (1 to 256, default 1), each\n"
        "file with an instance of its own; the output stays in the order of\n"
        "the files."}},
      "Example:\n"
      "  wavhost info tone.wav\n"
      "  wavhost info --json *.wav\n",
      runInfo,
  };
  return command;
}

}  // namespace wavhost
