// wavhost extract: delivers a file's sound through the module and writes exactly the
// delivered bytes to OUT, pushed piece by piece or read through the handed-over view.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/ids.h"
#include "standin/byte_stream.h"
#include "standin/receptors.h"
#include "tools/cli/command.h"
#include "tools/report/exit_codes.h"
#include "tools/files/input_file.h"
#include "tools/report/messages.h"
#include "tools/session/module_session.h"
#include "tools/files/native_file.h"
#include "tools/files/output_file.h"
#include "tools/report/printable_text.h"
#include "tools/report/progress_bar.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"
#include "tools/session/sound_session.h"
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

using standin::Ref;
using standin::ReceptorMode;

constexpr std::uint32_t kDefaultPiece = 65536;
constexpr std::uint64_t kLargestPiece = 1u << 28;

struct ExtractRequest {
  std::string file;
  std::string out;
  ReceptorMode mode = ReceptorMode::SampleData;
  bool stream = false;
  std::uint32_t piece = kDefaultPiece;
  bool quiet = false;  // no progress bar, no summary
  const InputFile* input = nullptr;  // FILE opened, or standard input's copy
};

// How far a delivery came.
struct Delivery {
  Status status = wavread::kStatusOk;
  std::uint64_t expected = 0;  // the bytes the description promises
  bool described = false;
};

// The bytes a receptor is to receive: the sample data, or in whole-file mode the file
// up to its end (dataOffset is 0 in sample-data mode).
std::uint64_t promisedBytes(const wavread::SoundDescription& sound) {
  return static_cast<std::uint64_t>(sound.dataOffset) + sound.dataLength;
}

// The bytes the receptor will get: those promised, cut where the file ends. A file
// cut short, or one whose data size is a placeholder, delivers only what it holds.
std::uint64_t deliverableBytes(const ExtractRequest& request, const SoundState& state, std::uint64_t promised) {
  const std::optional<std::uint64_t> fileSize = request.input->size();
  if (!fileSize) return promised;
  // In whole-file mode the promise counts from the start of the file, else from the
  // first byte of the sample data.
  const std::uint64_t start = request.mode == ReceptorMode::WholeFile ? 0 : state.fileDataOffset;
  const std::uint64_t available = *fileSize > start ? *fileSize - start : 0;
  return available < promised ? available : promised;
}

// Calls ReadSound until it answers 0; every committed piece goes to `output`.
Delivery pushPieces(standin::StandinHost& host, SoundSession& session, const ExtractRequest& request,
                    OutputFile& output) {
  Delivery delivery;
  std::unique_ptr<ProgressBar> progress;
  standin::SoundReceptor* receptorSeen = nullptr;
  auto receptor = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, request.piece, request.mode, [&](const std::uint8_t* bytes, std::uint32_t count) {
        // The description came before the first buffer was lent.
        if (!progress)
          progress = std::make_unique<ProgressBar>(
              request.file, deliverableBytes(request, session.state(), promisedBytes(receptorSeen->describedAs())),
              !request.quiet);
        output.write(bytes, count);
        progress->advance(count);
      }));
  receptorSeen = receptor.get();
  receptor->keepHistory(false);
  for (;;) {
    const std::uint64_t before = receptor->bytesCommitted();
    delivery.status = session.reader().ReadSound(receptor.get(), &wavread::kSoundReceptorKind);
    if (delivery.status != wavread::kStatusContinue || output.failed()) break;
    // A receptor that lends bytes always gets some or the end; anything else would
    // never finish.
    if (receptor->bytesCommitted() == before) {
      delivery.status = wavread::kErrEndOfStream;
      break;
    }
  }
  delivery.described = receptor->descriptions() != 0;
  if (delivery.described) delivery.expected = promisedBytes(receptor->describedAs());
  return delivery;
}

// Has the reader hand over its view and reads it to a short read.
Delivery readStream(standin::StandinHost& host, SoundSession& session, const ExtractRequest& request,
                    OutputFile& output) {
  Delivery delivery;
  auto receptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(host, request.mode));
  delivery.status = session.reader().ReadSound(receptor.get(), &wavread::kStreamReceptorKind);
  delivery.described = receptor->descriptions() != 0;
  if (delivery.described) delivery.expected = promisedBytes(receptor->describedAs());
  if (delivery.status != wavread::kStatusOk) return delivery;
  wavread::ISoundDataStream* stream = receptor->stream();
  if (stream == nullptr) {
    delivery.status = wavread::kErrStreamNotSet;
    return delivery;
  }
  ProgressBar progress(request.file, deliverableBytes(request, session.state(), delivery.expected), !request.quiet);
  std::vector<std::uint8_t> buffer(request.piece);
  for (;;) {
    std::uint32_t delivered = 0;
    const Status status = stream->Read(buffer.data(), request.piece, &delivered);
    if (status != wavread::kStatusOk && status != wavread::kErrEndOfStream) {
      delivery.status = status;
      break;
    }
    if (delivered > request.piece) delivered = request.piece;
    output.write(buffer.data(), delivered);
    progress.advance(delivered);
    if (delivered < request.piece || output.failed()) break;
  }
  receptor->dropStream();
  return delivery;
}

