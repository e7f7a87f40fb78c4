// wavhost extract: delivers a file's sound through the module and writes exactly the
// delivered bytes to OUT, pushed piece by piece or read through the handed-over view.
#include <algorithm>
#include <cstdio>
#include <cstring>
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
#include "tools/commands/wav_output.h"
#include "tools/report/exit_codes.h"
#include "tools/files/input_file.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"
#include "tools/files/native_file.h"
#include "tools/files/output_file.h"
#include "tools/report/count_words.h"
#include "tools/report/printable_text.h"
#include "tools/report/progress_bar.h"
#include "tools/wav/format_names.h"
#include "tools/wav/frames.h"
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
// The default piece: a copy of 512 MiB from the page cache took 0.89 of cp's time
// in pieces of 1 MiB, 1.40 in pieces of 64 KiB (each piece is a write of its own, and
// the output's stream splits each into two), and slowed again from 4 MiB on (writes
// that large stall at times); a piece costs its buffer only (peak memory 4.9 MiB).
constexpr std::uint32_t kExtractPiece = 1u << 20;

std::string rangeRefusal(const wavread::SoundDescription& sound) {
  return "a range is cut at whole frames, and this coding has none (" + std::to_string(sound.bitsPerSample) +
         " bits per sample, " + plural(sound.channelCount, "channel") + " in blocks of " +
         plural(sound.blockAlign, "byte") + "): extract the file without --start, --end and --frames";
}

struct ExtractRequest {
  std::string file;
  std::string out;
  DeliveryPlan plan;
  bool quiet = false;  // no progress bar, no summary
  bool wav = false;    // the range as a WAV file of the file's format
  bool keepMetadata = false;  // with wav: bext, cue and LIST INFO carried into it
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
  if (input.facts()) {
    const Expected<FileFacts> out = request.out == "-" ? standardOutputFacts() : fileFacts(request.out);
    if (out && sameFile(*input.facts(), *out)) return failure(request.out, "is the input file itself; give another output");
  }
  return {};
}

// Writes the delivered bytes at `position` on, with the RIFF size (bytes 4 to 7 of a
// whole-file copy) replaced by `riffSize` where one is given.
Outcome writeDelivered(OutputFile& output, const std::uint8_t* data, std::size_t count, std::uint64_t position,
                       const std::optional<std::uint32_t>& riffSize) {
  if (!riffSize || position >= 8 || position + count <= 4) return output.write(data, count);
  std::uint8_t head[8];
  const std::size_t inHead = static_cast<std::size_t>(std::min<std::uint64_t>(count, 8 - position));
  std::memcpy(head, data, inHead);
  for (std::uint64_t at = std::max<std::uint64_t>(position, 4); at < 8 && at < position + inHead; ++at)
    head[at - position] = static_cast<std::uint8_t>(*riffSize >> (8 * (at - 4)));
  if (const Outcome wrote = output.write(head, inHead); !wrote) return wrote;
  return output.write(data + inHead, count - inHead);
}

// What a WAV file of the range needs from the file: its format chunk byte for byte,
// and whether its coding wants a fact chunk (all but PCM).
Expected<WavOutputFormat> wavOutputFormat(const InputFile& input, const RiffWalk& walk, const ScanVerdict& verdict,
                                          const std::optional<FormatFields>& format) {
  if (!verdict.format || !format)
    return failure(input.name(), "wavhost's own reading of the file finds no format chunk to write into the WAV file");
  const RiffChunk& chunk = walk.chunks[*verdict.format];
  constexpr std::uint64_t kLargestFormat = 65536;
  if (chunk.bodySize() > kLargestFormat || chunk.present < chunk.bodySize())
    return failure(input.name(), "its format chunk of " + plural(chunk.bodySize(), "byte") +
                                     " cannot be copied into a WAV file");
  WavOutputFormat out;
  out.formatBody.resize(static_cast<std::size_t>(chunk.bodySize()));
  if (input.file().readAt(chunk.bodyOffset(), out.formatBody.data(), out.formatBody.size()) != out.formatBody.size())
    return failure(input.name(), "its format chunk could not be read again");
  out.tag = effectiveTag(*format);
  return out;
}

