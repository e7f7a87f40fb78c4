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
#include "tools/commands/extract_outputs.h"
#include "tools/commands/file_jobs.h"
#include "tools/commands/frame_range.h"
#include "tools/commands/wav_output.h"
#include "tools/report/exit_codes.h"
#include "tools/files/input_file.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"
#include "tools/files/native_file.h"
#include "tools/files/output_file.h"
#include "tools/picture/sample_runs.h"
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
  bool decode = false; // linear PCM (or float) in place of the stored coding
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

// The bytes of a decoded frame: 16-bit samples for the compressed codings, the stored
// width for PCM and float.
std::uint32_t decodedSampleBytes(SampleCoding coding) { return isDecodedCoding(coding) ? 2 : sampleBytesOf(coding); }

// The format chunk of decoded sound: the source's own where its frames are already
// packed PCM or float (an extensible file's channel mask and valid bits kept), else a
// plain one of PCM (16-bit for the compressed codings) or float.
WavOutputFormat decodedWavFormat(const std::vector<std::uint8_t>& sourceBody, const FormatFields& format,
                                 const SampleLayout& layout) {
  WavOutputFormat out;
  const std::uint32_t sampleBytes = decodedSampleBytes(layout.coding);
  const bool isFloat = layout.coding == SampleCoding::Float32 || layout.coding == SampleCoding::Float64;
  out.tag = isFloat ? kFloatTag : kPcmTag;
  if (!isDecodedCoding(layout.coding) && layout.unitBytes == sampleBytes * layout.channels && !sourceBody.empty()) {
    out.formatBody = sourceBody;
    return out;
  }
  const std::uint32_t blockAlign = sampleBytes * layout.channels;
  const auto put16 = [&](std::uint32_t v) {
    out.formatBody.push_back(static_cast<std::uint8_t>(v));
    out.formatBody.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto put32 = [&](std::uint64_t v) {
    put16(static_cast<std::uint32_t>(v & 0xFFFF));
    put16(static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
  };
  put16(out.tag);
  put16(layout.channels);
  put32(format.sampleRate);
  put32(std::min<std::uint64_t>(std::uint64_t{format.sampleRate} * blockAlign, 0xFFFFFFFFu));
  put16(blockAlign);
  put16(sampleBytes * 8);
  if (isFloat) put16(0);  // the extension's size: none
  return out;
}

// Decoded frames as bytes, little-endian, for the output.
struct DecodedBytes {
  const SampleLayout& layout;
  std::uint32_t sampleBytes;
  std::vector<std::uint8_t> bytes;
  void stored(const std::uint8_t* data, std::size_t frames) {
    const std::size_t packed = std::size_t{sampleBytes} * layout.channels;
    if (layout.unitBytes == packed) {
      bytes.insert(bytes.end(), data, data + frames * packed);
      return;
    }
    for (std::size_t f = 0; f < frames; ++f, data += layout.unitBytes) bytes.insert(bytes.end(), data, data + packed);
  }
  void decoded(const std::int16_t* samples, std::size_t frames) {
    const std::size_t count = frames * layout.channels;
    const std::size_t at = bytes.size();
    bytes.resize(at + count * 2);
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::uint16_t>(samples[i]);
      bytes[at + 2 * i] = static_cast<std::uint8_t>(value);
      bytes[at + 2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
  }
};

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
  // --decode: the frames [first, end) decoded, `decodedFrame` bytes each.
  std::optional<SampleRuns> decoding;
  std::uint32_t decodedFrame = 0;
  std::uint64_t decodedWritten = 0;
  std::uint64_t totalFrames = 0;
  const auto prepareDecoding = [&](const SoundState& state) {
    Expected<FileSamples> samples = fileSamples(walk, verdict, SampleUse::Decode);
    if (!samples) {
      refused = failure(request.file, samples.failure().words);
      return false;
    }
    const SampleLayout& layout = samples->layout;
    totalFrames = samples->frames;
    deliverable = deliverableBytes(input, request.plan.mode, state,
                                   static_cast<std::uint64_t>(state.sound.dataOffset) + state.sound.dataLength);
    if (format && wavhost::frameBytes(*format) != 0) {
      frameBytes = wavhost::frameBytes(*format);
      partialFrame = deliverable % frameBytes;
    }
    ByteRange frames{0, totalFrames};
    if (request.range.given()) {
      // Counted in frames: a range of "bytes" of one a frame.
      const Expected<ByteRange> range = request.range.bytes(state.sound.sampleRate, 1);
      if (!range) {
        refused = range.failure().exitCode == kExitUsage ? usageFailure("extract", range.failure().words)
                                                          : failure(request.file, range.failure().words);
        return false;
      }
      if (range->first >= totalFrames) {
        refused = failure(request.file, "the range starts at frame " + std::to_string(range->first) +
                                            ", at or past the end of the sample data, which holds " +
                                            plural(totalFrames, "frame"));
        return false;
      }
      frames.first = range->first;
      if (range->end != ByteRange().end && range->end > totalFrames) rangeEnd = range->end;
      frames.end = std::min(totalFrames, range->end);
    }
    bytes = frames;
    decodedFrame = decodedSampleBytes(layout.coding) * layout.channels;
    toWrite = (frames.end - frames.first) * decodedFrame;
    if (request.wav) {
      std::vector<std::uint8_t> sourceBody;
      if (Expected<WavOutputFormat> source = wavOutputFormat(input, walk, verdict, format))
        sourceBody = std::move(source->formatBody);
      WavOutputFormat wav = decodedWavFormat(sourceBody, samples->format, layout);
      if (wav.tag != kPcmTag)
        wav.factFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames.end - frames.first, 0xFFFFFFFFu));
      // Decoding keeps the frames where they were, so the cut's metadata is the same.
      if (request.keepMetadata) wav.metadata = keptMetadata(walk, input.file(), frames.first, frames.end);
      Expected<std::vector<std::uint8_t>> header = wavHeader(wav, toWrite);
      if (!header) {
        refused = failure(request.file, header.failure().words);
        return false;
      }
      written = output.write(header->data(), header->size());
      if (!written) return false;
    }
    decoding.emplace(std::move(samples->layout), frames.end, frames.first);
    progress = std::make_unique<ProgressBar>(request.file, toWrite, !request.quiet);
    return true;
  };
  const auto writeDecoded = [&](DecodedBytes& out) {
    if (out.bytes.empty()) return;
    written = output.write(out.bytes.data(), out.bytes.size());
    decodedWritten += out.bytes.size();
    if (progress) progress->advance(out.bytes.size());
    out.bytes.clear();
  };
  const Expected<Delivery> delivery = deliverSound(
      host, input, request.plan,
      [&](const SoundState& state) {
        if (request.decode) return prepareDecoding(state);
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
            // The frames written, counted as info counts them: whole frames of a cut
            // range, a block codec's blocks, or the source's fact count only where it
            // is sound for them (a piped or cut file's is not), so that info, and
            // every other reader, count the same frames in both files.
            const std::optional<std::uint32_t> fact =
                request.range.given() ? std::nullopt : firstFactFrames(walk);
            const FileFrames counted = fileFrames(*format, toWrite, fact);
            if (counted.from != FramesFrom::Unknown)
              wav->factFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(counted.frames, 0xFFFFFFFFu));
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
        if (decoding) {
          DecodedBytes out{decoding->layout(), decodedFrame / decoding->layout().channels, {}};
          decoding->add(data, count, out);
          writeDecoded(out);
          position += count;
          rangeDone = decoding->done();
          return static_cast<bool>(written) && !rangeDone;
        }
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
  if (decoding && written && delivery && !refused) {
    DecodedBytes out{decoding->layout(), decodedFrame / decoding->layout().channels, {}};
    decoding->finish(out);
    writeDecoded(out);
  }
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
  const std::uint64_t dataWritten =
      decoding ? decodedWritten : std::min(position, bytes.end) - std::min(position, bytes.first);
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
  if (rangeEnd != 0 && decoding)
    reportWarning(request.file, "the sample data ends at frame " + std::to_string(bytes.end) +
                                    ", before the range does: " + plural(dataWritten / decodedFrame, "frame") +
                                    " written");
  else if (rangeEnd != 0)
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
  const Expected<std::unique_ptr<FileLister>> lister = filesToWork(arguments, "extract");
  if (!lister) return lister.failure().report();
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
  request.decode = arguments.has("--decode");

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
  if (request.decode && request.plan.mode == ReceptorMode::WholeFile)
    return usageFailure("extract", "--whole-file copies the file's own bytes; --decode writes decoded ones: give one")
        .report();
  request.keepMetadata = arguments.has("--keep-metadata");
  if (request.keepMetadata && !request.wav)
    return usageFailure("extract", "--keep-metadata carries the file's tags and cue points into a WAV file: give --wav "
                                   "or an OUT ending in .wav").report();
  if (request.wav && request.plan.mode == ReceptorMode::WholeFile)
    return usageFailure("extract", "--whole-file copies the file's own headers; --wav writes new ones: give one").report();
  // One file to OUT: the second name is the last looked for. Into a folder: every name
  // first, so that no two files land on one output name; the files and their output
  // names are kept in bounded memory (extract_outputs.h), whatever their number.
  std::vector<ListedFile> files;
  SpilledFiles spilled;
  OutputClashCheck clashes;
  const bool wholeFile = request.plan.mode == ReceptorMode::WholeFile || request.wav;
  for (ListedFile file; (folder || files.size() < 2) && (*lister)->next(file);) {
    if (!folder) {
      files.push_back(std::move(file));
      continue;
    }
    if (!file.failure && file.name != "-" && !clashes.add(outputInFolder(*folder, file.name, wholeFile), file.name))
      return failure("extract", clashes.error()).report();
    if (!spilled.add(std::move(file))) return failure("extract", spilled.error()).report();
  }
  if (!folder && files.size() != 1)
    return usageFailure("extract", "several files go into a folder: --into DIR (or -o DIR/)").report();
  if (!out && !folder) {
    if (isTerminal(stdout))
      return usageFailure("extract", "no output file given (-o OUT), and standard output is a terminal").report();
    out = "-";
  }
  if (out) {
    const ListedFile& file = files.front();
    if (file.failure) return file.failure->report();
    request.file = file.name;
    request.out = *out;
    return extract(request, invocation.modulePath);
  }

  // Into a folder: it must be there, and no two files may land on one name.
  const Expected<FileFacts> facts = fileFacts(*folder);
  if (!facts || facts->kind != FileKind::Directory) return failure(*folder, "is not a folder; make it first").report();
  if (const std::optional<OutputClash> clash = clashes.firstClash())
    return usageFailure("extract", clash->earlier + " and " + clash->later + " would both be written to " + clash->output).report();
  if (!clashes.error().empty()) return failure("extract", clashes.error()).report();
  if (!spilled.rewind()) return failure("extract", spilled.error()).report();
  int exitCode = kExitSuccess;
  for (ListedFile file; spilled.next(file);) {
    int code = kExitSuccess;
    if (file.failure) {
      code = file.failure->report();
    } else if (file.name == "-") {
      code = failure("-", "standard input has no name to write under in a folder; use -o OUT").report();
    } else {
      request.file = file.name;
      request.out = outputInFolder(*folder, file.name, wholeFile);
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
       {"--decode", nullptr, nullptr, "linear PCM in place of the stored coding: 16-bit for A-law,\n"
        "\xC2\xB5-law, ADPCM and GSM 6.10, the stored width for PCM and float"},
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
      "and µ-law, and for the block codings (ADPCM, GSM) with --decode, which decodes\n"
      "from the block that holds the range's first frame; never with --whole-file. A\n"
      "range that starts at or past the end of the sample data is an error; an empty\n"
      "one is a usage error.\n"
      "\n"
      "Example:\n"
      "  wavhost extract song.wav -o song.pcm\n"
      "  wavhost extract song.wav --start 1.5s --frames 44100 > part.raw\n"
      "  wavhost extract song.wav --start 0:01.5 --end 0:03 -o part.wav\n"
      "  wavhost extract --into raw/ *.wav\n"
      "  wavhost extract --decode speech.wav --start 2s -o speech_pcm.wav\n",
      runExtract,
  };
  return command;
}

}  // namespace wavhost