int extract(const ExtractRequest& request, const std::string& modulePath) {
  // What cannot work is refused before any work: a folder as OUT, an input that is
  // not a regular file, an OUT that is the input itself (which the output would
  // destroy).
  if (const std::optional<std::string> refusal = OutputFile::refusal(request.out)) {
    reportFailure(request.out, *refusal);
    return kExitFileFailed;
  }
  InputFile input(request.file);
  const Status opened = input.open();
  if (opened != wavread::kStatusOk) {
    reportFailure(request.file, input.failureText(opened));
    return kExitFileFailed;
  }
  if (input.facts() && request.out != "-") {
    const std::optional<FileFacts> out = fileFacts(request.out);
    if (out && sameFile(*input.facts(), *out)) {
      reportFailure(request.out, "is the input file itself; give another output");
      return kExitFileFailed;
    }
  }
  standin::StandinHost host;
  if (!loadModule(host, modulePath)) return kExitNoModule;

  OutputFile output(request.out);
  if (!output.open()) {
    reportFailure(request.out, output.error());
    return kExitFileFailed;
  }
  ExtractRequest reading = request;
  reading.input = &input;
  SoundSession session(host, input.source());
  Delivery delivery;
  delivery.status = session.open();
  if (delivery.status == wavread::kStatusOk)
    delivery = request.stream ? readStream(host, session, reading, output)
                              : pushPieces(host, session, reading, output);
  session.close();

  // A failed write ends the transfer early, with the reader still expecting calls.
  if (output.failed()) {
    output.abandon();
    reportFailure(request.out, output.error());
    return kExitFileFailed;
  }
  // A file cut short under way is a read failure, not a file that ends early.
  if (delivery.status == wavread::kStatusOk && input.shrank()) delivery.status = standin::kErrFileAccess;
  if (delivery.status != wavread::kStatusOk) {
    output.abandon();
    std::string reason;
    // A file that could not be read is explained by the input itself (refused,
    // missing, cut short); a refusal of the module by the tool's walk.
    reportFailure(request.file, delivery.status == standin::kErrFileAccess
                                    ? input.failureText(delivery.status)
                                    : explainedFailure(input, delivery.status, &reason));
    return kExitFileFailed;
  }
  if (!output.commit()) {
    output.abandon();
    reportFailure(request.out, output.error());
    return kExitFileFailed;
  }
  // The reader ends a transfer quietly at a short read, so a file cut short
  // delivers less than its data chunk declares: say so rather than pass it off.
  if (output.written() < delivery.expected)
    reportFailure(request.file, "warning: the file ends " + std::to_string(delivery.expected - output.written()) +
                                    " bytes before its sample data does");
  if (!request.quiet)
    // With the sound on standard output, the summary goes to stderr.
    std::fprintf(output.toStandardOutput() ? stderr : stdout, "%s: %llu bytes written to %s\n",
                 printableText(request.file).c_str(), static_cast<unsigned long long>(output.written()),
                 output.toStandardOutput() ? "standard output" : printableText(request.out).c_str());
  return kExitSuccess;
}

int runExtract(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  if (arguments.operands.size() != 1)
    return usageError("extract", arguments.operands.empty() ? "no file given" : "give exactly one file");
  ExtractRequest request;
  request.file = arguments.operands.front();
  const std::optional<std::string> out = arguments.value("--output");
  if (!out || out->empty()) return usageError("extract", "no output file given (-o OUT)");
  request.out = *out;
  if (arguments.has("--whole-file")) request.mode = ReceptorMode::WholeFile;
  request.stream = arguments.has("--stream");
  request.quiet = arguments.has("--quiet");
  if (const std::optional<std::string> piece = arguments.value("--piece")) {
    const std::optional<std::uint64_t> bytes = parseCount(*piece, kLargestPiece);
    if (!bytes)
      return usageError("extract", "--piece needs a byte count from 1 to " + std::to_string(kLargestPiece));
    request.piece = static_cast<std::uint32_t>(*bytes);
  }
  return extract(request, invocation.modulePath);
}

}  // namespace

const Command& extractCommand() {
  static const Command command{
      "extract",
      "extract FILE -o OUT [--whole-file] [--stream] [--piece BYTES] [-q]",
      "write the sample data the module delivers (or the whole file) to OUT",
      "Has the module deliver the sound of FILE and writes exactly the bytes it delivers\n"
      "to OUT: the sample data by default, or with --whole-file the file from its first\n"
      "byte to the end of the sample data. The module pushes the bytes in pieces, or with\n"
      "--stream hands over a stream that wavhost reads. OUT appears only when complete:\n"
      "the bytes go to a temporary file in OUT's folder, readable by its owner only,\n"
      "renamed to OUT at the end and removed on failure and on interruption. A replaced\n"
      "OUT keeps its permission bits (never setuid, setgid or sticky). A symbolic link is\n"
      "followed where the system's rule for links in shared folders allows (another\n"
      "user's link in /tmp is refused); a device or FIFO is written in place. OUT may not\n"
      "be FILE itself. FILE is a regular file, or - for standard input. A file the module\n"
      "refuses is named on stderr with the reason.\n"
      "\n"
      "  -o, --output OUT  the file to write; - writes to standard output (the summary\n"
      "                    then goes to stderr)\n"
      "  --whole-file      the whole file up to the end of the sample data, headers included\n"
      "  --stream          read the bytes from a stream instead of having them pushed\n"
      "  --piece BYTES     the size of each pushed piece, or of each read from the\n"
      "                    stream (default 65536)\n"
      "  -q, --quiet       no progress bar and no summary\n"
      "\n"
      "A progress bar is shown on stderr when stderr is a terminal and the transfer is\n"
      "larger than 8 MiB; it runs to the bytes the file holds. A file that ends before\n"
      "its sample data does is delivered as far as it goes, with a warning on stderr.\n"
      "\n"
      "Example:\n"
      "  wavhost extract song.wav -o song.pcm\n",
      {{"--output", "-o", true}, {"--whole-file", nullptr, false}, {"--stream", nullptr, false},
       {"--piece", nullptr, true}, {"--quiet", "-q", false}},
      runExtract,
  };
  return command;
}

}  // namespace wavhost
