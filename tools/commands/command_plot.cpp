// wavhost plot: draws the waveform of the sample data the module delivers, as PNG
// or SVG, one lane per channel.
#include <cctype>
#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/byte_stream.h"
#include "tools/cli/command.h"
#include "tools/report/exit_codes.h"
#include "tools/wav/file_warnings.h"
#include "tools/wav/format_names.h"
#include "tools/files/input_file.h"
#include "tools/report/messages.h"
#include "tools/session/module_session.h"
#include "tools/files/output_file.h"
#include "tools/picture/plot_layout.h"
#include "tools/picture/png_writer.h"
#include "tools/picture/raster_plot.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"
#include "tools/session/sample_delivery.h"
#include "tools/picture/svg_writer.h"
#include "tools/picture/waveform.h"

namespace wavhost {
namespace {

// Large pieces keep the delivery's cost per byte near a copy's.
constexpr std::uint32_t kPiece = 4 << 20;
constexpr int kDefaultWidth = 1000;
constexpr int kLaneHeight = 150;  // the default height gives each channel this much

enum class PictureKind { Png, Svg };

std::optional<PictureKind> kindOf(const std::string& out) {
  const std::size_t dot = out.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = out.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return PictureKind::Png;
  if (extension == "svg") return PictureKind::Svg;
  return std::nullopt;
}

std::optional<PictureKind> kindNamed(const std::string& name) {
  if (name == "png") return PictureKind::Png;
  if (name == "svg") return PictureKind::Svg;
  return std::nullopt;
}

bool standardOutputIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

struct PlotRequest {
  std::string file;
  std::string out;
  PictureKind kind = PictureKind::Svg;
  std::optional<int> width;
  std::optional<int> height;
};

int plot(const PlotRequest& request, const std::string& modulePath) {
  standin::StandinHost host;
  if (!loadModule(host, modulePath)) return kExitNoModule;

  // Only a regular file or - (standard input, through its copy) is read.
  InputFile input(request.file);
  const Status opened = input.open();
  if (opened != wavread::kStatusOk) {
    reportFailure(request.file, input.failureText(opened));
    return kExitFileFailed;
  }
  const RiffWalk walk = walkRiff(input.path());
  const ScanVerdict verdict = judgeScan(walk);
  std::string refusal;
  std::string tooLow;  // a usage error that only the file's channel count shows
  std::optional<EnvelopeBuilder> builder;
  std::optional<PlotLayout> layout;
  const Status status = deliverSampleData(
      host, input.path(), kPiece,
      [&](const SoundState& state) {
        const wavread::SoundDescription& sound = state.sound;
        if (!verdict.format) {
          refusal = "wavhost's own reading of the file finds no format chunk, so the encoding is unknown";
          return false;
        }
        const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
        std::optional<SampleLayout> samples = sampleLayoutFor(format, &refusal);
        if (!samples) return false;
        std::optional<std::uint32_t> fact;
        for (const RiffChunk& chunk : walk.chunks)
          if (chunk.depth == 1 && chunk.is("fact")) fact = factFrames(chunk);
        const std::uint64_t frames = framesToDraw(*samples, dataBytesPresent(walk, verdict), fact);
        const double seconds = sound.sampleRate == 0 ? 0.0 : static_cast<double>(frames) / sound.sampleRate;
        const std::uint32_t channels = samples->channels;
        const int width = request.width.value_or(kDefaultWidth);
        int fitting = 40 + kLaneHeight * static_cast<int>(channels < 8 ? channels : 8);
        if (fitting < smallestHeight(channels)) fitting = smallestHeight(channels);
        const int height = request.height.value_or(fitting);
        if (height < smallestHeight(channels)) {
          tooLow = "--height must be at least " + std::to_string(smallestHeight(channels)) + " for the " +
                   std::to_string(channels) + " channel lanes of " + request.file;
          return false;
        }
        layout = layoutPlot(width, height, laneNames(channels, format.extensible ? format.channelMask : 0), seconds,
                            &refusal);
        if (!layout) return false;
        builder.emplace(std::move(*samples), frames, static_cast<std::uint32_t>(layout->lanes.front().innerWidth));
        return true;
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) { builder->add(bytes, count); });

  if (status != wavread::kStatusOk) {
    std::string reason;
    reportFailure(request.file, status == standin::kErrFileAccess ? input.failureText(status)
                                                                  : explainedFailure(input.path(), status, &reason));
    return kExitFileFailed;
  }
  if (!tooLow.empty()) return usageError("plot", tooLow);
  if (!refusal.empty() || !builder) {
    reportFailure(request.file, refusal.empty() ? "the module described no sound" : refusal);
    return kExitFileFailed;
  }
  const Envelope envelope = builder->finish();
  std::vector<std::uint8_t> bytes;
  if (request.kind == PictureKind::Png) {
    std::string error;
    if (!encodePng(drawRaster(*layout, envelope), &bytes, &error)) {
      reportFailure(request.out, error);
      return kExitFileFailed;
    }
  } else {
    const std::string svg = svgPicture(*layout, envelope);
    bytes.assign(svg.begin(), svg.end());
  }
  OutputFile output(request.out);
  if (!output.open()) {
    reportFailure(request.out, output.error());
    return kExitFileFailed;
  }
  output.write(bytes.data(), bytes.size());
  if (!output.commit()) {
    output.abandon();
    reportFailure(request.out, output.error());
    return kExitFileFailed;
  }
  // The picture alone goes to standard output.
  if (output.toStandardOutput()) return kExitSuccess;
  std::printf("%s: %llu frames in %u channel%s drawn to %s\n", request.file.c_str(),
              static_cast<unsigned long long>(builder->framesSeen()), static_cast<unsigned>(envelope.channels.size()),
              envelope.channels.size() == 1 ? "" : "s", request.out.c_str());
  return kExitSuccess;
}

int runPlot(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  if (arguments.operands.size() != 1)
    return usageError("plot", arguments.operands.empty() ? "no file given" : "give exactly one file");
  PlotRequest request;
  request.file = arguments.operands.front();
  const std::optional<std::string> out = arguments.value("--output");
  if (!out || out->empty()) return usageError("plot", "no picture file given (-o wave.png or -o wave.svg)");
  request.out = *out;
  std::optional<PictureKind> kind;
  const std::optional<std::string> format = arguments.value("--format");
  if (format) {
    kind = kindNamed(*format);
    if (!kind) return usageError("plot", "--format must be png or svg: " + *format);
  }
  if (request.out == "-") {
    if (standardOutputIsTerminal())
      return usageError("plot", "standard output is a terminal: send the picture to a file or a pipe");
    if (!kind) kind = PictureKind::Svg;
  } else {
    const std::optional<PictureKind> named = kindOf(request.out);
    if (!named) return usageError("plot", "the picture file must end in .png or .svg: " + request.out);
    if (kind && *kind != *named) return usageError("plot", "--format " + *format + " disagrees with " + request.out);
    kind = named;
  }
  if (*kind == PictureKind::Png && !pngAvailable())
    return usageError("plot", "this build of wavhost cannot write PNG (it is built without libpng, which Debian "
                              "does not offer for Windows); write .svg instead");
  request.kind = *kind;
  // The smallest sizes are the layout's own, so that the check here is the only one
  // for the width; the height's depends on the channels, known from the file.
  for (const char* name : {"--width", "--height"}) {
    const std::optional<std::string> text = arguments.value(name);
    if (!text) continue;
    const bool width = std::string(name) == "--width";
    const int smallest = width ? smallestWidth() : smallestHeight(1);
    const std::optional<std::uint64_t> value = parseCount(*text, kLargestSide);
    if (!value || *value < static_cast<std::uint64_t>(smallest))
      return usageError("plot", std::string(name) + " needs a number of pixels from " + std::to_string(smallest) +
                                    " to " + std::to_string(kLargestSide));
    (width ? request.width : request.height) = static_cast<int>(*value);
  }
  return plot(request, invocation.modulePath);
}

}  // namespace

const Command& plotCommand() {
  static const Command command{
      "plot",
      "plot FILE -o wave.png|wave.svg|- [--format png|svg] [--width W] [--height H]",
      "draw the waveform of a file's sample data as PNG or SVG",
      "Has the module deliver the sample data of FILE and draws it: one lane per channel,\n"
      "named by its speaker where the channel mask tells (FL, FR, LFE, ...), and in each\n"
      "pixel column the lowest and highest level of the frames that fall into it, red\n"
      "where a sample stands at full scale. The level axis marks 1 and -1 as full scale,\n"
      "the time axis counts ms, s, m:ss or h:mm:ss by the sound's length. PCM of 8, 16,\n"
      "24 or 32 bits, IEEE float of 32 or 64 bits, A-law, \xC2\xB5-law, IMA ADPCM and\n"
      "Microsoft ADPCM are drawn (also in extensible files); other encodings are refused\n"
      "with their name. The picture's kind follows the name of OUT; it appears only when\n"
      "complete, like extract's output. -o - writes it to standard output (SVG unless\n"
      "--format png), never to a terminal.\n"
      "\n"
      "  -o, --output OUT  the picture to write, ending in .png or .svg, or - for stdout\n"
      "  --format KIND     png or svg: the kind for -o -; with a file name it must agree\n"
      "  --width W         the picture's width in pixels, 70 to 16384 (default 1000)\n"
      "  --height H        its height, 48 to 16384 (default 40 + 150 per channel, up to\n"
      "                    8 channels); each lane needs 26 pixels\n"
      "\n"
      "Example:\n"
      "  wavhost plot song.wav -o song.png --width 1600\n",
      {{"--output", "-o", true}, {"--format", nullptr, true}, {"--width", nullptr, true}, {"--height", nullptr, true}},
      runPlot,
  };
  return command;
}

}  // namespace wavhost