int extract(const ExtractRequest& request, const std::string& modulePath) {
  InputFile input(request.file);
  if (const Outcome checked = checkBeforeWork(request, input); !checked) return checked.failure().report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, modulePath); !loaded) return loaded.failure().report();
  // The tool's own reading tells the coding (whether it has whole frames) and holds
  // the format chunk that a WAV output copies.
  const RiffWalk walk = walkRiff(input.file(), input.name());
  const ScanVerdict verdict = judgeScan(walk);
  std::optional<FormatFields> format;
  if (verdict.format) format = decodeFormat(walk.chunks[*verdict.format]);

  OutputFile output(request.out);
  if (const Outcome opened = output.open(input.facts()); !opened) return opened.failure().report();
  std::unique_ptr<ProgressBar> progress;
  std::optional<Failure> refused;  // a range this sound cannot be cut to
  ByteRange bytes;                 // the part of the delivered bytes to write
  std::uint64_t position = 0;      // the delivered bytes so far
  bool rangeDone = false;          // the range's end was reached: the rest is not needed
  std::uint32_t frameBytes = 0;    // a whole frame's bytes, where the coding has whole frames
  std::uint64_t deliverable = 0;   // the bytes the file holds of those promised
  std::uint64_t partialFrame = 0;  // bytes after the last whole frame, left out
  std::uint64_t rangeEnd = 0;      // the frame the range asked to end at, 0 for the end
  std::uint64_t toWrite = 0;       // the sample bytes the output gets
  std::optional<std::uint32_t> riffSize;  // a whole-file copy's own RIFF size
  Outcome written;
  const Expected<Delivery> delivery = deliverSound(
      host, input, request.plan,
      [&](const SoundState& state) {
        const std::uint64_t promised = static_cast<std::uint64_t>(state.sound.dataOffset) + state.sound.dataLength;
        deliverable = deliverableBytes(input, request.plan.mode, state, promised);
        std::uint64_t total = deliverable;
        if (request.plan.mode == ReceptorMode::WholeFile) {
          // The copy ends with the sample data: chunks after it are not in it, nor in its size.
          if (walk.form == RiffForm::Riff && total >= 8 && total - 8 <= 0xFFFFFFFFu)
            riffSize = static_cast<std::uint32_t>(total - 8);
        } else if (format && wavhost::frameBytes(*format) != 0) {
          // Frames as info counts them: ranges are cut, and a partial last frame left out, by them.
          frameBytes = wavhost::frameBytes(*format);
          partialFrame = total % frameBytes;
          total -= partialFrame;
        }
        bytes.end = total;
        if (request.range.given()) {
          if (frameBytes == 0) {
            refused = failure(request.file, rangeRefusal(state.sound));
            return false;
          }
          const Expected<ByteRange> range = request.range.bytes(state.sound.sampleRate, frameBytes);
          if (!range) {
            // An empty range is the command line's fault, whatever the file.
            refused = range.failure().exitCode == kExitUsage ? usageFailure("extract", range.failure().words)
                                                              : failure(request.file, range.failure().words);
            return false;
          }
          if (range->first >= total) {
            refused = failure(request.file, "the range starts at frame " + std::to_string(range->first / frameBytes) +
                                                ", at or past the end of the sample data, which holds " +
                                                plural(total / frameBytes, "frame"));
            return false;
          }
          bytes.first = range->first;
          if (range->end != ByteRange().end && range->end > total) rangeEnd = range->end / frameBytes;
          bytes.end = std::min(total, range->end);
        }
        toWrite = bytes.end - bytes.first;
        if (request.wav) {
          Expected<WavOutputFormat> wav = wavOutputFormat(input, walk, verdict, format);
          if (wav && frameBytes == 0 && request.range.given()) wav = failure(request.file, rangeRefusal(state.sound));
          if (wav && wav->tag != kPcmTag) {
            // A cut range's frames are counted; the whole data of another coding keeps
            // the fact chunk info counts by (the first), so that info counts the same
            // frames in both files.
            if (frameBytes != 0)
              wav->factFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(toWrite / frameBytes, 0xFFFFFFFFu));
            else
              wav->factFrames = firstFactFrames(walk);
          }
          if (wav && request.keepMetadata) {
            const std::uint64_t first = frameBytes != 0 ? bytes.first / frameBytes : 0;
            wav->metadata = keptMetadata(walk, input.file(), first,
                                         frameBytes != 0 ? std::optional<std::uint64_t>(first + toWrite / frameBytes)
                                                         : std::nullopt);
          }
          Expected<std::vector<std::uint8_t>> header =
              wav ? wavHeader(*wav, toWrite) : Expected<std::vector<std::uint8_t>>(wav.failure());
          if (!header) {
            refused = failure(request.file, header.failure().words);
            return false;
          }
          written = output.write(header->data(), header->size());
          if (!written) return false;
        }
        progress = std::make_unique<ProgressBar>(request.file, toWrite, !request.quiet);
        return true;
      },
      [&](const std::uint8_t* data, std::uint32_t count) {
        const std::uint64_t from = std::max(position, bytes.first);
        const std::uint64_t to = std::min(position + count, bytes.end);
        if (from < to) {
          written = writeDelivered(output, data + (from - position), static_cast<std::size_t>(to - from), from, riffSize);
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
  const std::uint64_t dataWritten = std::min(position, bytes.end) - std::min(position, bytes.first);
  if (request.wav) {
    // The header promised the sizes: a file that shrank meanwhile would make it lie.
    if (dataWritten != toWrite) {
      output.abandon();
      return failure(request.file, "the file delivered " + plural(dataWritten, "byte") + " of the " +
                                       plural(toWrite, "byte") + " the WAV header was written for; it changed while read")
          .report();
    }
    const std::vector<std::uint8_t> pad = wavTrailer(toWrite);
    if (const Outcome padded = output.write(pad.data(), pad.size()); !padded) {
      output.abandon();
      return padded.failure().report();
    }
  }
  if (const Outcome committed = output.commit(); !committed) {
    output.abandon();
    return committed.failure().report();
  }
  // The reader ends a transfer quietly at a short read, so a file cut short
  // delivers less than its data chunk declares: say so rather than pass it off.
  const std::uint64_t dataEnd = rangeDone ? deliverable : position;
  const bool rangeInside = request.range.given() && rangeEnd == 0 && (request.range.end || request.range.frames);
  if (!rangeInside && dataEnd < delivery->promised)
    reportWarning(request.file, "the file ends " + plural(delivery->promised - dataEnd, "byte") +
                                    " before its sample data does");
  if (partialFrame != 0 && !rangeInside)
    reportWarning(request.file, "the sample data ends inside a frame (of " + plural(frameBytes, "byte") +
                                    "): " + plural(partialFrame, "byte") + " after the last whole frame left out");
  if (rangeEnd != 0)
    reportWarning(request.file, "the sample data ends at frame " + std::to_string(bytes.end / frameBytes) +
                                    ", before the range does: " + plural(dataWritten / frameBytes, "frame") + " written");
  if (!request.quiet)
    // With the sound on standard output, the summary goes to stderr.
    std::fprintf(output.toStandardOutput() ? stderr : stdout, "%s: %s written to %s\n",
                 printableText(request.file).c_str(), plural(output.written(), "byte").c_str(),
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
// by ".raw" (kept for a WAV output: --whole-file, whose output is a WAV file up to its
// sample data, and --wav).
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
  request.plan.piece = kExtractPiece;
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
  request.wav = arguments.has("--wav");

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
  if (const char* other = out ? otherFormatOf(*out) : nullptr)
    return usageFailure("extract", *out + " names another format (" + other +
                                       "); extract writes the raw sample data, or a WAV file with --wav or an OUT "
                                       "ending in .wav")
        .report();
  // An OUT named .wav gets a WAV file, as --wav writes it.
  if (out && hasWavExtension(*out) && request.plan.mode != ReceptorMode::WholeFile) request.wav = true;
  request.keepMetadata = arguments.has("--keep-metadata");
  if (request.keepMetadata && !request.wav)
    return usageFailure("extract", "--keep-metadata carries the file's tags and cue points into a WAV file: give --wav "
                                   "or an OUT ending in .wav").report();
  if (request.wav && request.plan.mode == ReceptorMode::WholeFile)
    return usageFailure("extract", "--whole-file copies the file's own headers; --wav writes new ones: give one").report();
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
    const std::string name = outputInFolder(*folder, file.name, request.plan.mode == ReceptorMode::WholeFile || request.wav);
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
      request.out = outputInFolder(*folder, file.name, request.plan.mode == ReceptorMode::WholeFile || request.wav);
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
      "Has the module deliver the sound of FILE and writes the bytes it delivers:\n"
      "the sample data (in whole frames, where the coding has frames), as a WAV file\n"
      "with --wav, or with --whole-file the file up to the end of its sample data.\n"
      "Without -o the bytes go to standard output, unless it is a terminal. Several files\n"
      "(or a folder) go into a folder: each FILE to DIR/NAME.raw (NAME.wav with --wav or\n"
      "--whole-file). An output appears only when complete (see the manual).\n",
      {{"--output", "-o", "OUT", "the file to write; - writes to standard output (the summary\n"
        "then goes to stderr); a name ending in / is a folder, as --into"},
       {"--into", nullptr, "DIR", "write each FILE into the folder DIR, as NAME.raw"},
       {"--start", nullptr, "POS", "begin at frame POS, or at a time: 1.5 or 1.5s (seconds), 100ms,\n"
        "0:01.5 (minutes and seconds), 1:02:03.5"},
       {"--end", nullptr, "POS", "end before frame POS (or the time POS)"},
       {"--frames", nullptr, "N", "write N frames (or a time's worth: 0.5, 250ms) from the start"},
       {"--wav", nullptr, nullptr, "write a WAV file of the range in the file's own format (as an\n"
        "OUT ending in .wav does)"},
       {"--whole-file", nullptr, nullptr, "the whole file up to the end of the sample data, headers included"},
       {"--keep-metadata", nullptr, nullptr, "with --wav: carry bext, the cue points within the range (moved\n"
        "to it, with their labels) and LIST INFO into the WAV file"},
       {"--stream", nullptr, nullptr, "read the bytes from a stream instead of having them pushed"},
       {"--piece", nullptr, "BYTES", "the size of each pushed piece, or of each read from the\n"
        "stream (default 1048576, 1 MiB)"},
       fileListOptions()[0],
       fileListOptions()[1],
       {"--quiet", "-q", nullptr, "no progress bar and no summary"}},
      "A range (--start, --end, --frames) is cut at whole frames: for PCM, float, A-law\n"
      "and µ-law, not for block codings (ADPCM, GSM) nor with --whole-file. A range\n"
      "that starts at or past the end of the sample data is an error; an empty one is\n"
      "a usage error.\n"
      "\n"
      "Example:\n"
      "  wavhost extract song.wav -o song.pcm\n"
      "  wavhost extract song.wav --start 1.5s --frames 44100 > part.raw\n"
      "  wavhost extract song.wav --start 0:01.5 --end 0:03 -o part.wav\n"
      "  wavhost extract --into raw/ *.wav\n",
      runExtract,
  };
  return command;
}

}  // namespace wavhost
