// wavhost plot: draws the waveform of the sample data the module delivers, as PNG
// or SVG, one lane per channel.
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/command.h"
#include "tools/report/terminal.h"
#include "tools/commands/command_list.h"
#include "tools/report/printable_text.h"
#include "tools/report/count_words.h"
#include "tools/report/exit_codes.h"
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
#include "tools/picture/svg_writer.h"
#include "tools/picture/waveform.h"

namespace wavhost {
namespace {

// Large pieces keep the delivery's cost per byte near a copy's.
constexpr std::uint32_t kPiece = 4 << 20;
constexpr int kDefaultWidth = 1000;
constexpr int kLaneHeight = 150;  // the default height gives each channel this much

enum class PictureKind { Png, Svg };

// Takes the kind from what follows the last dot, in any letter case: wave.PNG gives Png. A name
// with no dot, or with another extension, gives nullopt, which runPlot turns into a usage error.
std::optional<PictureKind> kindOf(const std::string& out) {
  const std::size_t dot = out.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = out.substr(dot + 1);
  // tolower is defined for values of unsigned char and EOF; a plain char above 127 can be
  // negative, so it is cast first.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return PictureKind::Png;
  if (extension == "svg") return PictureKind::Svg;
  return std::nullopt;
}

// Matches the --format word exactly. Unlike kindOf it does not fold case, so PNG in capitals gives
// nullopt.
std::optional<PictureKind> kindNamed(const std::string& name) {
  if (name == "png") return PictureKind::Png;
  if (name == "svg") return PictureKind::Svg;
  return std::nullopt;
}

// What runPlot has read from the command line. An empty width or height means that the option was
// not given, and prepareDrawing then picks the default.
struct PlotRequest {
  std::string file;
  std::string out;
  PictureKind kind = PictureKind::Svg;
  std::optional<int> width;
  std::optional<int> height;
};

// Everything plot needs from the description to draw: the layout and the builder
// of the envelope.
struct Drawing {
  // Both stay empty until prepareDrawing succeeds. The bytes callback in plot uses builder without
  // a check, so the describing callback must have run and returned true before it.
  std::optional<PlotLayout> layout;
  std::optional<EnvelopeBuilder> builder;
};

// Prepares the drawing of a described sound, or says why the file is not drawn. A
// height too low for the file's channels is a usage error that only the file shows.
Outcome prepareDrawing(const PlotRequest& request, const RiffWalk& walk, const ScanVerdict& verdict,
                       const wavread::SoundDescription& sound, Drawing& drawing) {
  Expected<FileSamples> samples = fileSamples(walk, verdict);
  if (!samples) return failure(request.file, samples.failure().words);
  const FormatFields& format = samples->format;
  const std::uint64_t frames = samples->frames;
  // A zero rate would make the length infinite or not a number, so it counts as 0 seconds. 88200
  // frames at 44100 per second give 2.0.
  const double seconds = sound.sampleRate == 0 ? 0.0 : static_cast<double>(frames) / sound.sampleRate;
  const std::uint32_t channels = samples->layout.channels;
  const int width = request.width.value_or(kDefaultWidth);
  // Lanes of the smallest size must fit into the largest picture.
  if (smallestHeight(channels) > kLargestSide) {
    // Searches upwards for the largest number of lanes that still fits, for the message alone. The
    // search stops at the latest when most + 1 reaches channels, which is already known not to
    // fit.
    std::uint32_t most = 1;
    while (smallestHeight(most + 1) <= kLargestSide) ++most;
    return failure(request.file, "its " + plural(channels, "channel") + " do not fit into a picture of at most " +
                                     std::to_string(kLargestSide) + " pixels: plot draws up to " +
                                     plural(most, "channel"));
  }
  // The default height is 40 pixels plus 150 for each of at most 8 channels: two channels give
  // 340, eight or more give 1240. The count is capped before the cast, so a huge channel count
  // cannot overflow the int. With many channels even the smallest lanes can need more than 1240,
  // and the next line raises the height to that.
  int fitting = 40 + kLaneHeight * static_cast<int>(channels < 8 ? channels : 8);
  if (fitting < smallestHeight(channels)) fitting = smallestHeight(channels);
  if (fitting > kLargestSide) fitting = kLargestSide;
  const int height = request.height.value_or(fitting);
  // A default height cannot fail here, as it has just been raised to the smallest one. What can
  // fail is a --height that passed runPlot's check for one channel but is too low for this file's
  // lanes.
  if (height < smallestHeight(channels)) {
    return usageFailure("plot", "--height must be at least " + std::to_string(smallestHeight(channels)) +
                                    " for the " + plural(channels, "channel lane") + " of " + request.file);
  }
  // The channel mask is a field of the extensible format alone; for other formats laneNames gets 0
  // in its place.
  Expected<PlotLayout> layout =
      layoutPlot(width, height, laneNames(channels, format.extensible ? format.channelMask : 0), seconds);
  if (!layout) return failure(request.file, layout.failure().words);
  drawing.layout = *layout;
  // The layout must be made first, because the builder takes the width inside the first lane, not
  // that of the whole picture. The move may leave samples->layout empty, so nothing may read it
  // after this; channels was copied out earlier.
  drawing.builder.emplace(std::move(samples->layout), frames,
                          static_cast<std::uint32_t>(drawing.layout->lanes.front().innerWidth));
  return {};
}

// Makes the whole picture in memory, so that plot opens the output when there is something
// complete to write. PNG encoding can fail, and the failure then names the output, not the input;
// SVG text is copied byte for byte.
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

// Loads the module, scans the input, lets the module deliver, encodes, and opens the output last,
// so a failure in any earlier step returns before output.open() is called. The result is the exit
// code, taken from report() on failure.
int plot(const PlotRequest& request, const std::string& modulePath) {
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, modulePath); !loaded) return loaded.failure().report();

