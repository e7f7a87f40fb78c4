// The decoders, written from the codings' descriptions: G.711's segment tables for
// A-law and µ-law, and the ADPCM step and adaptation tables.
#include "tools/picture/sample_decoders.h"

#include <algorithm>

#if defined(WAVHOST_HAVE_GSM)
#include <gsm/gsm.h>
#endif

namespace wavhost {
namespace {

// Indexed by the 4-bit code: codes whose low three bits are 0 to 3 move the step index down by
// one, larger ones raise it by 2 to 8. The halves are equal because bit 3 is the sign.
constexpr int kImaIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Factors over 256, indexed by the unsigned code: 230 shrinks the step to about nine tenths, 768
// triples it for code 8, which stands for -8.
constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// Keeps the step's product with the adaptation factor inside 32 bits.
constexpr int kMsLargestStep = 0x7FFFFFFF / 768;

std::int16_t clamp16(int value) {
  return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// Little-endian and signed: the bytes FF FF give -1.
std::int16_t read16(const std::uint8_t* b) { return static_cast<std::int16_t>(b[0] | b[1] << 8); }

struct ImaChannel {
  int predictor = 0;
  int index = 0;

  // The code must be 0 to 15, since it indexes a table. The step is used before the index moves,
  // so a code changes the step of the next sample, not its own. From index 0 (step 7), code 7 adds
  // 0 + 1 + 3 + 7 = 11 and takes the index to 8.
  std::int16_t next(unsigned code) {
    const int step = kImaSteps[index];
    int difference = step >> 3;
    if ((code & 1) != 0) difference += step >> 2;
    if ((code & 2) != 0) difference += step >> 1;
    if ((code & 4) != 0) difference += step;
    // The clamped value is kept, so the next difference starts from the sample that was given out.
    predictor = clamp16((code & 8) != 0 ? predictor - difference : predictor + difference);
    index += kImaIndexChange[code];
    index = index < 0 ? 0 : index > 88 ? 88 : index;
    return static_cast<std::int16_t>(predictor);
  }
};

}  // namespace

// Code 0xD5 becomes 0x80, segment 0, and gives 8; code 0xAA becomes 0xFF, segment 7, and gives
// (0xF8 + 0x100) << 6 = 32256, which is kALawPeak. No code gives 0.
std::int16_t decodeALaw(std::uint8_t code) {
  const int value = code ^ 0x55;  // even bits are inverted
  const int segment = (value >> 4) & 7;
  int magnitude = (value & 0x0F) << 4 | 8;  // the middle of the step
  // Segments 0 and 1 have the same step size; from segment 2 on, each doubles it.
  if (segment > 0) magnitude = (magnitude + 0x100) << (segment - 1);
  return static_cast<std::int16_t>((value & 0x80) != 0 ? magnitude : -magnitude);
}

// The bias 0x84 is added before the shift and taken off after it, so code 0xFF gives 0 and code
// 0x80 gives (0xFC << 7) - 132 = 32124. After the inversion a set top bit means negative, the
// opposite of A-law.
std::int16_t decodeMuLaw(std::uint8_t code) {
  const int value = static_cast<std::uint8_t>(~code);
  const int magnitude = (((value & 0x0F) << 3) + 0x84) << ((value >> 4) & 7);
  return static_cast<std::int16_t>((value & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

std::size_t decodeImaBlock(const std::uint8_t* block, std::size_t bytes, std::uint32_t channels, std::size_t maxFrames,
                           std::int16_t* out) {
  std::size_t frames = static_cast<std::size_t>(imaFramesIn(bytes, channels));
  if (frames > maxFrames) frames = maxFrames;
  if (frames == 0) return 0;
  std::vector<ImaChannel> state(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    const std::uint8_t* header = block + kImaHeaderBytes * c;
    state[c].predictor = read16(header);
    // The byte can hold up to 255, but the step table ends at 88.
    state[c].index = header[2] > 88 ? 88 : header[2];
    out[c] = static_cast<std::int16_t>(state[c].predictor);
  }
  const std::uint8_t* groups = block + std::size_t{kImaHeaderBytes} * channels;
  // The header gave frame 0, so group g starts at frame 1 + 8g. With 12 frames, group 1 is entered
  // and left at k = 3.
  for (std::size_t group = 0; 1 + group * 8 < frames; ++group)
    for (std::uint32_t c = 0; c < channels; ++c) {
      // In stereo, group 1 of channel 1 starts at byte (1 * 2 + 1) * 4 = 12.
      const std::uint8_t* codes = groups + (group * channels + c) * 4;
      for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t frame = 1 + group * 8 + k;
        if (frame >= frames) break;
        const unsigned code = (k & 1) == 0 ? codes[k / 2] & 0x0F : codes[k / 2] >> 4;
        out[frame * channels + c] = state[c].next(code);
      }
    }
  return frames;
}

// Weights over 256 for the newer and the older sample: {512, -256} predicts twice the newer less
// the older, a straight line on.
const MsCoefficients& standardMsCoefficients() {
  static const MsCoefficients coefficients{{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  return coefficients;
}

std::size_t decodeMsBlock(const std::uint8_t* block, std::size_t bytes, std::uint32_t channels,
                          const MsCoefficients& coefficients, std::size_t maxFrames, std::int16_t* out) {
  std::size_t frames = static_cast<std::size_t>(msFramesIn(bytes, channels));
  if (frames > maxFrames) frames = maxFrames;
  if (frames == 0) return 0;
  struct MsChannel {
    int coefficient1 = 0;
    int coefficient2 = 0;
    int step = 0;
    int sample1 = 0;  // the newer of the two last samples
    int sample2 = 0;
  };
  std::vector<MsChannel> state(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    MsChannel& channel = state[c];
    const std::uint8_t predictor = block[c];
    if (predictor < coefficients.size()) {
      channel.coefficient1 = coefficients[predictor][0];
      channel.coefficient2 = coefficients[predictor][1];
    }
    // For two channels the predictor bytes are at 0, the steps at 2, the newer samples at 6 and
    // the older at 10, ending at 14, where the codes begin.
    channel.step = read16(block + channels + 2 * c);
    channel.sample1 = read16(block + 3 * channels + 2 * c);
    channel.sample2 = read16(block + 5 * channels + 2 * c);
    out[c] = static_cast<std::int16_t>(channel.sample2);
    // With maxFrames 1, `out` has no room for a second frame.
    if (frames > 1) out[channels + c] = static_cast<std::int16_t>(channel.sample1);
  }
  const std::uint8_t* codes = block + std::size_t{kMsHeaderBytes} * channels;
  // The header supplies two frames; the test keeps the unsigned subtraction from wrapping when
  // fewer are wanted.
  const std::size_t samples = frames > 2 ? (frames - 2) * channels : 0;
  for (std::size_t n = 0; n < samples; ++n) {
    // Codes run on across frames without padding, so one counter picks both nibble and channel: a
    // mono byte holds two frames, a stereo byte one.
    MsChannel& channel = state[n % channels];
    const int code = (n & 1) == 0 ? codes[n / 2] >> 4 : codes[n / 2] & 0x0F;
    const int signedCode = code >= 8 ? code - 16 : code;
    const int predicted = (channel.sample1 * channel.coefficient1 + channel.sample2 * channel.coefficient2) / 256;
    // With samples 100 and 50, the pair {512, -256} predicts 150; code 14 is -2, so a step of 16
    // gives 118.
    const std::int16_t sample = clamp16(predicted + signedCode * channel.step);
    channel.sample2 = channel.sample1;
    channel.sample1 = sample;
    channel.step = kMsAdaptation[code] * channel.step / 256;
    // Without this floor a step could shrink to 0, and no factor would raise it again.
    if (channel.step < 16) channel.step = 16;
    if (channel.step > kMsLargestStep) channel.step = kMsLargestStep;
    out[2 * channels + n] = sample;
  }
  return frames;
}

#if defined(WAVHOST_HAVE_GSM)
struct GsmDecoder::State {
  gsm handle = nullptr;
  ~State() {
    if (handle != nullptr) gsm_destroy(handle);
  }
};

bool gsmDecodes() { return true; }

// The WAV form is set before the first block, as it decides how the library unpacks the frames.
GsmDecoder::GsmDecoder() : state_(std::make_unique<State>()) {
  state_->handle = gsm_create();
  int wav49 = 1;  // the WAV form: two frames in 65 bytes
  if (state_->handle != nullptr) gsm_option(state_->handle, GSM_OPT_WAV49, &wav49);
}

std::size_t GsmDecoder::decodeBlock(const std::uint8_t* block, std::int16_t* out) {
  // A moved-from decoder has no state, and gsm_create may have failed.
  if (!state_ || state_->handle == nullptr) return 0;
  // The library takes its bytes unconst; it does not write them.
  auto* bytes = const_cast<std::uint8_t*>(block);
  // A frame the library finds malformed leaves its samples as they were: silence.
  std::fill(out, out + kGsmBlockFrames, std::int16_t{0});
  // A frame is 260 bits, so the first ends halfway through byte 33; the library keeps the other
  // half for the second call, and the two must stay in this order.
  gsm_decode(state_->handle, bytes, out);
  gsm_decode(state_->handle, bytes + 33, out + kGsmBlockFrames / 2);
  return kGsmBlockFrames;
}
#else
struct GsmDecoder::State {};

bool gsmDecodes() { return false; }

GsmDecoder::GsmDecoder() = default;

std::size_t GsmDecoder::decodeBlock(const std::uint8_t*, std::int16_t*) { return 0; }
#endif

// Defaulted here, after State is complete in either build, because unique_ptr cannot delete an
// incomplete type.
GsmDecoder::~GsmDecoder() = default;
GsmDecoder::GsmDecoder(GsmDecoder&&) noexcept = default;
GsmDecoder& GsmDecoder::operator=(GsmDecoder&&) noexcept = default;

}  // namespace wavhost
