// wavhost levels: the levels of the sample data the module delivers, channel by
// channel: peak, RMS, DC offset and the samples at full scale.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/commands/file_jobs.h"
#include "tools/files/input_file.h"
#include "tools/picture/plot_layout.h"
#include "tools/picture/sample_levels.h"
#include "tools/picture/waveform.h"
#include "tools/report/count_words.h"
#include "tools/report/exit_codes.h"
#include "tools/report/failure.h"
#include "tools/report/json_line.h"
#include "tools/report/printable_text.h"
#include "tools/session/module_session.h"
#include "tools/session/sound_delivery.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {
namespace {

// Large pieces keep the delivery's cost per byte near a copy's.
constexpr std::uint32_t kPiece = 4 << 20;

struct FileLevels {
  std::uint64_t frames = 0;
  std::vector<std::string> names;  // each channel's speaker, or ch1..chN
  std::vector<ChannelLevels> channels;
};

// The meter for a described sound, or why its coding is not measured.
Expected<LevelMeter> meterFor(const std::string& file, const RiffWalk& walk, const ScanVerdict& verdict,
                              std::vector<std::string>* names) {
  Expected<FileSamples> samples = fileSamples(walk, verdict);
  if (!samples) {
    std::string words = samples.failure().words;
    if (words.find("is not drawn: plot draws") != std::string::npos)
      words.replace(words.find("is not drawn: plot draws"), 24, "is not measured: levels measures");
    return failure(file, words);
  }
  const FormatFields& format = samples->format;
  *names = laneNames(samples->layout.channels, format.extensible ? format.channelMask : 0);
  if (names->size() == 1 && names->front().empty()) names->front() = "ch1";
  return LevelMeter(std::move(samples->layout), samples->frames);
}

Expected<FileLevels> measure(const std::string& file, standin::StandinHost& host) {
  InputFile input(file);
  if (const Outcome opened = input.open(); !opened) return opened.failure();
  const RiffWalk walk = walkRiff(input.file(), input.name());
  const ScanVerdict verdict = judgeScan(walk);
  std::optional<LevelMeter> meter;
  FileLevels levels;
  Outcome prepared = failure(file, "the module described no sound");
  DeliveryPlan plan;
  plan.piece = kPiece;
  const Expected<Delivery> delivery = deliverSound(
      host, input, plan,
      [&](const SoundState&) {
        Expected<LevelMeter> made = meterFor(file, walk, verdict, &levels.names);
        if (!made) {
          prepared = made.failure();
          return false;
        }
        meter.emplace(std::move(*made));
        prepared = {};
        return true;
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) {
        meter->add(bytes, count);
        return true;
      });
  if (!delivery) return delivery.failure();
  if (!prepared) return prepared.failure();
  levels.channels = meter->finish();
  levels.frames = meter->framesSeen();
  return levels;
}

// "-6.02", "-inf" for silence.
std::string decibelText(double level, const char* format) {
  const double db = decibels(level);
  if (std::isinf(db)) return "-inf";
  char text[32];
  std::snprintf(text, sizeof text, format, db);
  return text;
}

std::string fixed(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value == 0 ? 0.0 : value);  // no "-0.000000"
  return text;
}

void printText(const std::string& file, const FileLevels& levels) {
  std::printf("%s: %s in %s\n", printableText(file).c_str(), plural(levels.frames, "frame").c_str(),
              plural(levels.channels.size(), "channel").c_str());
  std::printf("  %-8s %9s %10s %9s %10s %8s\n", "channel", "peak", "peak dBFS", "RMS dBFS", "DC offset", "clipped");
  for (std::size_t c = 0; c < levels.channels.size(); ++c) {
    const ChannelLevels& channel = levels.channels[c];
    std::printf("  %-8s %9s %10s %9s %10s %8llu\n", levels.names[c].c_str(), fixed(channel.peak(), "%.6f").c_str(),
                decibelText(channel.peak(), "%.2f").c_str(), decibelText(channel.rms(), "%.2f").c_str(),
                fixed(channel.dcOffset(), "%.6f").c_str(), static_cast<unsigned long long>(channel.clipped));
  }
}

void printJson(const std::string& file, const FileLevels& levels) {
  std::vector<std::string> channels;
  for (std::size_t c = 0; c < levels.channels.size(); ++c) {
    const ChannelLevels& channel = levels.channels[c];
    const auto db = [](double level) {
      const std::string text = decibelText(level, "%.4f");
      return text == "-inf" ? std::string("null") : text;
    };
    channels.push_back(JsonObject()
                           .number("channel", c + 1)
                           .text("name", levels.names[c])
                           .raw("peak", fixed(channel.peak(), "%.9f"))
                           .raw("peakDbfs", db(channel.peak()))
                           .raw("rmsDbfs", db(channel.rms()))
                           .raw("dcOffset", fixed(channel.dcOffset(), "%.9f"))
                           .number("clipped", channel.clipped)
                           .str());
  }
  std::printf("%s\n", JsonObject()
                          .name("path", file)
                          .number("frames", levels.frames)
                          .raw("channels", jsonArray(channels))
                          .str()
                          .c_str());
}

int runLevels(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  const Expected<std::unique_ptr<FileLister>> files = filesToWork(arguments, "levels");
  if (!files) return files.failure().report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();
  int exitCode = kExitSuccess;
  ListedFile file;
  while ((*files)->next(file)) {
    if (file.failure) {
      exitCode = file.failure->report();
      continue;
    }
    const Expected<FileLevels> levels = measure(file.name, host);
    if (!levels) {
      exitCode = levels.failure().report();
      continue;
    }
    if (arguments.has("--json"))
      printJson(file.name, *levels);
    else
      printText(file.name, *levels);
    std::fflush(stdout);
  }
  return exitCode;
}

}  // namespace

const Command& levelsCommand() {
  static const Command command{
      "levels",
      "FILE...",
      "measure each channel's peak, RMS, DC offset and clipped samples",
      "Has the module deliver the sample data of each FILE and measures it channel by\n"
      "channel: the peak (the largest magnitude, full scale being 1) and its level in\n"
      "dBFS, the RMS level in dBFS, the DC offset (the mean) and the samples that stand at\n"
      "full scale. The codings measured are those plot draws.\n",
      {{"--json", nullptr, nullptr, "one JSON object per file, on one line: path, frames, channels\n"
        "[{channel, name, peak, peakDbfs, rmsDbfs, dcOffset, clipped}]; a level\n"
        "of silence in dBFS is null"},
       fileListOptions()[0],
       fileListOptions()[1]},
      "Example:\n"
      "  wavhost levels song.wav\n",
      runLevels,
  };
  return command;
}

}  // namespace wavhost
