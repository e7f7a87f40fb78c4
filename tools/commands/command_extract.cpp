// wavhost extract: delivers a file's sound through the module and writes exactly the
// delivered bytes to OUT, pushed piece by piece or read through the handed-over view.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "host/ids.h"
#include "standin/receptors.h"
#include "tools/cli/command.h"
#include "tools/report/terminal.h"
#include "tools/commands/command_list.h"
#include "tools/commands/file_jobs.h"
#include "tools/commands/frame_range.h"
#include "tools/report/exit_codes.h"
#include "tools/files/input_file.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"
#include "tools/files/native_file.h"
#include "tools/files/output_file.h"
#include "tools/report/printable_text.h"
#include "tools/report/progress_bar.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"
#include "tools/session/sound_delivery.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

using standin::Ref;
using standin::ReceptorMode;

constexpr std::uint64_t kLargestPiece = 1u << 28;

// Why a range cannot be cut from this sound, or nothing: a range is cut at whole
// frames, which a block codec (ADPCM, GSM) or a coding of 0 bits does not have.
std::optional<std::string> rangeRefusal(const wavread::SoundDescription& sound) {
  const unsigned bits = sound.bitsPerSample;
  if (bits != 0 && bits % 8 == 0 && sound.channelCount != 0 && sound.blockAlign == sound.channelCount * (bits / 8))
    return std::nullopt;
  return "a range is cut at whole frames, and this coding has none (" + std::to_string(bits) +
         " bits per sample, " + std::to_string(sound.channelCount) + " channels in blocks of " +
         std::to_string(sound.blockAlign) + " bytes): extract the file without --start, --end and --frames";
}

struct ExtractRequest {
  std::string file;
  std::string out;
  DeliveryPlan plan;
  bool quiet = false;  // no progress bar, no summary
  FrameRange range;
};

// The bytes the receptor will get: those promised, cut where the file ends. A file
// cut short, or one whose data size is a placeholder, delivers only what it holds.
std::uint64_t deliverableBytes(const InputFile& input, standin::ReceptorMode mode, const SoundState& state,
                               std::uint64_t promised) {
  const std::optional<std::uint64_t> fileSize = input.size();
  if (!fileSize) return promised;
  // In whole-file mode the promise counts from the start of the file, else from the
  // first byte of the sample data.
  const std::uint64_t start = mode == standin::ReceptorMode::WholeFile ? 0 : state.fileDataOffset;
  const std::uint64_t available = *fileSize > start ? *fileSize - start : 0;
  return available < promised ? available : promised;
}

// What cannot work is refused before any work: a folder as OUT, an input that is not
// a regular file, an OUT that is the input itself (which the output would destroy).
Outcome checkBeforeWork(const ExtractRequest& request, InputFile& input) {
  if (const Outcome writable = OutputFile::check(request.out); !writable) return writable;
  if (const Outcome opened = input.open(); !opened) return opened;
  if (input.facts() && request.out != "-") {
    const Expected<FileFacts> out = fileFacts(request.out);
    if (out && sameFile(*input.facts(), *out)) return failure(request.out, "is the input file itself; give another output");
  }
  return {};
}

