// The meter over libebur128, in its histogram mode: its memory for the integrated
// loudness stays the same however long the sound. The loudness range is computed
// here, from the short-term loudness (the last 3 s) taken every 100 ms as EBU Tech
// 3342 asks: the library itself takes it once a second, which moves the range of a
// short file by a whole LU.
#include "tools/picture/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(WAVHOST_HAVE_EBUR128)
#include <dlfcn.h>
#include <ebur128.h>
#endif

namespace wavhost {

#if defined(WAVHOST_HAVE_EBUR128)
namespace {

// The library is loaded when loudness is first asked for, never at the start of a
// process: info, which runs once per file in scripts, pays nothing for it.
struct Ebur128 {
  decltype(&::ebur128_init) init = nullptr;
  decltype(&::ebur128_destroy) destroy = nullptr;
  decltype(&::ebur128_set_channel) setChannel = nullptr;
  decltype(&::ebur128_add_frames_short) addShort = nullptr;
  decltype(&::ebur128_add_frames_double) addDouble = nullptr;
  decltype(&::ebur128_loudness_shortterm) shortTerm = nullptr;
  decltype(&::ebur128_loudness_global_multiple) globalMultiple = nullptr;
  decltype(&::ebur128_true_peak) truePeak = nullptr;
  bool loaded = false;
};

const Ebur128& ebur128() {
  static const Ebur128 library = [] {
    Ebur128 l;
    void* handle = dlopen(WAVHOST_EBUR128_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    const auto find = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
      return slot != nullptr;
    };
    l.loaded = find(l.init, "ebur128_init") && find(l.destroy, "ebur128_destroy") &&
               find(l.setChannel, "ebur128_set_channel") && find(l.addShort, "ebur128_add_frames_short") &&
               find(l.addDouble, "ebur128_add_frames_double") && find(l.shortTerm, "ebur128_loudness_shortterm") &&
               find(l.globalMultiple, "ebur128_loudness_global_multiple") && find(l.truePeak, "ebur128_true_peak");
    return l;
  }();
  return library;
}

}  // namespace

struct LoudnessMeter::State {
  ebur128_state* meter = nullptr;
  std::uint32_t channels = 0;
  std::uint64_t hop = 0;        // frames in 100 ms, as the library counts them
  std::uint64_t fed = 0;        // frames given to the library
  std::vector<float> shortTerm;  // LUFS, every 100 ms once 3 s were fed
  ~State() {
    if (meter != nullptr) ebur128().destroy(&meter);
  }
};

bool loudnessMeasured() { return ebur128().loaded; }

namespace {

// The speaker bits of a channel mask and how BS.1770 counts each.
int channelKind(std::uint32_t bit) {
  switch (bit) {
    case 0x1: return EBUR128_LEFT;
    case 0x2: return EBUR128_RIGHT;
    case 0x4: return EBUR128_CENTER;
    case 0x8: return EBUR128_UNUSED;  // low frequency
    case 0x10:                        // back left and right
    case 0x200:                       // side left and right
      return EBUR128_LEFT_SURROUND;
    case 0x20:
    case 0x400: return EBUR128_RIGHT_SURROUND;
    default: return EBUR128_CENTER;  // weight 1
  }
}

}  // namespace

LoudnessMeter::LoudnessMeter(std::uint32_t channels, std::uint32_t rate, std::uint32_t channelMask)
    : state_(std::make_unique<State>()) {
  state_->channels = channels;
  state_->hop = (std::uint64_t{rate} + 5) / 10;
  if (!ebur128().loaded) return;
  state_->meter = ebur128().init(channels, rate,
                               EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
  if (state_->meter == nullptr) return;
  // Without a mask, the library's own order (L R C LFE Ls Rs) for 3 to 6 channels; the
  // 7th on, and every channel of 1 or 2, weigh 1.
  std::uint32_t bits = channelMask;
  for (std::uint32_t c = 0; c < channels; ++c) {
    int kind = EBUR128_CENTER;
    if (channelMask != 0) {
      const std::uint32_t bit = bits & (~bits + 1);  // the lowest speaker left
      bits &= bits - 1;
      kind = bit != 0 ? channelKind(bit) : EBUR128_CENTER;
    } else if (channels >= 3 && channels <= 6) {
      static const int kOrder[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                                    EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
      kind = kOrder[c];
    }
    ebur128().setChannel(state_->meter, c, kind);
  }
}

namespace {

// Feeds frames up to each 100 ms mark, and takes the short-term loudness there.
template <typename Sample, typename Add>
void feed(LoudnessMeter::State& state, const Sample* samples, std::size_t frames, const Add& add) {
  if (state.meter == nullptr || state.hop == 0) return;
  while (frames > 0) {
    const std::uint64_t toMark = state.hop - state.fed % state.hop;
    const std::size_t part = toMark < frames ? static_cast<std::size_t>(toMark) : frames;
    add(state.meter, samples, part);
    state.fed += part;
    samples += part * state.channels;
    frames -= part;
    double loudness = 0;
    if (state.fed % state.hop == 0 && state.fed >= 30 * state.hop &&
        ebur128().shortTerm(state.meter, &loudness) == EBUR128_SUCCESS)
      state.shortTerm.push_back(static_cast<float>(loudness));
  }
}

// The loudness range of short-term values: those above -70 LUFS and above 20 LU below
// their mean energy, from the 10th to the 95th percentile, each the value of its
// nearest rank (as ffmpeg's ebur128 filter ranks them).
double loudnessRange(std::vector<float> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](float v) { return !(v > -70); }), values.end());
  if (values.empty()) return 0;
  double energy = 0;
  for (const float v : values) energy += std::pow(10.0, v / 10.0);
  const double gate = 10 * std::log10(energy / static_cast<double>(values.size())) - 20;
  values.erase(std::remove_if(values.begin(), values.end(), [&](float v) { return v < gate; }), values.end());
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The value of rank floor(share x count + 0.5), counted from 1.
  const auto at = [&](double share) {
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size()) + 0.5);
    return values[rank == 0 ? 0 : rank - 1];
  };
  return at(0.95) - at(0.10);
}

}  // namespace