  // Only a regular file or - (standard input, through its copy) is read.
  InputFile input(request.file);
  if (const Outcome opened = input.open(); !opened) return opened.failure().report();
  const RiffWalk walk = walkRiff(input.file(), input.name());
  const ScanVerdict verdict = judgeScan(walk);
  Drawing drawing;
  // Starts as a failure, so that a delivery which succeeds without ever calling the describing
  // callback ends with this message and does not go on to use an empty drawing.
  Outcome prepared = failure(request.file, "the module described no sound");
  DeliveryPlan plan;
  plan.piece = kPiece;
  const Expected<Delivery> delivery = deliverSound(
      host, input, plan,
      [&](const SoundState& state) {
        // The callback can give back no more than true or false, so the reason for a refusal is
        // kept in prepared, outside it, for plot to report afterwards.
        prepared = prepareDrawing(request, walk, verdict, state.sound, drawing);
        return static_cast<bool>(prepared);
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) {
        // Each piece goes straight into the envelope; plot keeps no copy of the sample bytes.
        drawing.builder->add(bytes, count);
        return true;
      });
  // Checked before prepared: when the delivery fails before a sound is described, prepared still
  // holds its starting words, which would hide the real reason.
  if (!delivery) return delivery.failure().report();
  if (!prepared) return prepared.failure().report();
  const Envelope envelope = drawing.builder->finish();
  const Expected<std::vector<std::uint8_t>> bytes = pictureBytes(request, *drawing.layout, envelope);
  if (!bytes) return bytes.failure().report();
  OutputFile output(request.out);
  if (const Outcome opened = output.open(input.facts()); !opened) return opened.failure().report();
  // A failed write fails the commit, which then says why.
  (void)output.write(bytes->data(), bytes->size());
  if (const Outcome committed = output.commit(); !committed) {
    output.abandon();
    return committed.failure().report();
  }
  // With the picture on standard output, the summary goes to stderr.
  std::fprintf(output.toStandardOutput() ? stderr : stdout, "%s: %s in %s drawn to %s\n",
               printableText(request.file).c_str(), plural(drawing.builder->framesSeen(), "frame").c_str(),
               plural(envelope.channels.size(), "channel").c_str(), printableText(request.out).c_str());
  return kExitSuccess;
}

