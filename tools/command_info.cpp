// wavhost info: has the reader prepare a receptor for each file and shows the
// description it gives, without delivering the sound.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/ids.h"
#include "standin/receptors.h"
#include "standin/registry.h"
#include "tools/command.h"
#include "tools/exit_codes.h"
#include "tools/file_jobs.h"
#include "tools/json_line.h"
#include "tools/known_ids.h"
#include "tools/messages.h"
#include "tools/module_session.h"
#include "tools/sound_session.h"
#include "tools/status_words.h"

namespace wavhost {
namespace {

using standin::Ref;
using wavread::SoundDescription;

// The extension area has no length of its own; a new instance starts with it zeroed,
// so the bytes the file supplied end at the last non-zero byte.
std::string extensionHex(const SoundDescription& sound) {
  // Starts from the full size of the area and walks back, so an all-zero extension gives length 0.
  // Zeros between other bytes stay, but trailing ones go even if the file held them: 02 00 10 00
  // is shown as its first three bytes.
  std::size_t length = sizeof(sound.formatExtension);
  while (length > 0 && sound.formatExtension[length - 1] == 0) --length;
  return hexBytes(sound.formatExtension, length);
}

// Prepares a sound receptor in sample-data mode that lends no bytes, so that the
// reader scans and describes the file but delivers nothing of it.
Status describe(standin::StandinHost& host, const std::string& path, SoundState* state) {
  SoundSession session(host, path);
  // Only the header is read: positioned reads, no map of the whole file.
  Status status = session.open(false);
  if (status != wavread::kStatusOk) return status;
  auto receptor = Ref<standin::SoundReceptor>::adopt(
      new standin::SoundReceptor(host, 0, standin::ReceptorMode::SampleData));
  receptor->keepHistory(false);
  status = session.reader().ReadSound(receptor.get(), &wavread::kSoundReceptorKind);
  // Prepared: the first piece (of no bytes) went through, or the data was empty.
  if (status == wavread::kStatusContinue) status = wavread::kStatusOk;
  // A successful read that never described the sound leaves nothing to print, so it is turned into
  // a failure here; otherwise the caller would show a record that no reader filled.
  if (status == wavread::kStatusOk && receptor->descriptions() == 0) status = wavread::kErrNotSupported;
  if (status == wavread::kStatusOk) {
    *state = session.state();
    // Must follow the copy of the session's state, which would otherwise overwrite the description
    // taken from the receptor.
    state->sound = receptor->describedAs();
  }
  session.close();
  return status;
}

// Prints the readable form of one file that was read successfully. The sound's properties come
// from the description the receptor was given, while the compression id and the position of the
// data come from the session's state.
void printText(const std::string& path, const SoundState& state) {
  const SoundDescription& sound = state.sound;
  std::printf("%s\n", path.c_str());
  // A null compression id is what marks the data as PCM here; the id itself is printed only for
  // compressed sound.
  if (wavread::isNullGuid(state.compressionId))
    std::printf("  encoding         PCM\n");
  else
    std::printf("  encoding         compressed, compression id %s\n",
                standin::registryForm(state.compressionId).c_str());
  std::printf("  sample rate      %u Hz\n", static_cast<unsigned>(sound.sampleRate));
  std::printf("  channels         %u\n", static_cast<unsigned>(sound.channelCount));
  std::printf("  bits per sample  %u\n", static_cast<unsigned>(sound.bitsPerSample));
  std::printf("  block align      %u bytes\n", static_cast<unsigned>(sound.blockAlign));
  std::printf("  bytes per second %u\n", static_cast<unsigned>(sound.bytesPerSecond));
  std::printf("  frames           %u\n", static_cast<unsigned>(sound.frameCount));
  // Guards the division. With a rate of 44100 Hz, 88200 frames print as 2.000 s; with a rate of 0
  // the line says so instead of printing infinity or a NaN.
  if (sound.sampleRate != 0)
    std::printf("  duration         %.3f s\n", static_cast<double>(sound.frameCount) / sound.sampleRate);
  else
    std::printf("  duration         unknown (no sample rate)\n");
  // Taken from the state and not from the description, whose dataOffset is 0 in sample-data mode
  // and so would not tell where the data lies in the file.
  std::printf("  data             %u bytes at offset %u\n", static_cast<unsigned>(state.fileDataLength),
              static_cast<unsigned>(state.fileDataOffset));
  const std::string extension = extensionHex(sound);
  std::printf("  extension        %s\n", extension.empty() ? "none" : extension.c_str());
}

// Writes one object on one line, so that a reader of the output can take it line by line. It is
// called only for files that were read, which is why the status is the constant success value;
// failures go through printJsonFailure, which shares the keys "path" and "status".
void printJson(const std::string& path, const SoundState& state) {
  const SoundDescription& sound = state.sound;
  JsonObject object;
  object.text("path", path)
      .text("status", statusHex(wavread::kStatusOk))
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
  std::printf("%s\n", object.str().c_str());
}

// Keeps a failed file visible in the JSON output, so that there is one line for each file given.
// "error" appears only here and so tells the two kinds of object apart, as does a status other
// than success.
void printJsonFailure(const std::string& path, Status status, const std::string& words) {
  std::printf("%s\n",
              JsonObject().text("path", path).text("status", statusHex(status)).text("error", words).str().c_str());
}

// Checks the arguments, loads the module, then has the files described by up to the requested
// number of threads. Work and reporting are split: the first callback only fills the slots of its
// file, and the second prints from them. A failed file changes the exit code but does not stop the
// others.
int runInfo(const Invocation& invocation) {
  const std::vector<std::string>& files = invocation.arguments.operands;
  if (files.empty()) return usageError("info", "no file given");
  const bool json = invocation.arguments.has("--json");
  // Stays 1 when --jobs is absent.
  unsigned jobs = 1;
  if (const std::optional<std::string> text = invocation.arguments.value("--jobs")) {
    // Nothing comes back for zero, for text with other characters than digits and for a count
    // above kMostJobs, so one message covers all three.
    const std::optional<std::uint64_t> count = parseCount(*text, kMostJobs);
    if (!count) return usageError("info", "--jobs needs a thread count from 1 to " + std::to_string(kMostJobs));
    jobs = static_cast<unsigned>(*count);
  }
  standin::StandinHost host;
  // One load serves all files, and without a module none of them is tried.
  if (!loadModule(host, invocation.modulePath)) return kExitNoModule;

  int exitCode = kExitSuccess;
  // True until a description has been printed; a failed file leaves it as it is.
  bool first = true;
  // The workers share the host (its allocator and callback); each file gets an
  // instance, a source and a receptor of its own. Output keeps the files' order.
  std::vector<SoundState> states(files.size());
  // Both vectors get their full size before any work starts and are not resized later, so each
  // worker can write to its own index and the pointer it hands to describe stays valid.
  std::vector<Status> statuses(files.size());
  // Captures by reference, so the host, the file list and both vectors must outlive the run; they
  // do, being locals of this function that are declared earlier.
  const auto work = [&](std::size_t i) { statuses[i] = describe(host, files[i], &states[i]); };
  runFileJobs(files.size(), jobs, work, [&](std::size_t i) {
    const std::string& path = files[i];
    const SoundState& state = states[i];
    const Status status = statuses[i];
    if (status != wavread::kStatusOk) {
      // The reason goes through reportFailure with --json as well, in addition to the object
      // printed for the file.
      reportFailure(path, failureText(path, status));
      if (json) printJsonFailure(path, status, failureWords(path, status));
      exitCode = kExitFileFailed;
      return;
    }
    if (json) {
      printJson(path, state);
    } else {
      // The blank line goes before each description except the first one printed, so a failure at
      // the start does not leave an empty line at the top. JSON lines are not separated.
      if (!first) std::printf("\n");
      printText(path, state);
    }
    first = false;
  });
  return exitCode;
}

}  // namespace

const Command& infoCommand() {
  // Built on the first call and kept until the program ends, so callers can hold on to the
  // reference.
  static const Command command{
      "info",
      "info FILE... [--json] [--jobs N]",
      "describe WAV files as the module reads them",
      "For each file, has the module's reader scan it and prepare a sound receptor in\n"
      "sample-data mode (no sound is delivered), then prints the description: PCM or\n"
      "compressed (with the compression id), sample rate, channels, bits per sample,\n"
      "block align, frames, duration, where the sample data lies in the file and how\n"
      "long it is, and the format chunk's extension bytes in hex. A file that fails is\n"
      "named on stderr with the reason; the other files are still read.\n"
      "\n"
      "  --json   one JSON object per file, on one line, with the description's fields\n"
      "           (dataOffset, dataLength, soundStart, soundEnd, frameCount, sampleRate,\n"
      "           bytesPerSecond, bitsPerSample, bytesPerSample, channelCount,\n"
      "           blockAlign, encodingId, transferFormatId, formatExtension), the\n"
      "           instance's fileDataOffset, fileDataLength and compressionId, \"path\",\n"
      "           and \"status\" in hex (\"0x00000000\"), with \"error\" in words when it\n"
      "           is not 0. GUIDs are in registry form. dataOffset is 0 in sample-data\n"
      "           mode; fileDataOffset is the absolute position of the sample data.\n"
      "           formatExtension is the extension area in hex up to its last non-zero\n"
      "           byte (the record does not say how many bytes the file supplied).\n"
      "  --jobs N reads the files on N threads at once (1 to 256, default 1), each\n"
      "           file with an instance of its own; the output stays in the order of\n"
      "           the files.\n",
      {{"--json", nullptr, false}, {"--jobs", nullptr, true}},
      runInfo,
  };
  return command;
}

}  // namespace wavhost
