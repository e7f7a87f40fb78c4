// Reads a file through the module three ways, each with a fresh instance and reader:
// pushed pieces in sample-data mode and in whole-file mode, and a stream receptor
// that reads the view to its end.
#include "corpus/module_reading.h"

#include <filesystem>

#include "standin/receptors.h"
#include "standin/sources.h"

namespace corpus {
namespace {

using standin::Ref;
using standin::ReceptorMode;
using namespace wavread;

// Piece sizes that are no multiple of any frame, so that pieces end inside frames.
constexpr std::uint32_t kSampleDataCapacity = 4099;
constexpr std::uint32_t kWholeFileCapacity = 65521;
constexpr std::uint32_t kViewReadSize = 3001;

// One reader of a new instance, given the file as its source; on the way out it checks
// that releasing the reader gave back everything the module held.
class ReaderSession {
 public:
  ReaderSession(standin::StandinHost& host, const std::string& path, bool& leftSomethingBehind)
      : host_(host), leftSomethingBehind_(leftSomethingBehind) {
    source_ = Ref<standin::HostSource>::adopt(new standin::FileSource(path));
    instance_ = host.createInstance();
    if (!instance_ || instance_->get(kIWavReaderId, reader_) != kStatusOk || !reader_ ||
        reader_->SetSource(source_.get()) != kStatusOk)
      reader_.reset();
  }
  ~ReaderSession() {
    reader_.reset();
    if (source_->refs() != 1 || (instance_ && instance_->refs() != 1)) leftSomethingBehind_ = true;
    instance_.reset();
    if (host_.allocator().liveBlocks() != 0) leftSomethingBehind_ = true;
  }
  IWavReader* reader() const { return reader_.get(); }

 private:
  standin::StandinHost& host_;
  bool& leftSomethingBehind_;
  Ref<standin::HostSource> source_;
  Ref<standin::HostInstance> instance_;
  Ref<IWavReader> reader_;
};

template <class Receptor>
void noteDescription(const Receptor& receptor, ModuleDelivery& delivery) {
  delivery.described = receptor.descriptions() != 0;
  delivery.description = receptor.describedAs();
  if (receptor.lastProposal()) delivery.offeredEncoding = receptor.lastProposal()->encodingId;
}

ModuleDelivery pushPieces(standin::StandinHost& host, const std::string& path, ReceptorMode mode,
                          std::uint32_t capacity, std::uint64_t fileSize, bool& leftSomethingBehind) {
  ModuleDelivery delivery;
  ReaderSession session(host, path, leftSomethingBehind);
  if (session.reader() == nullptr) return delivery;
  auto receptor = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, capacity, mode, [&delivery](const std::uint8_t* bytes, std::uint32_t count) {
        delivery.bytes.insert(delivery.bytes.end(), bytes, bytes + count);
      }));
  receptor->keepHistory(false);

  // A file needs one call per piece and one more for an empty last piece.
  const std::uint64_t callsNeeded = fileSize / capacity + 2;
  delivery.firstStatus = session.reader()->ReadSound(receptor.get(), &kSoundReceptorKind);
  delivery.lastStatus = delivery.firstStatus;
  for (std::uint64_t calls = 1; delivery.lastStatus == kStatusContinue && calls < callsNeeded; ++calls)
    delivery.lastStatus = session.reader()->ReadSound(receptor.get(), &kSoundReceptorKind);
  delivery.ended = delivery.lastStatus != kStatusContinue;
  noteDescription(*receptor, delivery);
  return delivery;
}

ModuleDelivery readTheView(standin::StandinHost& host, const std::string& path,
                           std::uint64_t fileSize, bool& leftSomethingBehind) {
  ModuleDelivery delivery;
  ReaderSession session(host, path, leftSomethingBehind);
  if (session.reader() == nullptr) return delivery;
  auto receptor = Ref<standin::StreamReceptor>::adopt(
      new standin::StreamReceptor(host, ReceptorMode::SampleData));
  delivery.firstStatus = session.reader()->ReadSound(receptor.get(), &kStreamReceptorKind);
  delivery.lastStatus = delivery.firstStatus;
  noteDescription(*receptor, delivery);
  if (delivery.firstStatus != kStatusOk || receptor->stream() == nullptr) return delivery;

  ISoundDataStream* view = receptor->stream();
  std::vector<std::uint8_t> buffer(kViewReadSize);
  for (std::uint64_t reads = 0; reads <= fileSize / kViewReadSize + 1; ++reads) {
    std::uint32_t delivered = 0;
    delivery.lastStatus = view->Read(buffer.data(), kViewReadSize, &delivered);
    delivery.bytes.insert(delivery.bytes.end(), buffer.begin(), buffer.begin() + delivered);
    if (delivered < kViewReadSize) {
      delivery.ended = true;
      break;
    }
  }
  receptor->dropStream();
  return delivery;
}

}  // namespace

ModuleReading readWithModule(standin::StandinHost& host, const std::string& path) {
  ModuleReading reading;
  const std::uint32_t hostObjectsBefore = standin::liveHostObjects();
  const std::uint64_t fileSize = std::filesystem::file_size(path);
  reading.sampleData = pushPieces(host, path, ReceptorMode::SampleData, kSampleDataCapacity,
                                  fileSize, reading.leftSomethingBehind);
  reading.wholeFile = pushPieces(host, path, ReceptorMode::WholeFile, kWholeFileCapacity, fileSize,
                                 reading.leftSomethingBehind);
  reading.streamView = readTheView(host, path, fileSize, reading.leftSomethingBehind);
  if (standin::liveHostObjects() != hostObjectsBefore) reading.leftSomethingBehind = true;
  return reading;
}

}  // namespace corpus
