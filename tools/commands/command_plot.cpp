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
#include "tools/commands/command_list.h"
#include "tools/report/exit_codes.h"
#include "tools/wav/file_warnings.h"
#include "tools/wav/format_names.h"
#include "tools/files/input_file.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"
#include "tools/files/output_file.h"
#include "tools/picture/plot_layout.h"
#include "tools/picture/png_writer.h"
#include "tools/picture/raster_plot.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"
#include "tools/session/sound_delivery.h"
#include "tools/wav/frames.h"
#include "tools/picture/svg_writer.h"
#include "tools/picture/waveform.h"

namespace wavhost {
namespace {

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

// Why plot does not draw a file's samples: the encoding in words.
std::string undrawable(const FormatFields& format, std::uint32_t bits) {
  std::string coding = format.extensible ? formatText(format) : "format tag " + formatText(format);
  return coding + " with " + std::to_string(bits) +
         " bits per sample is not drawn: plot draws PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits";
}

// Everything plot needs from the description to draw: the layout and the builder
// of the envelope.
struct Drawing {
  std::optional<PlotLayout> layout;
  std::optional<EnvelopeBuilder> builder;
};

// Prepares the drawing of a described sound, or says why the file is not drawn.
Outcome prepareDrawing(const PlotRequest& request, const RiffWalk& walk, const ScanVerdict& verdict,
                       const wavread::SoundDescription& sound, Drawing& drawing) {
  if (!verdict.format)
    return failure(request.file, "wavhost's own reading of the file finds no format chunk, so the encoding is unknown");
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  const std::optional<SampleCoding> coding = sampleCodingFor(effectiveTag(format), sound.bitsPerSample);
  if (!coding) return failure(request.file, undrawable(format, sound.bitsPerSample));
  const std::uint32_t stride = frameStride(sound);
  if (stride == 0 || sound.channelCount == 0) return failure(request.file, "the file declares no channels");
  const std::uint64_t frames = wholeFrames(dataBytesPresent(walk, verdict), stride);
  const double seconds = sound.sampleRate == 0 ? 0.0 : static_cast<double>(frames) / sound.sampleRate;
  const int width = request.width.value_or(kDefaultWidth);
  const int height =
      request.height.value_or(40 + kLaneHeight * static_cast<int>(sound.channelCount < 8 ? sound.channelCount : 8));
  Expected<PlotLayout> layout = layoutPlot(width, height, sound.channelCount, seconds);
  if (!layout) return failure(request.file, layout.failure().words);
  drawing.layout = *layout;
  drawing.builder.emplace(*coding, sound.channelCount, stride, frames,
                          static_cast<std::uint32_t>(drawing.layout->lanes.front().innerWidth));
  return {};
}

Expected<std::vector<std::uint8_t>> pictureBytes(const PlotRequest& request, const PlotLayout& layout,
                                                 const Envelope& envelope) {
  if (request.kind == PictureKind::Png) {
    Expected<std::vector<std::uint8_t>> png = encodePng(drawRaster(layout, envelope));
    if (!png) return failure(request.out, png.failure().words);
    return png;
  }
  const std::string svg = svgPicture(layout, envelope);
  return std::vector<std::uint8_t>(svg.begin(), svg.end());
}

int plot(const PlotRequest& request, const std::string& modulePath) {
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, modulePath); !loaded) return loaded.failure().report();

  // Only a regular file or - (standard input, through its copy) is read.
  InputFile input(request.file);
  const Status opened = input.open();
  if (opened != wavread::kStatusOk) return readingFailure(input, opened).report();
  const RiffWalk walk = walkRiff(input.path());
  const ScanVerdict verdict = judgeScan(walk);
  Drawing drawing;
  Outcome prepared = failure(request.file, "the module described no sound");
  const Expected<Delivery> delivery = deliverSound(
      host, input, DeliveryPlan{},
      [&](const SoundState& state) {
        prepared = prepareDrawing(request, walk, verdict, state.sound, drawing);
        return static_cast<bool>(prepared);
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) {
        drawing.builder->add(bytes, count);
        return true;
      });
  if (!delivery) return delivery.failure().report();
  if (!prepared) return prepared.failure().report();
  const Envelope envelope = drawing.builder->finish();
  const Expected<std::vector<std::uint8_t>> bytes = pictureBytes(request, *drawing.layout, envelope);
  if (!bytes) return bytes.failure().report();
  OutputFile output(request.out);
  if (!output.open()) return failure(request.out, output.error()).report();
  output.write(bytes->data(), bytes->size());
  if (!output.commit()) {
    output.abandon();
    return failure(request.out, output.error()).report();
  }
  std::printf("%s: %llu frames in %u channel%s drawn to %s\n", request.file.c_str(),
              static_cast<unsigned long long>(drawing.builder->framesSeen()),
              static_cast<unsigned>(envelope.channels.size()), envelope.channels.size() == 1 ? "" : "s",
              request.out.c_str());
  return kExitSuccess;
}

int runPlot(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  if (arguments.operands.size() != 1)
    return usageFailure("plot", arguments.operands.empty() ? "no file given" : "give exactly one file").report();
  PlotRequest request;
  request.file = arguments.operands.front();
  const std::optional<std::string> out = arguments.value("--output");
  if (!out || out->empty()) return usageFailure("plot", "no picture file given (-o wave.png or -o wave.svg)").report();
  request.out = *out;
  const std::optional<PictureKind> kind = kindOf(request.out);
  if (!kind) return usageFailure("plot", "the picture file must end in .png or .svg: " + request.out).report();
  if (*kind == PictureKind::Png && !pngAvailable())
    return usageFailure("plot", "this build of wavhost cannot write PNG (it is built without libpng, which Debian "
                              "does not offer for Windows); write .svg instead").report();
  request.kind = *kind;
  for (const char* name : {"--width", "--height"}) {
    const std::optional<std::string> text = arguments.value(name);
    if (!text) continue;
    const std::optional<std::uint64_t> value = parseCount(*text, kLargestSide);
    if (!value) return usageFailure("plot", std::string(name) + " needs a number of pixels from 1 to " + std::to_string(kLargestSide)).report();
    (std::string(name) == "--width" ? request.width : request.height) = static_cast<int>(*value);
  }
  return plot(request, invocation.modulePath);
}

}  // namespace

const Command& plotCommand() {
  static const Command command{
      "plot",
      "FILE",
      "draw the waveform of a file's sample data as PNG or SVG",
      "Has the module deliver the sample data of FILE and draws it: one lane per channel,\n"
      "and in each pixel column the lowest and highest level of the frames that fall into\n"
      "it, with a level axis (1 and -1 are full scale) and a time axis in seconds. PCM of\n"
      "8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits are drawn (also in extensible\n"
      "files); other encodings are refused with their name. The picture's kind follows\n"
      "the name of OUT; it appears only when complete, like extract's output.\n",
      {{"--output", "-o", "OUT", "the picture to write, ending in .png or .svg", true, "wave.png|wave.svg"},
       {"--width", nullptr, "W", "the picture's width in pixels (default 1000)"},
       {"--height", nullptr, "H", "its height (default 40 + 150 per channel, up to 8 channels)"}},
      "Example:\n"
      "  wavhost plot song.wav -o song.png --width 1600\n",
      runPlot,
  };
  return command;
}

}  // namespace wavhost
