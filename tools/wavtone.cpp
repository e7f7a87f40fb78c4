// wavtone: writes a sine tone as a canonical PCM WAV file (a 44-byte header, then the
// samples), the example file for trying wavhost. It needs no module.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/files/output_file.h"
#include "tools/cli/program_arguments.h"
#include "tools/report/printable_text.h"

namespace {

// Makes a sine tone from the command-line options and writes it front to back into one output
// file. makeTone settles every option and the total size before it opens the output, because the
// header comes first and already holds the final lengths. The samples follow one second at a time
// through putFrame, and commit ends the work. The header's data length and the number of frames
// written come from the same product, so a change to one must reach the other.
constexpr int kExitSuccess = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

void printHelp() {
  std::printf("Usage: %s\n       wavtone --version\n\n%s", wavhost::synopsis(wavhost::toneCommand()).c_str(),
              wavhost::commandHelp(wavhost::toneCommand()).c_str());
}

int usage(const std::string& message) {
  std::fprintf(stderr, "wavtone: %s\nTry 'wavtone --help'.\n", message.c_str());
  return kExitUsage;
}

// Low byte first, and bits above the sixteenth are dropped: 44100 is 0xAC44 and goes out as 44 AC.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, which with put16 gives little-endian order: 44100 becomes 44 AC 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The array reference accepts only literals of four characters plus their closing zero, and the
// zero is not copied.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

struct Tone {
  std::uint32_t seconds = 1;
  std::uint32_t rate = 44100;
  std::uint32_t channels = 1;
  std::uint32_t bits = 16;
  std::uint32_t frequency = 440;
};

// The caller must keep dataLength at or below 0xFFFFFFFF - 36, or the RIFF size wraps. The 36
// counts what stands between that size field and the samples: 4 for WAVE, 24 for the format chunk
// and 8 for the data chunk's header.
std::vector<std::uint8_t> header(const Tone& tone, std::uint32_t dataLength) {
  const std::uint32_t blockAlign = tone.channels * tone.bits / 8;
  std::vector<std::uint8_t> out;
  putTag(out, "RIFF");
  put32(out, 36 + dataLength);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, tone.channels);
  put32(out, tone.rate);
  put32(out, tone.rate * blockAlign);
  put16(out, blockAlign);
  put16(out, tone.bits);
  putTag(out, "data");
  put32(out, dataLength);
  return out;
}

// One sample of every channel, little-endian; 8-bit samples are unsigned, wider ones signed.
void putFrame(std::vector<std::uint8_t>& out, const Tone& tone, double value) {
  // The largest positive sample of the width, 32767 for 16 bits. The tone peaks at half of it:
  // 16383.5, which lround takes to 16384.
  const double fullScale = std::ldexp(1.0, static_cast<int>(tone.bits) - 1) - 1.0;
  const auto level = static_cast<std::int64_t>(std::lround(value * 0.5 * fullScale));
  // Unsigned 8-bit sound has its silence at 128, so levels from -64 to 64 become 64 to 192. For
  // wider samples the conversion wraps modulo 2^64, which leaves two's complement in the low
  // bytes: -2 in 16 bits is written as FE FF.
  const std::uint64_t sample = tone.bits == 8 ? static_cast<std::uint64_t>(level + 128)
                                              : static_cast<std::uint64_t>(level);
  for (std::uint32_t c = 0; c < tone.channels; ++c)
    for (std::uint32_t byte = 0; byte < tone.bits / 8; ++byte)
      out.push_back(static_cast<std::uint8_t>(sample >> (8 * byte)));
}

