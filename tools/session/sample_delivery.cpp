// The push loop: ReadSound until it answers 0, with a receptor that lends a buffer.
#include "tools/session/sample_delivery.h"

#include <utility>

#include "host/ids.h"
#include "standin/receptors.h"

namespace wavhost {

Status deliverSampleData(standin::StandinHost& host, standin::Ref<standin::HostSource> source, std::uint32_t piece,
                         const DescribedFunction& described, const BytesFunction& bytes) {
  SoundSession session(host, std::move(source));
  Status status = session.open();
  if (status != wavread::kStatusOk) return status;
  bool told = false;
  bool wanted = true;
  auto tell = [&]() {
    if (told) return;
    told = true;
    wanted = described(session.state());
  };
  auto receptor = standin::Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, piece, standin::ReceptorMode::SampleData, [&](const std::uint8_t* data, std::uint32_t count) {
        // The description came before the first buffer was lent.
        tell();
        if (wanted) bytes(data, count);
      }));
  receptor->keepHistory(false);
  for (;;) {
    const std::uint64_t before = receptor->bytesCommitted();
    status = session.reader().ReadSound(receptor.get(), &wavread::kSoundReceptorKind);
    if (status != wavread::kStatusContinue || !wanted) break;
    // A receptor that lends bytes always gets some or the end; anything else would
    // never finish.
    if (receptor->bytesCommitted() == before) {
      status = wavread::kErrEndOfStream;
      break;
    }
  }
  // Sample data of no bytes: the description came, no piece did.
  if (receptor->descriptions() != 0 && (status == wavread::kStatusOk || status == wavread::kStatusContinue)) tell();
  session.close();
  if (!wanted) return wavread::kStatusOk;
  return status;
}

}  // namespace wavhost
