// The libFuzzer target for wavhost's own readers: the chunk walk, the module's rules
// as the tool restates them (refusal reasons), the warnings, the format decoder, the
// waveform decoder and the escaping of texts. An input is a file's first bytes. One
// that ends in 0xFF asks, by the byte before it, for 1 to 256 MiB of zeros after them,
// as a sparse file reads, so that the walk meets files far larger than the fuzzer's
// inputs. Only on request: the walk reads zeros as empty chunks up to its limit of
// chunks, which costs about 10 ms an input under the sanitizers, where a file without
// them costs some 40 us. A limit the walk promises and breaks stops the process, so
// that the fuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/records.h"
#include "tools/picture/sample_levels.h"
#include "tools/picture/waveform.h"
#include "tools/report/printable_text.h"
#include "tools/wav/file_warnings.h"
#include "tools/wav/format_names.h"
#include "tools/wav/refusal_reason.h"
#include "tools/wav/riff_walk.h"

namespace {

using namespace wavhost;

void broken(const char* promise) {
  std::fprintf(stderr, "fuzzer: the tool's walk broke a promise: %s\n", promise);
  std::abort();
}

std::size_t entriesKept(const RiffWalk& walk) {
  std::size_t count = 0;
  for (const RiffChunk& chunk : walk.chunks) count += chunk.entries.size();
  return count;
}

// Draws what the module would deliver of the data chunk's bytes in memory, as plot
// does: the layout of the samples, the frames to draw, the envelope piece by piece.
void drawSamples(const std::uint8_t* data, std::size_t held, const RiffWalk& walk, const ScanVerdict& verdict,
                 const FormatFields& format) {
  Expected<SampleLayout> layout = sampleLayoutFor(format);
  // plot's picture has room for a few hundred lanes at most; more never reach the builder.
  if (!layout || !verdict.data || layout->channels == 0 || layout->channels > 64) return;
  const std::uint32_t channels = layout->channels;
  const RiffChunk& chunk = walk.chunks[*verdict.data];
  const std::uint64_t begin = chunk.bodyOffset() < held ? chunk.bodyOffset() : held;
  const std::uint64_t present = dataBytesPresent(walk, verdict);
  const std::uint64_t inMemory = held - begin < present ? held - begin : present;
  const std::uint64_t frames = deliveredFrames(walk, verdict).frames;
  EnvelopeBuilder builder(std::move(*layout), frames, 1 + data[0] % 200u);
  // In pieces of a size the input chooses, so that frames and blocks split between pieces.
  const std::size_t piece = 1 + (held > 1 ? data[1] : 0);
  for (std::uint64_t at = 0; at < inMemory; at += piece) {
    const std::uint64_t left = inMemory - at;
    builder.add(data + begin + at, static_cast<std::size_t>(left < piece ? left : piece));
  }
  const Envelope envelope = builder.finish();
  if (envelope.channels.size() != channels) broken("one envelope per channel drawn");
}

// levels' meter and extract --decode's runs over the same bytes: GSM's decoder too,
// and a range the input chooses, whose frames must stay inside it.
struct CountingSink {
  std::uint64_t frames = 0;
  void stored(const std::uint8_t*, std::size_t count) { frames += count; }
  void decoded(const std::int16_t*, std::size_t count) { frames += count; }
};

void measureAndDecode(const std::uint8_t* data, std::size_t held, const RiffWalk& walk, const ScanVerdict& verdict,
                      const FormatFields& format) {
  Expected<SampleLayout> layout = sampleLayoutFor(format, SampleUse::Decode);
  if (!layout || !verdict.data || layout->channels == 0 || layout->channels > 64) return;
  const RiffChunk& chunk = walk.chunks[*verdict.data];
  const std::uint64_t begin = chunk.bodyOffset() < held ? chunk.bodyOffset() : held;
  const std::uint64_t present = dataBytesPresent(walk, verdict);
  const std::uint64_t inMemory = held - begin < present ? held - begin : present;
  const std::uint64_t frames = deliveredFrames(walk, verdict).frames;
  const std::uint64_t first = held > 2 ? data[2] % 400u : 0;
  LevelMeter meter(*layout, frames);
  SampleRuns runs(std::move(*layout), frames, first);
  CountingSink sink;
  const std::size_t piece = 1 + (held > 3 ? data[3] : 0);
  for (std::uint64_t at = 0; at < inMemory; at += piece) {
    const std::uint64_t left = inMemory - at;
    const std::size_t count = static_cast<std::size_t>(left < piece ? left : piece);
    meter.add(data + begin + at, count);
    runs.add(data + begin + at, count, sink);
  }
  runs.finish(sink);
  meter.finish();
  if (sink.frames > (frames > first ? frames - first : 0)) broken("no frame decoded outside the range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool sparseTail = size >= 2 && data[size - 1] == 0xFF;
  const std::uint64_t zeros = sparseTail ? (static_cast<std::uint64_t>(data[size - 2]) + 1) << 20 : 0;
  const RiffWalk walk = walkRiffBytes(data, size, size + zeros, "fuzz.wav");
  if (walk.chunks.size() > kMostChunks) broken("at most kMostChunks chunks");
  if (entriesKept(walk) > kMostListEntries) broken("at most kMostListEntries LIST entries");
  for (const RiffChunk& chunk : walk.chunks) {
    if (chunk.present > chunk.size) broken("no more bytes present than declared");
    if (printableText(printableId(chunk.id)) != printableId(chunk.id)) broken("a printable id prints as it is");
    for (const RiffChunk& entry : chunk.entries)
      for (const char c : entry.text.printable())
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) broken("no control character in printable text");
  }
  const ScanVerdict verdict = judgeScan(walk);
  if ((verdict.format && *verdict.format >= walk.chunks.size()) || (verdict.data && *verdict.data >= walk.chunks.size()))
    broken("the verdict names chunks of the walk");
  if (!verdict.format) return 0;
  const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
  (void)formatText(format);
  // The description the module would give of it, as far as the tool's warnings read it.
  wavread::SoundDescription sound{};
  sound.dataLength = verdict.dataLength;
  sound.sampleRate = format.sampleRate;
  sound.bytesPerSecond = format.bytesPerSecond;
  sound.bitsPerSample = format.bitsPerSample;
  sound.channelCount = format.channels;
  sound.blockAlign = format.blockAlign;
  const std::uint32_t frameBits = static_cast<std::uint32_t>(format.channels) * format.bitsPerSample;
  sound.frameCount = frameBits == 0 ? 0 : static_cast<std::uint32_t>(static_cast<std::uint64_t>(verdict.dataLength) * 8 / frameBits);
  for (const std::string& warning : fileWarnings(walk, verdict, &sound))
    if (warning.empty()) broken("no empty warning");
  drawSamples(data, size, walk, verdict, format);
  measureAndDecode(data, size, walk, verdict, format);
  return 0;
}