int extract(const ExtractRequest& request, const std::string& modulePath) {
  InputFile input(request.file);
  if (const Outcome checked = checkBeforeWork(request, input); !checked) return checked.failure().report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, modulePath); !loaded) return loaded.failure().report();

  OutputFile output(request.out);
  if (const Outcome opened = output.open(); !opened) return opened.failure().report();
  std::unique_ptr<ProgressBar> progress;
  std::optional<Failure> refused;  // a range this sound cannot be cut to
  ByteRange bytes;                 // the part of the delivered bytes to write
  std::uint64_t position = 0;      // the delivered bytes so far
  bool rangeDone = false;          // the range's end was reached: the rest is not needed
  std::uint32_t frameBytes = 0;
  Outcome written;
  const Expected<Delivery> delivery = deliverSound(
      host, input, request.plan,
      [&](const SoundState& state) {
        const std::uint64_t promised = static_cast<std::uint64_t>(state.sound.dataOffset) + state.sound.dataLength;
        std::uint64_t total = deliverableBytes(input, request.plan.mode, state, promised);
        if (request.range.given()) {
          if (const std::optional<std::string> refusal = rangeRefusal(state.sound)) {
            refused = failure(request.file, *refusal);
            return false;
          }
          frameBytes = state.sound.blockAlign;
          const Expected<ByteRange> range = request.range.bytes(state.sound.sampleRate, frameBytes);
          if (!range) {
            refused = failure(request.file, range.failure().words);
            return false;
          }
          bytes = *range;
          total = total > bytes.first ? std::min(total, bytes.end) - bytes.first : 0;
        }
        progress = std::make_unique<ProgressBar>(request.file, total, !request.quiet);
        return true;
      },
      [&](const std::uint8_t* data, std::uint32_t count) {
        const std::uint64_t from = std::max(position, bytes.first);
        const std::uint64_t to = std::min(position + count, bytes.end);
        if (from < to) {
          written = output.write(data + (from - position), static_cast<std::size_t>(to - from));
          if (progress) progress->advance(to - from);
        }
        position += count;
        if (position >= bytes.end) rangeDone = true;
        return static_cast<bool>(written) && !rangeDone;
      });
  progress.reset();

  // A failed write ends the transfer early, with the reader still expecting calls.
  if (!written) {
    output.abandon();
    return written.failure().report();
  }
  if (!delivery) {
    output.abandon();
    return delivery.failure().report();
  }
  if (refused) {
    output.abandon();
    return refused->report();
  }
  if (const Outcome committed = output.commit(); !committed) {
    output.abandon();
    return committed.failure().report();
  }
  // The reader ends a transfer quietly at a short read, so a file cut short
  // delivers less than its data chunk declares: say so rather than pass it off.
  if (!rangeDone && position < delivery->promised)
    reportWarning(request.file, "the file ends " + std::to_string(delivery->promised - position) +
                                    " bytes before its sample data does");
  if (request.range.given() && !rangeDone && frameBytes != 0 && (request.range.end || request.range.frames || position < bytes.first))
    reportWarning(request.file, "the sample data ends at frame " + std::to_string(position / frameBytes) +
                                    ", before the range does: " + std::to_string(output.written() / frameBytes) +
                                    " frames written");
  if (!request.quiet)
    // With the sound on standard output, the summary goes to stderr.
    std::fprintf(output.toStandardOutput() ? stderr : stdout, "%s: %llu bytes written to %s\n",
                 printableText(request.file).c_str(), static_cast<unsigned long long>(output.written()),
                 output.toStandardOutput() ? "standard output" : printableText(request.out).c_str());
  return kExitSuccess;
}

bool endsWithSeparator(const std::string& name) {
  if (name.empty()) return false;
#if defined(_WIN32)
  if (name.back() == '\\') return true;
#endif
  return name.back() == '/';
}

// The name of FILE's output in DIR: its own name without the folder, ".wav" replaced
// by ".raw" (kept, for --whole-file, whose output is a WAV file up to its sample data).
std::string outputInFolder(const std::string& folder, const std::string& file, bool wholeFile) {
  std::size_t slash = file.find_last_of('/');
#if defined(_WIN32)
  const std::size_t backslash = file.find_last_of("\\:");
  if (backslash != std::string::npos && (slash == std::string::npos || backslash > slash)) slash = backslash;
#endif
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (hasWavExtension(name)) name.resize(name.size() - 4);
  name += wholeFile ? ".wav" : ".raw";
  return (endsWithSeparator(folder) ? folder : folder + "/") + name;
}