void LoudnessMeter::add(const std::int16_t* samples, std::size_t frames) {
  feed(*state_, samples, frames, ebur128().addShort);
}

void LoudnessMeter::add(const double* levels, std::size_t frames) {
  feed(*state_, levels, frames, ebur128().addDouble);
}

LoudnessFigures LoudnessMeter::figures() const { return together({this}); }

LoudnessFigures LoudnessMeter::together(const std::vector<const LoudnessMeter*>& meters) {
  LoudnessFigures figures;
  figures.integrated = -std::numeric_limits<double>::infinity();
  std::vector<ebur128_state*> states;
  std::vector<float> shortTerm;
  for (const LoudnessMeter* meter : meters) {
    if (meter->state_->meter == nullptr) continue;
    states.push_back(meter->state_->meter);
    shortTerm.insert(shortTerm.end(), meter->state_->shortTerm.begin(), meter->state_->shortTerm.end());
    for (std::uint32_t c = 0; c < meter->state_->channels; ++c) {
      double peak = 0;
      if (ebur128().truePeak(meter->state_->meter, c, &peak) == EBUR128_SUCCESS && peak > figures.truePeak)
        figures.truePeak = peak;
    }
  }
  if (states.empty()) return figures;
  double value = 0;
  if (ebur128().globalMultiple(states.data(), states.size(), &value) == EBUR128_SUCCESS)
    figures.integrated = value;
  figures.range = loudnessRange(std::move(shortTerm));
  return figures;
}
#else
struct LoudnessMeter::State {};

bool loudnessMeasured() { return false; }

LoudnessMeter::LoudnessMeter(std::uint32_t, std::uint32_t, std::uint32_t) {}
void LoudnessMeter::add(const std::int16_t*, std::size_t) {}
void LoudnessMeter::add(const double*, std::size_t) {}
LoudnessFigures LoudnessMeter::figures() const { return {}; }
LoudnessFigures LoudnessMeter::together(const std::vector<const LoudnessMeter*>&) { return {}; }
#endif

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

}  // namespace wavhost