// An absent option gives the fallback; nullopt means that the option was given with a value
// parseCount did not accept.
std::optional<std::uint32_t> countOption(const wavhost::ParsedArguments& parsed, const char* name,
                                         std::uint32_t fallback, std::uint64_t maximum) {
  const std::optional<std::string> text = parsed.value(name);
  if (!text) return fallback;
  const std::optional<std::uint64_t> value = wavhost::parseCount(*text, maximum);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

int makeTone(int argc, char** argv) {
  const std::vector<std::string> args = wavhost::programArguments(argc, argv);
  // Looked for ahead of the real parsing, so that help and version answer even when other
  // arguments are wrong. After "--" these words are left to the parser.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      printHelp();
      return kExitSuccess;
    }
    if (arg == "--version") {
      std::printf("wavtone %s\n", WAVREAD_VERSION);
      return kExitSuccess;
    }
  }
  const wavhost::Expected<wavhost::ParsedArguments> parsed = wavhost::parseArguments(args, wavhost::toneCommand().options, "wavtone");
  if (!parsed) return usage(parsed.failure().words);
  if (parsed->operands.size() != 1) return usage("give exactly one output file");

  Tone tone;
  // Each entry points into tone, so the value already in the field serves as the default when its
  // option is absent.
  const struct {
    const char* name;
    std::uint32_t* field;
    std::uint64_t maximum;
  } counts[] = {{"--seconds", &tone.seconds, 3600},
                {"--rate", &tone.rate, 1000000},
                {"--channels", &tone.channels, 16},
                {"--bits", &tone.bits, 32},
                {"--frequency", &tone.frequency, 1000000}};
  for (const auto& count : counts) {
    const std::optional<std::uint32_t> value = countOption(*parsed, count.name, *count.field, count.maximum);
    if (!value) return usage(std::string("option ") + count.name + " needs a whole number from 1 to " +
                             std::to_string(count.maximum));
    *count.field = *value;
  }
  // blockAlign and putFrame both divide by 8 and need whole bytes per sample.
  if (tone.bits % 8 != 0) return usage("option --bits must be 8, 16, 24 or 32");
  const std::uint64_t frames = static_cast<std::uint64_t>(tone.seconds) * tone.rate;
  // Needs 64 bits: the option maxima give 3600 * 1000000 * 16 * 4 = 230400000000 bytes. The
  // defaults give 88200.
  const std::uint64_t dataLength = frames * tone.channels * (tone.bits / 8);
  if (dataLength > 0xFFFFFFFFull - 36) return usage("the tone is too long for a WAV file");

  const std::string& path = parsed->operands.front();
  wavhost::OutputFile output(path);
  if (const wavhost::Outcome opened = output.open(); !opened) {
    opened.failure().report();
    return kExitWriteFailed;
  }
  const std::vector<std::uint8_t> head = header(tone, static_cast<std::uint32_t>(dataLength));
  wavhost::Outcome written = output.write(head.data(), head.size());
  // One second at a time, so that long tones need little memory.
  std::vector<std::uint8_t> samples;
  // The double at the front keeps the whole expression in floating point; 440 / 44100 in integers
  // would be 0.
  const double step = 2.0 * 3.14159265358979323846 * tone.frequency / tone.rate;
  // The inner loop advances frame, and a failed write ends the outer one.
  for (std::uint64_t frame = 0; frame < frames && written;) {
    samples.clear();
    // The frequency is a whole number of cycles per second, so the wave repeats after rate frames.
    // Taking the remainder keeps the sine's argument small without a jump: frame 44100 at the
    // default rate starts again from 0.
    for (std::uint32_t i = 0; i < tone.rate && frame < frames; ++i, ++frame)
      putFrame(samples, tone, std::sin(step * static_cast<double>(frame % tone.rate)));
    written = output.write(samples.data(), samples.size());
  }
  // A failed write fails the commit, which then says why.
  if (const wavhost::Outcome committed = output.commit(); !committed) {
    committed.failure().report();
    return kExitWriteFailed;
  }
  return kExitSuccess;
}

int main(int argc, char** argv) {
  // One second of samples can take 64000000 bytes (rate 1000000, 16 channels, 32 bits), so memory
  // can run out midway.
  try {
    return makeTone(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "wavtone: not enough memory\n");
    return kExitWriteFailed;
  }
}