int runExtract(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  const Expected<std::vector<ListedFile>> files = filesToWork(arguments, "extract");
  if (!files) return files.failure().report();
  ExtractRequest request;
  if (arguments.has("--whole-file")) request.plan.mode = ReceptorMode::WholeFile;
  if (arguments.has("--stream")) request.plan.road = DeliveryRoad::Stream;
  request.quiet = arguments.has("--quiet");
  if (const std::optional<std::string> piece = arguments.value("--piece")) {
    const std::optional<std::uint64_t> bytes = parseCount(*piece, kLargestPiece);
    if (!bytes)
      return usageFailure("extract", "--piece needs a byte count from 1 to " + std::to_string(kLargestPiece)).report();
    request.plan.piece = static_cast<std::uint32_t>(*bytes);
  }
  const Expected<FrameRange> range =
      parseFrameRange(arguments.value("--start"), arguments.value("--end"), arguments.value("--frames"));
  if (!range) return usageFailure("extract", range.failure().words).report();
  request.range = *range;
  if (request.range.given() && request.plan.mode == ReceptorMode::WholeFile)
    return usageFailure("extract", "--whole-file writes the file's headers, which a range cannot cut; "
                                   "leave out --start, --end and --frames, or --whole-file").report();

  // Where the bytes go: OUT, a folder (--into DIR, or -o DIR/), or standard output.
  std::optional<std::string> out = arguments.value("--output");
  std::optional<std::string> folder = arguments.value("--into");
  if (out && out->empty()) return usageFailure("extract", "option --output needs a file name").report();
  if (folder && folder->empty()) return usageFailure("extract", "option --into needs a folder name").report();
  if (out && folder) return usageFailure("extract", "-o and --into both name the output: give one").report();
  if (out && endsWithSeparator(*out)) {
    folder = out;
    out.reset();
  }
  if (!folder && files->size() != 1)
    return usageFailure("extract", "several files go into a folder: --into DIR (or -o DIR/)").report();
  if (!out && !folder) {
    if (isTerminal(stdout))
      return usageFailure("extract", "no output file given (-o OUT), and standard output is a terminal").report();
    out = "-";
  }
  if (out) {
    const ListedFile& file = files->front();
    if (file.failure) return file.failure->report();
    request.file = file.name;
    request.out = *out;
    return extract(request, invocation.modulePath);
  }

  // Into a folder: it must be there, and no two files may land on one name.
  const Expected<FileFacts> facts = fileFacts(*folder);
  if (!facts || facts->kind != FileKind::Directory) return failure(*folder, "is not a folder; make it first").report();
  std::map<std::string, std::string> outputs;  // output name -> its file
  for (const ListedFile& file : *files) {
    if (file.failure || file.name == "-") continue;
    const std::string name = outputInFolder(*folder, file.name, request.plan.mode == ReceptorMode::WholeFile);
    const auto [at, added] = outputs.emplace(name, file.name);
    if (!added)
      return usageFailure("extract", at->second + " and " + file.name + " would both be written to " + name).report();
  }
  int exitCode = kExitSuccess;
  for (const ListedFile& file : *files) {
    int code = kExitSuccess;
    if (file.failure) {
      code = file.failure->report();
    } else if (file.name == "-") {
      code = failure("-", "standard input has no name to write under in a folder; use -o OUT").report();
    } else {
      request.file = file.name;
      request.out = outputInFolder(*folder, file.name, request.plan.mode == ReceptorMode::WholeFile);
      code = extract(request, invocation.modulePath);
    }
    // The module that cannot be loaded fails every file alike.
    if (code == kExitNoModule) return code;
    if (code != kExitSuccess) exitCode = code;
  }
  return exitCode;
}

}  // namespace

const Command& extractCommand() {
  static const Command command{
      "extract",
      "FILE...",
      "write the sample data the module delivers (or the whole file) to a file",
      "Has the module deliver the sound of FILE and writes exactly the bytes it delivers:\n"
      "the sample data, or with --whole-file the file up to the end of its sample data.\n"
      "Without -o the bytes go to standard output, unless it is a terminal. Several files\n"
      "(or a folder) go into a folder: each FILE to DIR/NAME.raw (NAME.wav with\n"
      "--whole-file). An output appears only when complete (see the manual).\n",
      {{"--output", "-o", "OUT", "the file to write; - writes to standard output (the summary\n"
        "then goes to stderr); a name ending in / is a folder, as --into"},
       {"--into", nullptr, "DIR", "write each FILE into the folder DIR, as NAME.raw"},
       {"--start", nullptr, "POS", "begin at frame POS, or at POS seconds with an s (1.5s)"},
       {"--end", nullptr, "POS", "end before frame POS (or POS seconds)"},
       {"--frames", nullptr, "N", "write N frames (or N seconds with an s) from the start"},
       {"--whole-file", nullptr, nullptr, "the whole file up to the end of the sample data, headers included"},
       {"--stream", nullptr, nullptr, "read the bytes from a stream instead of having them pushed"},
       {"--piece", nullptr, "BYTES", "the size of each pushed piece, or of each read from the\n"
        "stream (default 65536)"},
       fileListOptions()[0],
       fileListOptions()[1],
       {"--quiet", "-q", nullptr, "no progress bar and no summary"}},
      "A range (--start, --end, --frames) is cut at whole frames: for PCM, float, A-law\n"
      "and µ-law, not for block codings (ADPCM, GSM) nor with --whole-file.\n"
      "\n"
      "Example:\n"
      "  wavhost extract song.wav -o song.pcm\n"
      "  wavhost extract song.wav --start 1.5s --frames 44100 > part.raw\n"
      "  wavhost extract --into raw/ *.wav\n",
      runExtract,
  };
  return command;
}

}  // namespace wavhost
