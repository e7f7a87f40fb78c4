// The delivery road: the push loop (ReadSound until it answers 0, with a receptor
// that lends a buffer) and the stream road (ReadSound once, then the view read to a
// short read).
#include "tools/session/sound_delivery.h"

#include <vector>

#include "host/ids.h"
#include "standin/byte_stream.h"
#include "standin/opened_file_source.h"
#include "standin/sources.h"
#include "tools/wav/refusal_reason.h"

namespace wavhost {
namespace {

using standin::Ref;

// The host's source over the file the command opened: every stream of it reads that
// open file, never the name; `map` false has them read with positioned reads only.
Ref<standin::HostSource> openedFileSource(const InputFile& input, bool map) {
  auto source = Ref<standin::OpenedFileSource>::adopt(new standin::OpenedFileSource(input.file().native(), input.name()));
  source->avoidMapping(!map);
  return Ref<standin::HostSource>(source.get());
}

// The bytes a receptor is to receive: the sample data, or in whole-file mode the file
// up to its end (dataOffset is 0 in sample-data mode).
std::uint64_t promisedBytes(const wavread::SoundDescription& sound) {
  return static_cast<std::uint64_t>(sound.dataOffset) + sound.dataLength;
}

// What both roads share: telling the description once, handing on the bytes, and
// remembering whether a function ended the delivery.
class Recipient {
 public:
  Recipient(SoundSession& session, const DescribedFunction& described, const BytesFunction& bytes)
      : session_(session), described_(described), bytes_(bytes) {}

  // Tells the description unless told already (`fromModule` false: the module gave
  // none, and the record is empty); false when the delivery is to end.
  bool tell(const wavread::SoundDescription& sound, bool fromModule) {
    if (!told_) {
      told_ = true;
      delivery_.described = fromModule;
      delivery_.promised = promisedBytes(sound);
      SoundState state = session_.state();
      state.sound = sound;
      if (described_ && !described_(state)) delivery_.stopped = true;
    }
    return !delivery_.stopped;
  }

  // Hands on a piece; false when the delivery is to end.
  bool take(const std::uint8_t* data, std::uint32_t count) {
    if (delivery_.stopped) return false;
    delivery_.delivered += count;
    if (bytes_ && !bytes_(data, count)) delivery_.stopped = true;
    return !delivery_.stopped;
  }

  bool stopped() const { return delivery_.stopped; }
  const Delivery& delivery() const { return delivery_; }

 private:
  SoundSession& session_;
  const DescribedFunction& described_;
  const BytesFunction& bytes_;
  bool told_ = false;
  Delivery delivery_;
};

Status pushed(standin::StandinHost& host, SoundSession& session, const DeliveryPlan& plan, Recipient& recipient) {
  standin::SoundReceptor* seen = nullptr;
  auto receptor = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, plan.piece, plan.mode, [&](const std::uint8_t* data, std::uint32_t count) {
        // The description came before the first buffer was lent.
        if (recipient.tell(seen->describedAs(), seen->descriptions() != 0)) recipient.take(data, count);
      }));
  seen = receptor.get();
  receptor->keepHistory(false);
  for (;;) {
    const std::uint64_t before = receptor->bytesCommitted();
    const Status status = session.reader().ReadSound(receptor.get(), &wavread::kSoundReceptorKind);
    // Sample data of no bytes, or a receptor that lends none: the description came,
    // no piece did.
    if (receptor->descriptions() != 0 && (status == wavread::kStatusOk || status == wavread::kStatusContinue))
      recipient.tell(receptor->describedAs(), true);
    if (status != wavread::kStatusContinue) return status;
    // A piece of 0 bytes asks for the description alone, which has come.
    if (recipient.stopped() || plan.piece == 0) return wavread::kStatusOk;
    // A receptor that lends bytes always gets some or the end; anything else would
    // never finish.
    if (receptor->bytesCommitted() == before) return wavread::kErrEndOfStream;
  }
}

Status streamed(standin::StandinHost& host, SoundSession& session, const DeliveryPlan& plan, Recipient& recipient) {
  auto receptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(host, plan.mode));
  Status status = session.reader().ReadSound(receptor.get(), &wavread::kStreamReceptorKind);
  if (status != wavread::kStatusOk) return status;
  wavread::ISoundDataStream* stream = receptor->stream();
  if (stream == nullptr) return wavread::kErrStreamNotSet;
  // A piece of 0 bytes reads nothing: the description alone.
  if (!recipient.tell(receptor->describedAs(), receptor->descriptions() != 0) || plan.piece == 0) {
    receptor->dropStream();
    return wavread::kStatusOk;
  }
  std::vector<std::uint8_t> buffer(plan.piece);
  for (;;) {
    std::uint32_t delivered = 0;
    status = stream->Read(buffer.data(), plan.piece, &delivered);
    if (status != wavread::kStatusOk && status != wavread::kErrEndOfStream) break;
    status = wavread::kStatusOk;
    if (delivered > plan.piece) delivered = plan.piece;
    if (!recipient.take(buffer.data(), delivered) || delivered < plan.piece) break;
  }
  receptor->dropStream();
  return status;
}

}  // namespace

Expected<Delivery> deliverSound(standin::StandinHost& host, const InputFile& input, const DeliveryPlan& plan,
                                const DescribedFunction& described, const BytesFunction& bytes) {
  Ref<standin::HostSource> source =
      plan.fileBytes ? Ref<standin::HostSource>::adopt(new standin::MemorySource(plan.fileBytes)) : openedFileSource(input, plan.mapFile);
  SoundSession session(host, source);
  Recipient recipient(session, described, bytes);
  Status status = session.open();
  if (status == wavread::kStatusOk)
    status = plan.road == DeliveryRoad::Stream ? streamed(host, session, plan, recipient)
                                               : pushed(host, session, plan, recipient);
  session.close();
  // A file cut short under way is a read failure, not a file that ends early.
  if (status == wavread::kStatusOk && plan.piece != 0 && input.shrank())
    status = standin::kErrFileAccess;
  if (status != wavread::kStatusOk) return readingFailure(input, status);
  return recipient.delivery();
}

}  // namespace wavhost
