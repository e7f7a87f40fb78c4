// Making info's record of a file: the tool's walk first (the module may read the bytes
// it read), then the module's description without delivering any sound.
#include "tools/commands/info_record.h"

#include <memory>
#include <utility>

#include "tools/files/input_file.h"
#include "tools/report/md5_digest.h"
#include "tools/wav/info_fields.h"
#include "tools/session/sound_delivery.h"
#include "tools/wav/refusal_reason.h"

namespace wavhost {
namespace {

// Has the reader describe the file to a receptor that asks for the sample data but
// takes none of it, so that nothing of the sound is delivered; with `md5`, the sample
// data is delivered and hashed, as far as extract writes it (whole frames).
Expected<SoundState> describe(standin::StandinHost& host, const InputFile& input, RiffWalk& walk,
                              std::optional<std::string>* md5) {
  DeliveryPlan plan;
  plan.piece = md5 != nullptr ? kDefaultPiece : 0;
  plan.mapFile = false;  // only the header is read: positioned reads, no map of the whole file
  // Where the coding has whole frames, the bytes of the whole frames the file holds.
  std::optional<std::uint64_t> limit;
  if (md5 != nullptr) {
    const ScanVerdict verdict = judgeScan(walk);
    if (verdict.format) {
      const FormatFields format = decodeFormat(walk.chunks[*verdict.format]);
      if (const std::uint32_t frame = frameBytes(format); frame != 0)
        limit = wholeFrames(soundLength(walk, verdict).presentBytes, frame) * frame;
    }
  }
  // A small file the walk read whole goes to the module from memory: one open and one
  // read of the file for both.
  if (walk.opened() && walk.wholeFile.size() == walk.fileSize)
    plan.fileBytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(walk.wholeFile));
  std::optional<SoundState> described;
  Md5Digest digest;
  std::uint64_t hashed = 0;
  const Expected<Delivery> delivery = deliverSound(
      host, input, plan,
      [&](const SoundState& state) {
        described = state;
        return md5 != nullptr;  // the description is all info needs, unless it hashes the sound
      },
      [&](const std::uint8_t* bytes, std::uint32_t count) {
        std::uint64_t taken = count;
        if (limit && hashed + taken > *limit) taken = *limit - hashed;
        digest.add(bytes, static_cast<std::size_t>(taken));
        hashed += taken;
        return true;
      });
  if (!delivery) return readingFailure(input, *delivery.failure().status, &walk);
  if (!delivery->described || !described) return readingFailure(input, wavread::kErrNotSupported);
  if (md5 != nullptr) *md5 = digest.finishHex();
  return *described;
}

// Whether a RIFF chunk of form WAVE stands in the walk (in the file's own header
// for RIFX and RF64).
bool holdsWave(const RiffWalk& walk) {
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.depth == 0 && chunk.form == "WAVE" && (chunk.is("RIFF") || chunk.offset == 0)) return true;
  return false;
}

std::optional<OwnReading> ownReading(const RiffWalk& walk, const ScanVerdict& verdict, const SoundState* module) {
  if (module == nullptr && (!holdsWave(walk) || !verdict.format || !verdict.data)) return std::nullopt;
  OwnReading own;
  own.form = walk.form == RiffForm::None ? RiffForm::Riff : walk.form;
  if (verdict.format) own.format = decodeFormat(walk.chunks[*verdict.format]);
  if (verdict.data) own.dataOffset = walk.chunks[*verdict.data].bodyOffset();
  own.length = soundLength(walk, verdict);
  own.fileSize = walk.fileSize;
  own.tags = fileTags(walk);
  own.cuePoints = cuePoints(walk);
  own.codingHistory = codingHistory(walk);
  own.sampler = samplerOf(walk);
  own.instrument = instrumentOf(walk);
  own.acid = acidOf(walk);
  own.ixml = xmlOf(walk, "iXML");
  own.axml = xmlOf(walk, "axml");
  own.warnings = fileWarnings(walk, verdict, module != nullptr ? &module->sound : nullptr);
  const std::optional<std::uint64_t> frames =
      own.length.known ? std::optional<std::uint64_t>(own.length.frames)
                       : module != nullptr ? std::optional<std::uint64_t>(module->sound.frameCount) : std::nullopt;
  for (std::string& warning : cueWarnings(walk, own.cuePoints, frames)) own.warnings.push_back(std::move(warning));
  for (const auto& [name, xml] : {std::pair{"iXML", &own.ixml}, std::pair{"axml", &own.axml}})
    if (*xml && (*xml)->cut)
      own.warnings.push_back(std::string("the ") + name + " chunk holds " + std::to_string((*xml)->declaredBytes) +
                             " bytes; info shows its first " + std::to_string(keptBytes(name)));
  return own;
}

}  // namespace

std::uint32_t InfoRecord::sampleRate() const {
  if (module) return module->sound.sampleRate;
  return own && own->format ? own->format->sampleRate : 0;
}

std::uint64_t InfoRecord::frames() const {
  if (own && own->length.known) return own->length.frames;
  return module ? module->sound.frameCount : 0;
}

double InfoRecord::seconds() const {
  const std::uint32_t rate = sampleRate();
  return rate == 0 ? 0.0 : static_cast<double>(frames()) / rate;
}

bool InfoRecord::framesDiffer() const {
  return module && own && own->length.known && own->length.frames != module->sound.frameCount;
}

InfoRecord infoRecord(standin::StandinHost& host, const std::string& path, bool md5) {
  InfoRecord record;
  record.path = path;
  InputFile input(path);
  const Outcome opened = input.open();
  if (!opened) {
    record.failure = opened.failure();
    return record;
  }
  RiffWalk walk = walkRiff(input.file(), input.name());
  Expected<SoundState> state = describe(host, input, walk, md5 ? &record.soundMd5 : nullptr);
  if (state)
    record.module = *state;
  else
    record.failure = state.failure();
  if (walk.opened()) record.own = ownReading(walk, judgeScan(walk), record.module ? &*record.module : nullptr);
  return record;
}

InfoRecord failedRecord(const std::string& path, Failure failure) {
  InfoRecord record;
  record.path = path;
  record.failure = std::move(failure);
  return record;
}

}  // namespace wavhost
