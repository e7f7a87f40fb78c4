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
#include "tools/picture/loudness.h"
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

// Channel c's results stand at index c of both names and channels. The two printers index names by
// the position in channels without a bounds check, so names must hold at least as many entries.
struct FileLevels {
  std::uint64_t frames = 0;
  std::vector<std::string> names;  // each channel's speaker, or ch1..chN
  std::vector<ChannelLevels> channels;
  std::optional<LoudnessMeter> loudness;  // with --loudness, in a build that measures it
};

// The meter for a described sound, or why its coding is not measured.
Expected<LevelMeter> meterFor(const std::string& file, const RiffWalk& walk, const ScanVerdict& verdict,
                              bool loudness, std::vector<std::string>* names) {
  // Builds the meter from the tool's own reading of the file (walk and verdict), not from what the
  // module describes. On success it also fills names; on a refusal names stays untouched and the
  // failure carries the file's name.
  Expected<FileSamples> samples = fileSamples(walk, verdict);
  if (!samples) {
    std::string words = samples.failure().words;
    // The sample reader's refusal speaks of plot, so the phrase is swapped for one that fits this
    // command. The match is on the exact text and 24 is its length: if the wording changes at its
    // source, the failure is still returned, but with plot's words. Change both together.
    if (words.find("is not drawn: plot draws") != std::string::npos)
      words.replace(words.find("is not drawn: plot draws"), 24, "is not measured: levels measures");
    return failure(file, words);
  }
  // This refers into samples, which stays alive to the end of the function. Moving the layout out
  // below leaves format usable for the loudness call, but the channel count must be read for the
  // names before that move.
  const FormatFields& format = samples->format;
  *names = laneNames(samples->layout.channels, format.extensible ? format.channelMask : 0);
  // A lone channel may come back with an empty name; the reports need something to print in that
  // column.
  if (names->size() == 1 && names->front().empty()) names->front() = "ch1";
  LevelMeter meter(std::move(samples->layout), samples->frames);
  // Loudness has to be switched on before the meter gets its first bytes. The speaker mask counts
  // only in an extensible format; otherwise 0 is passed, as for the names.
  if (loudness && loudnessMeasured()) meter.measureLoudness(format.sampleRate, format.extensible ? format.channelMask : 0);
  return meter;
}

// Reads the file's structure first, then has the module deliver the sound: the first callback
// makes the meter, the second feeds it, and the results are taken once delivery has ended. The
// callbacks capture locals by reference, so these must outlive the deliverSound call.
Expected<FileLevels> measure(const std::string& file, standin::StandinHost& host, bool loudness) {
  InputFile input(file);
  if (const Outcome opened = input.open(); !opened) return opened.failure();
  const RiffWalk walk = walkRiff(input.file(), input.name());
  const ScanVerdict verdict = judgeScan(walk);
  // Empty until the first callback has accepted the sound, because the meter cannot be built
  // without the sample layout.
  std::optional<LevelMeter> meter;
  FileLevels levels;
  // Starts as a failure and is cleared only when a meter exists. A delivery that ends without the
  // first callback having run therefore returns this message instead of reaching an empty meter.
  Outcome prepared = failure(file, "the module described no sound");
  DeliveryPlan plan;
  plan.piece = kPiece;
  const Expected<Delivery> delivery = deliverSound(
      host, input, plan,
      [&](const SoundState&) {
        Expected<LevelMeter> made = meterFor(file, walk, verdict, loudness, &levels.names);
        if (!made) {
          prepared = made.failure();
          return false;
        }
        meter.emplace(std::move(*made));
        prepared = {};
        return true;
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) {
        // Dereferences meter unchecked: it relies on the first callback having returned true
        // before any bytes arrive.
        meter->add(bytes, count);
        return true;
      });
  if (!delivery) return delivery.failure();
  // Must stand before the meter is used below. It also hands on the reason meterFor gave, when the
  // delivery itself is not reported as failed.
  if (!prepared) return prepared.failure();
  levels.channels = meter->finish();
  levels.frames = meter->framesSeen();
  levels.loudness = meter->takeLoudness();
  return levels;
}

// "-6.02"; "-inf" for silence, "inf" beyond any level.
std::string numberText(double value, const char* format);
std::string decibelText(double level, const char* format) {
  return numberText(decibels(level), format);
}

// Callers pass finite values only, and format must hold exactly one conversion for a double, such
// as "%.6f".
std::string fixed(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value == 0 ? 0.0 : value);  // no "-0.000000"
  return text;
}