// Settles what the command line alone can show before plot loads the module or opens a file. The
// order matters for the kind: --format is read first, then compared with the output name.
int runPlot(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  if (arguments.operands.size() != 1)
    return usageFailure("plot", arguments.operands.empty() ? "no file given" : "give exactly one file").report();
  PlotRequest request;
  request.file = arguments.operands.front();
  const std::optional<std::string> out = arguments.value("--output");
  if (!out || out->empty()) return usageFailure("plot", "no picture file given (-o wave.png or -o wave.svg)").report();
  request.out = *out;
  std::optional<PictureKind> kind;
  const std::optional<std::string> format = arguments.value("--format");
  if (format) {
    kind = kindNamed(*format);
    if (!kind) return usageFailure("plot", "--format must be png or svg: " + *format).report();
  }
  if (request.out == "-") {
    if (isTerminal(stdout))
      return usageFailure("plot", "standard output is a terminal: send the picture to a file or a pipe").report();
    // A dash has no extension to take the kind from, so it is SVG unless --format has already set
    // it.
    if (!kind) kind = PictureKind::Svg;
  } else {
    const std::optional<PictureKind> named = kindOf(request.out);
    if (!named) return usageFailure("plot", "the picture file must end in .png or .svg: " + request.out).report();
    // With a file name --format can do no more than confirm: --format png with wave.svg is
    // refused, not written as PNG under an .svg name.
    if (kind && *kind != *named)
      return usageFailure("plot", "--format " + *format + " disagrees with " + request.out).report();
    kind = named;
  }
  // Both branches above leave kind set or return, so it can be read without a check.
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
      return usageFailure("plot", std::string(name) + " needs a number of pixels from " + std::to_string(smallest) +
                                      " to " + std::to_string(kLargestSide)).report();
    (width ? request.width : request.height) = static_cast<int>(*value);
  }
  return plot(request, invocation.modulePath);
}

}  // namespace

const Command& plotCommand() {
  // Built on the first call and kept until the program ends, so the reference stays valid. The
  // sizes in the help text are typed out, not computed: a change to kDefaultWidth, kLaneHeight or
  // the layout's limits has to be repeated there.
  static const Command command{
      "plot",
      "FILE",
      "draw the waveform of a file's sample data as PNG or SVG",
      "Draws the sample data the module delivers: one lane per channel (named by its\n"
      "speaker where the channel mask tells), the lowest and highest level in each pixel\n"
      "column, red where a sample stands at full scale. The picture's kind follows the\n"
      "name of OUT; it appears only when complete. -o - writes it to standard output\n"
      "(SVG unless --format png), never to a terminal.\n",
      {{"--output", "-o", "OUT", "the picture to write, ending in .png or .svg, or - for stdout", true,
        "wave.png|wave.svg|-"},
       {"--format", nullptr, "KIND", "png or svg: the kind for -o -; with a file name it must agree", false,
        "png|svg"},
       {"--width", nullptr, "W", "the picture's width in pixels, 70 to 16384 (default 1000)"},
       {"--height", nullptr, "H",
        "its height, 48 to 16384 (default 40 + 150 per channel, up to\n8 channels); each lane needs 26 pixels"}},
      "Drawn: PCM of 1 to 32 bits, IEEE float of 32 or 64 bits, A-law, \xC2\xB5-law,\n"
      "IMA ADPCM and Microsoft ADPCM (also in extensible files); other codings are refused\n"
      "with their name.\n"
      "\n"
      "Example:\n"
      "  wavhost plot song.wav -o song.png --width 1600\n",
      runPlot,
  };
  return command;
}

}  // namespace wavhost
