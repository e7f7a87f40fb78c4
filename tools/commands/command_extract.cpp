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
#include "tools/commands/command_list.h"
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
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

using standin::Ref;
using standin::ReceptorMode;

constexpr std::uint64_t kLargestPiece = 1u << 28;

struct ExtractRequest {
  std::string file;
  std::string out;
  DeliveryPlan plan;
  bool quiet = false;  // no progress bar, no summary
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
  Outcome written;
  const Expected<Delivery> delivery = deliverSound(
      host, input, request.plan,
      [&](const SoundState& state) {
        const std::uint64_t promised = static_cast<std::uint64_t>(state.sound.dataOffset) + state.sound.dataLength;
        progress = std::make_unique<ProgressBar>(
            request.file, deliverableBytes(input, request.plan.mode, state, promised), !request.quiet);
        return true;
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) {
        written = output.write(bytes, count);
        if (progress) progress->advance(count);
        return static_cast<bool>(written);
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
  if (const Outcome committed = output.commit(); !committed) {
    output.abandon();
    return committed.failure().report();
  }
  // The reader ends a transfer quietly at a short read, so a file cut short
  // delivers less than its data chunk declares: say so rather than pass it off.
  if (output.written() < delivery->promised)
    reportWarning(request.file, "the file ends " + std::to_string(delivery->promised - output.written()) +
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
    return usageFailure("extract", arguments.operands.empty() ? "no file given" : "give exactly one file").report();
  ExtractRequest request;
  request.file = arguments.operands.front();
  const std::optional<std::string> out = arguments.value("--output");
  if (!out || out->empty()) return usageFailure("extract", "no output file given (-o OUT)").report();
  request.out = *out;
  if (arguments.has("--whole-file")) request.plan.mode = ReceptorMode::WholeFile;
  if (arguments.has("--stream")) request.plan.road = DeliveryRoad::Stream;
  request.quiet = arguments.has("--quiet");
  if (const std::optional<std::string> piece = arguments.value("--piece")) {
    const std::optional<std::uint64_t> bytes = parseCount(*piece, kLargestPiece);
    if (!bytes)
      return usageFailure("extract", "--piece needs a byte count from 1 to " + std::to_string(kLargestPiece)).report();
    request.plan.piece = static_cast<std::uint32_t>(*bytes);
  }
  return extract(request, invocation.modulePath);
}

}  // namespace

const Command& extractCommand() {
  static const Command command{
      "extract",
      "FILE",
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
      "refuses is named on stderr with the reason.\n",
      {{"--output", "-o", "OUT", "the file to write; - writes to standard output (the summary\n"
        "then goes to stderr)", true},
       {"--whole-file", nullptr, nullptr, "the whole file up to the end of the sample data, headers included"},
       {"--stream", nullptr, nullptr, "read the bytes from a stream instead of having them pushed"},
       {"--piece", nullptr, "BYTES", "the size of each pushed piece, or of each read from the\n"
        "stream (default 65536)"},
       {"--quiet", "-q", nullptr, "no progress bar and no summary"}},
      "A progress bar is shown on stderr when stderr is a terminal and the transfer is\n"
      "larger than 8 MiB; it runs to the bytes the file holds. A file that ends before\n"
      "its sample data does is delivered as far as it goes, with a warning on stderr.\n"
      "\n"
      "Example:\n"
      "  wavhost extract song.wav -o song.pcm\n",
      runExtract,
  };
  return command;
}

}  // namespace wavhost