// As text, "inf" and "-inf" for the infinities (and "nan"); in JSON, null for any number that is
// not finite, which JSON has no word for.
std::string numberText(double value, const char* format) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (std::isnan(value)) return "nan";  // the mean of +inf and -inf: no sign to print
  return fixed(value, format);
}
// The result goes into the object through raw, without quotes, so it has to be a valid JSON token
// by itself.
std::string jsonNumber(double value, const char* format) {
  return std::isfinite(value) ? fixed(value, format) : std::string("null");
}

// The figures of a meter (or several together), as "-23.0 LUFS, range 5.4 LU, true
// peak -1.2 dBTP".
std::string loudnessText(const LoudnessFigures& figures) {
  // Only the true peak is a linear level that needs turning into decibels; the integrated loudness
  // and the range are printed as the meter gives them.
  return numberText(figures.integrated, "%.1f") + " LUFS, range " + numberText(figures.range, "%.1f") +
         " LU, true peak " + decibelText(figures.truePeak, "%.1f") + " dBTP";
}

// Adds to an object the caller has begun and will print, so a file's object and the total's carry
// the same three member names.
JsonObject& loudnessMembers(JsonObject& object, const LoudnessFigures& figures) {
  return object.raw("integratedLufs", jsonNumber(figures.integrated, "%.4f"))
      .raw("loudnessRangeLu", jsonNumber(figures.range, "%.4f"))
      .raw("truePeakDbtp", jsonNumber(decibels(figures.truePeak), "%.4f"));
}

void printText(const std::string& file, const FileLevels& levels) {
  std::printf("%s: %s in %s\n", printableText(file).c_str(), plural(levels.frames, "frame").c_str(),
              plural(levels.channels.size(), "channel").c_str());
  // The column widths here are repeated in the row format below; change both together. The
  // temporary strings behind each c_str() last until their printf returns.
  std::printf("  %-8s %9s %10s %9s %10s %8s\n", "channel", "peak", "peak dBFS", "RMS dBFS", "DC offset", "clipped");
  for (std::size_t c = 0; c < levels.channels.size(); ++c) {
    const ChannelLevels& channel = levels.channels[c];
    std::printf("  %-8s %9s %10s %9s %10s %8llu\n", levels.names[c].c_str(), numberText(channel.peak(), "%.6f").c_str(),
                decibelText(channel.peak(), "%.2f").c_str(), decibelText(channel.rms(), "%.2f").c_str(),
                numberText(channel.dcOffset(), "%.6f").c_str(), static_cast<unsigned long long>(channel.clipped));
  }
  if (levels.loudness) std::printf("  loudness %s\n", loudnessText(levels.loudness->figures()).c_str());
}

void printJson(const std::string& file, const FileLevels& levels) {
  std::vector<std::string> channels;
  for (std::size_t c = 0; c < levels.channels.size(); ++c) {
    const ChannelLevels& channel = levels.channels[c];
    const auto db = [](double level) { return jsonNumber(decibels(level), "%.4f"); };
    // Channels are numbered from 1 in the output: index 0 becomes channel 1.
    channels.push_back(JsonObject()
                           .number("channel", c + 1)
                           .text("name", levels.names[c])
                           .raw("peak", jsonNumber(channel.peak(), "%.9f"))
                           .raw("peakDbfs", db(channel.peak()))
                           .raw("rmsDbfs", db(channel.rms()))
                           .raw("dcOffset", jsonNumber(channel.dcOffset(), "%.9f"))
                           .number("clipped", channel.clipped)
                           .str());
  }
  JsonObject object;
  object.name("path", file).number("frames", levels.frames).raw("channels", jsonArray(channels));
  if (levels.loudness) loudnessMembers(object, levels.loudness->figures());
  std::printf("%s\n", object.str().c_str());
}

// --total: the files measured, their frames, the largest peak, and the loudness of
// their sound taken together.
struct Total {
  std::uint64_t files = 0;
  std::uint64_t frames = 0;
  double peak = 0;
  // Whole meters are kept rather than their figures, since the integrated loudness of several
  // files cannot be worked out from each file's own result: gating has to run over all the sound
  // together.
  std::vector<LoudnessMeter> loudness;
};

