// wavhost plot: draws the waveform of the sample data the module delivers, as PNG
// or SVG, one lane per channel.
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/byte_stream.h"
#include "tools/cli/command.h"
#include "tools/report/printable_text.h"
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

constexpr std::uint32_t kPiece = 65536;
constexpr std::uint64_t kLargestSide = 16384;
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

struct PlotRequest {
  std::string file;
  std::string out;
  PictureKind kind = PictureKind::Svg;
  std::optional<int> width;
  std::optional<int> height;
};

// Why plot does not draw a file's samples, or nothing when it does.
std::string undrawable(const FormatFields& format, std::uint32_t bits) {
  const std::uint16_t tag = effectiveTag(format);
  if (sampleCodingFor(tag, bits)) return {};
  std::string coding = format.extensible ? formatText(format) : "format tag " + formatText(format);
  return coding + " with " + std::to_string(bits) +
         " bits per sample is not drawn: plot draws PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits";
}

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
  const RiffWalk walk = walkRiff(input.file(), input.name());
  const ScanVerdict verdict = judgeScan(walk);
  std::string refusal;
  std::optional<EnvelopeBuilder> builder;
  std::optional<PlotLayout> layout;
  const Status status = deliverSampleData(
      host, input.source(), kPiece,
      [&](const SoundState& state) {
        const wavread::SoundDescription& sound = state.sound;
        if (!verdict.format) {
          refusal = "wavhost's own reading of the file finds no format chunk, so the encoding is unknown";
          return false;
        }
        const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
        refusal = undrawable(format, sound.bitsPerSample);
        if (!refusal.empty()) return false;
        const SampleCoding coding = *sampleCodingFor(effectiveTag(format), sound.bitsPerSample);
        const std::uint32_t sampleBytes = sound.bitsPerSample / 8;
        const std::uint32_t frameBytes = sound.blockAlign >= sound.channelCount * sampleBytes
                                             ? sound.blockAlign
                                             : sound.channelCount * sampleBytes;
        if (frameBytes == 0 || sound.channelCount == 0) {
          refusal = "the file declares no channels";
          return false;
        }
        const std::uint64_t frames = dataBytesPresent(walk, verdict) / frameBytes;
        const double seconds = sound.sampleRate == 0 ? 0.0 : static_cast<double>(frames) / sound.sampleRate;
        const int width = request.width.value_or(kDefaultWidth);
        const int height = request.height.value_or(40 + kLaneHeight * static_cast<int>(sound.channelCount < 8 ? sound.channelCount : 8));
        std::string error;
        layout = layoutPlot(width, height, sound.channelCount, seconds, &error);
        if (!layout) {
          refusal = error;
          return false;
        }
        builder.emplace(coding, sound.channelCount, frameBytes, frames,
                        static_cast<std::uint32_t>(layout->lanes.front().innerWidth));
        return true;
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) { builder->add(bytes, count); });

  if (status != wavread::kStatusOk) {
    std::string reason;
    reportFailure(request.file, status == standin::kErrFileAccess ? input.failureText(status)
                                                                  : explainedFailure(input, status, &reason));
    return kExitFileFailed;
  }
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
  // With the picture on standard output, the summary goes to stderr.
  std::fprintf(output.toStandardOutput() ? stderr : stdout, "%s: %llu frames in %u channel%s drawn to %s\n",
              printableText(request.file).c_str(),
              static_cast<unsigned long long>(builder->framesSeen()), static_cast<unsigned>(envelope.channels.size()),
              envelope.channels.size() == 1 ? "" : "s", printableText(request.out).c_str());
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
  const std::optional<PictureKind> kind = kindOf(request.out);
  if (!kind) return usageError("plot", "the picture file must end in .png or .svg: " + request.out);
  if (*kind == PictureKind::Png && !pngAvailable())
    return usageError("plot", "this build of wavhost cannot write PNG (it is built without libpng, which Debian "
                              "does not offer for Windows); write .svg instead");
  request.kind = *kind;
  for (const char* name : {"--width", "--height"}) {
    const std::optional<std::string> text = arguments.value(name);
    if (!text) continue;
    const std::optional<std::uint64_t> value = parseCount(*text, kLargestSide);
    if (!value) return usageError("plot", std::string(name) + " needs a number of pixels from 1 to " + std::to_string(kLargestSide));
    (std::string(name) == "--width" ? request.width : request.height) = static_cast<int>(*value);
  }
  return plot(request, invocation.modulePath);
}

}  // namespace

const Command& plotCommand() {
  static const Command command{
      "plot",
      "plot FILE -o wave.png|wave.svg [--width W] [--height H]",
      "draw the waveform of a file's sample data as PNG or SVG",
      "Has the module deliver the sample data of FILE and draws it: one lane per channel,\n"
      "and in each pixel column the lowest and highest level of the frames that fall into\n"
      "it, with a level axis (1 and -1 are full scale) and a time axis in seconds. PCM of\n"
      "8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits are drawn (also in extensible\n"
      "files); other encodings are refused with their name. The picture's kind follows\n"
      "the name of OUT; it appears only when complete, like extract's output.\n"
      "\n"
      "  -o, --output OUT  the picture to write, ending in .png or .svg\n"
      "  --width W         the picture's width in pixels (default 1000)\n"
      "  --height H        its height (default 40 + 150 per channel, up to 8 channels)\n"
      "\n"
      "Example:\n"
      "  wavhost plot song.wav -o song.png --width 1600\n",
      {{"--output", "-o", true}, {"--width", nullptr, true}, {"--height", nullptr, true}},
      runPlot,
  };
  return command;
}

}  // namespace wavhost