void printTotal(const Total& total, bool json, bool loudness) {
  std::vector<const LoudnessMeter*> meters;
  // The pointers lead into total.loudness, which must not grow or move while they are in use.
  for (const LoudnessMeter& meter : total.loudness) meters.push_back(&meter);
  // Depends on the option and the build, not on how many meters there are: if no file could be
  // measured, together is still called, with an empty list.
  const bool withLoudness = loudness && loudnessMeasured();
  if (json) {
    JsonObject object;
    object.number("totalFiles", total.files)
        .number("frames", total.frames)
        .raw("peak", jsonNumber(total.peak, "%.9f"))
        .raw("peakDbfs", jsonNumber(decibels(total.peak), "%.4f"));
    if (withLoudness) loudnessMembers(object, LoudnessMeter::together(meters));
    std::printf("%s\n", object.str().c_str());
    return;
  }
  std::printf("total: %s in %s, peak %s dBFS\n", plural(total.frames, "frame").c_str(),
              plural(total.files, "file").c_str(), decibelText(total.peak, "%.2f").c_str());
  if (withLoudness) std::printf("  loudness %s\n", loudnessText(LoudnessMeter::together(meters)).c_str());
}

int runLevels(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  const Expected<std::unique_ptr<FileLister>> files = filesToWork(arguments, "levels");
  if (!files) return files.failure().report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();
  const bool loudness = arguments.has("--loudness");
  const bool json = arguments.has("--json");
  if (loudness && !loudnessMeasured())
    std::fprintf(stderr, "wavhost levels: loudness is measured with libebur128, and this wavhost has none "
                         "(a build without it, or no libebur128.so.1 on the system); the other levels follow\n");
  // A failed file sets this and the loop goes on; a later success does not reset it. If files 1
  // and 3 fail and 2 succeeds, the code from file 3 is returned.
  int exitCode = kExitSuccess;
  Total total;
  ListedFile file;
  while ((*files)->next(file)) {
    if (file.failure) {
      exitCode = file.failure->report();
      continue;
    }
    Expected<FileLevels> levels = measure(file.name, host, loudness);
    if (!levels) {
      exitCode = levels.failure().report();
      continue;
    }
    if (json)
      printJson(file.name, *levels);
    else
      printText(file.name, *levels);
    // Puts each file's result out before the next is measured; when stdout is a pipe or a file it
    // would otherwise wait in the buffer.
    std::fflush(stdout);
    // Reached only by files that were measured, so failed ones add nothing to the totals.
    ++total.files;
    total.frames += levels->frames;
    // Keeps the largest peak over all channels and files, starting from 0: peaks of 0.5, 0.25 and
    // 0.8 leave 0.5, 0.5 and 0.8.
    for (const ChannelLevels& channel : levels->channels)
      if (!(channel.peak() <= total.peak)) total.peak = channel.peak();  // NaN-free: a peak is never NaN
    // Moves the meter out of levels, so it must come after the printing above, which still asks it
    // for its figures.
    if (levels->loudness) total.loudness.push_back(std::move(*levels->loudness));
  }
  // Printed even when files failed, and the exit code still tells of the failure.
  if (arguments.has("--total")) printTotal(total, json, loudness);
  return exitCode;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The option names are spelled again in runLevels and must match there.
const Command& levelsCommand() {
  static const Command command{
      "levels",
      "FILE...",
      "measure each channel's peak, RMS, DC offset and clipped samples",
      "Has the module deliver the sample data of each FILE and measures it channel by\n"
      "channel: the peak (the largest magnitude, full scale being 1) and its level in\n"
      "dBFS, the RMS level in dBFS, the DC offset (the mean) and the samples that stand at\n"
      "full scale. The codings measured are those plot draws. With --loudness also the\n"
      "loudness by EBU R128: integrated (LUFS), its range (LU) and the true peak (dBTP).\n",
      {{"--json", nullptr, nullptr, "one JSON object per file, on one line: path, frames, channels\n"
        "[{channel, name, peak, peakDbfs, rmsDbfs, dcOffset, clipped}], and with\n"
        "--loudness integratedLufs, loudnessRangeLu, truePeakDbtp; a number that is not\n"
        "finite (a level of silence in dB, an infinite sample) is null"},
       {"--loudness", nullptr, nullptr, "also measure integrated loudness, loudness range and true\n"
        "peak (EBU R128, ITU-R BS.1770)"},
       {"--total", nullptr, nullptr, "a last line (or JSON object, with totalFiles) for all files:\n"
        "their frames, the largest peak, and with --loudness their loudness together"},
       fileListOptions()[0],
       fileListOptions()[1]},
      "Example:\n"
      "  wavhost levels song.wav\n"
      "  wavhost levels --loudness --total album/\n",
      runLevels,
  };
  return command;
}

}  // namespace wavhost
