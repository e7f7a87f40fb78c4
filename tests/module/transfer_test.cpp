// The reading road end to end through the loaded module: IWavReader's own
// operations, the preparation of a receptor, pushed pieces and the handed-over
// stream in both modes, every failure on the way with the state it leaves, and the
// references given back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standin/format_id_service.h"
#include "support/road_fixture.h"

namespace wavread_test {
namespace {

using standin::HostCall;

constexpr std::uint32_t kLast = 0xFFFFFFFF;

// The reader's state as the host can tell it: Idle keeps no view, Stranded keeps
// one but prepares again, Prepared keeps one and goes on without preparing.
enum class ReaderState { Idle, Stranded, Prepared };

const char* nameOf(ReaderState state) {
  switch (state) {
    case ReaderState::Idle: return "Idle";
    case ReaderState::Stranded: return "Stranded";
    case ReaderState::Prepared: return "Prepared";
  }
  return "?";
}

class TransferTest : public RoadTest {
 protected:
  // Gives the reader a memory source over `file`.
  void useFile(const Bytes& file) {
    source = memorySource(file);
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
  }

  std::uint64_t calls(HostCall call) { return host.faults().calls(call); }

  // Drops the test's own references and checks that nothing is left.
  void releaseAll() {
    sound.reset();
    stream.reset();
    source.reset();
    expectEverythingGivenBack();
  }

  Ref<standin::MemorySource> source;
  Ref<standin::SoundReceptor> sound;
  Ref<standin::StreamReceptor> stream;
};

// --- IWavReader's own operations ------------------------------------------------

TEST_F(TransferTest, ReceptorKindsAreTheSoundAndTheStreamKind) {
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetReceptorKindCount(&count), kStatusOk);
  EXPECT_EQ(count, 2);
  Guid kind = kNullGuid;
  EXPECT_EQ(reader->GetReceptorKind(0, &kind), kStatusOk);
  EXPECT_TRUE(sameGuid(kind, kSoundReceptorKind));
  EXPECT_EQ(reader->GetReceptorKind(1, &kind), kStatusOk);
  EXPECT_TRUE(sameGuid(kind, kStreamReceptorKind));
  for (std::uint32_t index : {2u, 0xFFFFFFFFu}) {
    kind = kTransferProposalId;
    EXPECT_EQ(reader->GetReceptorKind(index, &kind), kErrNotSupported) << index;
    EXPECT_TRUE(sameGuid(kind, kTransferProposalId)) << index;
  }
}

TEST_F(TransferTest, SetSourceKeepsOneReferenceOnTheSourceItHolds) {
  source = memorySource(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  Ref<standin::MemorySource> other = memorySource({});
  ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
  EXPECT_EQ(source->refs(), 2u);
  ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
  EXPECT_EQ(source->refs(), 2u);
  ASSERT_EQ(reader->SetSource(other.get()), kStatusOk);
  EXPECT_EQ(source->refs(), 1u);
  EXPECT_EQ(other->refs(), 2u);
  ASSERT_EQ(reader->SetSource(nullptr), kStatusOk);
  EXPECT_EQ(other->refs(), 1u);
  other.reset();
  releaseAll();
}

TEST_F(TransferTest, TheSameSourceAgainWhileTheReaderHoldsTheLastReference) {
  const Bytes samples = pattern(300);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  standin::MemorySource* const only = source.detach();
  only->Release();
  ASSERT_EQ(only->refs(), 1u);
  ASSERT_EQ(reader->SetSource(only), kStatusOk);
  EXPECT_EQ(only->refs(), 1u);
  // Still usable: the whole road runs on it.
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(delivered, samples);
  releaseAll();
}

TEST_F(TransferTest, AuxObjectComesFreshFromTheHostAndSetAuxObjectKeepsNothing) {
  standin::AuxObject& aux = host.auxObject();
  const std::uint32_t refs = aux.refs();
  IComponent* first = nullptr;
  IComponent* second = nullptr;
  ASSERT_EQ(reader->GetAuxObject(&first), kStatusOk);
  ASSERT_EQ(reader->GetDefaultAuxObject(&second), kStatusOk);
  EXPECT_EQ(first, static_cast<IComponent*>(&aux));
  EXPECT_EQ(second, first);
  EXPECT_EQ(aux.refs(), refs + 2);
  first->Release();
  second->Release();

  Ref<standin::MemorySource> object = memorySource({});
  EXPECT_EQ(reader->SetAuxObject(object.get()), kStatusOk);
  EXPECT_EQ(object->refs(), 1u);
  IComponent* after = nullptr;
  ASSERT_EQ(reader->GetAuxObject(&after), kStatusOk);
  EXPECT_EQ(after, static_cast<IComponent*>(&aux));
  after->Release();

  // The service's failures come back unchanged; the service is always given back.
  for (HostCall failing : {HostCall::CreateInstance, HostCall::AuxObtain}) {
    host.faults().reset();
    host.faults().failNth(failing, 1, 0x80041234);
    IComponent* none = nullptr;
    EXPECT_EQ(reader->GetAuxObject(&none), 0x80041234u) << standin::hostCallName(failing);
    EXPECT_EQ(none, nullptr);
  }
  EXPECT_EQ(aux.refs(), refs);
  object.reset();
  releaseAll();
}

TEST_F(TransferTest, UnsupportedQueriesClearTheirResults) {
  std::uint32_t value = 77;
  EXPECT_EQ(reader->QueryValue(5, &value), kErrNotSupported);
  EXPECT_EQ(value, 0u);
  value = 77;
  EXPECT_EQ(reader->QueryState(&value), kErrNotSupported);
  EXPECT_EQ(value, 0u);
  char text[4] = {'a', 'b', 'c', 'd'};
  value = 77;
  EXPECT_EQ(reader->QueryText(1, text, &value), kErrNotSupported);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(std::string(text + 1, 3), "bcd");
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(reader->PutValue(1, 2), kStatusOk);
  EXPECT_EQ(reader->Perform(3), kErrNotSupported);
}

// A memory source that writes every release into the call log.
class LoggedSource final : public standin::HostSource {
 public:
  LoggedSource(standin::CallLog& log, Bytes bytes)
      : log_(log), bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
  Status openStream(standin::StandinHost& host, IHostStream** stream) override {
    *stream = new standin::MemoryStream(host.watch(), bytes_);
    return kStatusOk;
  }
  std::string name() const override { return "logged"; }
  std::uint32_t WAVR_CALL Release() override {
    log_.record("source.Release");
    return HostSource::Release();
  }

 private:
  standin::CallLog& log_;
  standin::SharedBytes bytes_;
};

TEST_F(TransferTest, TheReaderEndsByGivingBackItsSourceThenItsView) {
  // A reader holding nothing gives back nothing but its block.
  EXPECT_EQ(logOf([&] { reader.reset(); }),
            (std::vector<std::string>{"allocator.Free", "instance.Release", "instance.Release"}));

  reader = makeInterface<IWavReader>(kIWavReaderId);
  auto logged = Ref<LoggedSource>::adopt(new LoggedSource(host.log(), pattern(40)));
  ASSERT_EQ(reader->SetSource(logged.get()), kStatusOk);
  logged.reset();
  // A file that is not a WAV file strands the reader with its view.
  sound = soundReceptor(16, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrBadWaveFile);
  ASSERT_EQ(host.allocator().liveBlocks(), 2u);
  const std::vector<std::string> log = logOf([&] { reader.reset(); });
  // The source first, then the view (its block), then the reader's own block.
  EXPECT_EQ(log, (std::vector<std::string>{"source.Release", "allocator.Free", "instance.Release",
                                           "instance.Release", "allocator.Free", "instance.Release",
                                           "instance.Release"}));
  sound.reset();
  expectEverythingGivenBack();
}

TEST_F(TransferTest, OperationsStandAtTheirTablePlaces) {
  const Bytes samples = pattern(64);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  using KindCountFn = Status(WAVR_CALL*)(void*, std::int32_t*);
  using ReadSoundFn = Status(WAVR_CALL*)(void*, IReceptor*, const Guid*);
  using ScanFn = Status(WAVR_CALL*)(void*, IHostStream*, SoundDescription*);
  std::int32_t count = 0;
  EXPECT_EQ(tableEntry<KindCountFn>(reader.get(), 3)(reader.get(), &count), kStatusOk);
  EXPECT_EQ(count, 2);
  // ReadSound is the twelfth operation after the base three, ScanWaveChunks the thirteenth.
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(tableEntry<ReadSoundFn>(reader.get(), 3 + 11)(reader.get(), sound.get(), &kSoundReceptorKind),
            kStatusOk);
  EXPECT_EQ(delivered, samples);
  SoundDescription description{};
  Ref<standin::MemoryStream> file = openedStream(canonicalWav(pcm(2, 22050, 16), pattern(40)));
  EXPECT_EQ(tableEntry<ScanFn>(reader.get(), 3 + 12)(reader.get(), file.get(), &description), kStatusOk);
  EXPECT_EQ(description.sampleRate, 22050u);
  EXPECT_EQ(description.frameCount, 10u);
  file.reset();
  releaseAll();
}

// --- Preparation and the pushed transfer -----------------------------------------

TEST_F(TransferTest, TheCanonicalFileInSampleDataMode) {
  const Bytes samples = pattern(1000);
  useFile(canonicalWav(pcm(2, 44100, 16), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(delivered, samples);

  ASSERT_EQ(sound->descriptions(), 1u);
  EXPECT_EQ(sound->description(), &state().sound);  // the record in the instance, not a copy
  const SoundDescription& seen = sound->describedAs();
  EXPECT_EQ(seen.dataOffset, 0u);
  EXPECT_EQ(seen.soundStart, 0u);
  EXPECT_EQ(seen.soundEnd, 1000u);
  EXPECT_EQ(seen.dataLength, 1000u);
  EXPECT_TRUE(isNullGuid(seen.transferFormatId));
  EXPECT_EQ(state().fileDataOffset, 44u);
  EXPECT_EQ(state().fileDataLength, 1000u);
  EXPECT_EQ(state().modeFlags & kModeWholeFile, 0u);
  releaseAll();
}

TEST_F(TransferTest, TheCanonicalFileInWholeFileMode) {
  const Bytes samples = pattern(1000);
  const Bytes file = concat(canonicalWav(pcm(2, 44100, 16), samples), WavBuilder().chunk("LIST", pattern(20)).bytes());
  useFile(file);
  state().modeFlags = 0x5;  // other bits stay as they are
  sound = soundReceptor(4096, ReceptorMode::WholeFile);
  sound->answerTransferFormat(kCompressedWaveId);  // any non-null answer asks for the whole file
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(delivered, firstBytes(file, 1044));  // the header included, nothing after the data

  const SoundDescription& seen = sound->describedAs();
  EXPECT_EQ(seen.dataOffset, 44u);
  EXPECT_EQ(seen.soundStart, 44u);
  EXPECT_EQ(seen.soundEnd, 1044u);
  EXPECT_TRUE(sameGuid(seen.transferFormatId, kTransferProposalId));
  EXPECT_EQ(state().modeFlags, 0x5u | kModeWholeFile);
  releaseAll();
}

TEST_F(TransferTest, TheNegotiationProposesTheFormatAndKeepsTheEncodingAnswered) {
  useFile(canonicalWav(withTag(pcm(1, 22050, 32), kFloatTag), pattern(64)));
  state().modeFlags = kModeWholeFile | 0x10;
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  const Guid answered = guidFromRegistryForm("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  sound->answerEncoding(answered);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  ASSERT_TRUE(sound->lastProposal().has_value());
  const standin::Negotiation& offered = *sound->lastProposal();
  EXPECT_EQ(offered.arg1, 1u);
  EXPECT_EQ(offered.sampleRate, 22050u);
  EXPECT_EQ(offered.arg3, 0u);
  EXPECT_EQ(offered.arg4, 1u);
  EXPECT_EQ(offered.bitsPerSample, 32u);
  EXPECT_EQ(offered.arg6, 2u);
  EXPECT_TRUE(sameGuid(offered.transferFormatIds[0], kTransferProposalId));
  EXPECT_TRUE(isNullGuid(offered.transferFormatIds[1]));
  EXPECT_EQ(offered.arg8, 1u);
  EXPECT_TRUE(sameGuid(offered.encodingId, kCompressedWaveId));
  EXPECT_TRUE(sameGuid(sound->describedAs().encodingId, answered));
  EXPECT_EQ(state().modeFlags, 0x10u);  // sample-data mode clears only its bit
  releaseAll();
}

TEST_F(TransferTest, TheHostsServicesAreAskedInOrder) {
  useFile(canonicalWav(pcm(1, 8000, 8), pattern(8)));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  std::vector<std::string> log = logOf([&] { EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk); });
  log.erase(std::remove_if(log.begin(), log.end(),
                           [](const std::string& e) { return e.rfind("instance.", 0) == 0 || e.rfind("allocator.", 0) == 0; }),
            log.end());
  EXPECT_EQ(log, (std::vector<std::string>{
                     "formatIds.LookupFormatId(kQelCfFormat_WAV)", "streams.OpenSourceStream",
                     // The services go back format ids first, then streams.
                     "formatIds.end", "streams.end",
                     "stream.Open(0,2)",
                     "stream.Read(8)", "stream.GetPosition", "stream.Read(4)",
                     "stream.Read(8)", "stream.GetPosition", "stream.Read(16)",
                     "stream.Read(8)", "stream.GetPosition", "stream.SetPosition(52)",
                     "receptor.NegotiateFormat", "receptor.SetDescription",
                     "receptor.GetBuffer(8)", "stream.SetPosition(44)", "stream.GetPosition",
                     "stream.Read(8)", "receptor.CommitBuffer(0,8)", "stream.Close"}));
  releaseAll();
}

struct PushedCase {
  const char* name;
  ReceptorMode mode;
  std::size_t firstByte;  // of the file, pushed first
  std::uint32_t lastPiece;
};

TEST_F(TransferTest, AHundredThousandBytesInPiecesOf4096) {
  const Bytes samples = pattern(100000, 9);
  const Bytes file = canonicalWav(pcm(2, 44100, 16), samples);
  const PushedCase cases[] = {
      {"sample-data mode", ReceptorMode::SampleData, 44, 1696},
      {"whole-file mode", ReceptorMode::WholeFile, 0, 1740},
  };
  for (const PushedCase& c : cases) {
    SCOPED_TRACE(c.name);
    reader = makeInterface<IWavReader>(kIWavReaderId);
    useFile(file);
    delivered.clear();
    sound = soundReceptor(4096, c.mode);
    for (int call = 1; call <= 24; ++call)
      ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue) << "call " << call;
    EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
    ASSERT_EQ(sound->commits().size(), 25u);
    EXPECT_EQ(sound->commits().back(), c.lastPiece);
    EXPECT_EQ(delivered, Bytes(file.begin() + static_cast<std::ptrdiff_t>(c.firstByte), file.end()));
    // Every piece is asked for with the length of the sample data, not what remains.
    EXPECT_EQ(sound->sizesAsked(), std::vector<std::uint32_t>(25, 100000));
    EXPECT_EQ(sound->negotiations(), 1u);
    EXPECT_EQ(host.allocator().liveBlocks(), 1u);  // the view is gone

    // The 26th call starts over: a new scan, a new negotiation, the first piece again.
    const std::uint64_t opened = calls(HostCall::OpenSourceStream);
    delivered.clear();
    EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
    EXPECT_EQ(calls(HostCall::OpenSourceStream), opened + 1);
    EXPECT_EQ(sound->negotiations(), 2u);
    EXPECT_EQ(delivered, Bytes(file.begin() + static_cast<std::ptrdiff_t>(c.firstByte),
                               file.begin() + static_cast<std::ptrdiff_t>(c.firstByte) + 4096));
    releaseAll();
  }
}

// The host's instance is not called per piece either: the view in use needs no
// reference of the call's own.
TEST_F(TransferTest, EachPieceCostsOneGetPositionOneSetPositionAndOneRead) {
  useFile(canonicalWav(pcm(2, 44100, 16), pattern(40000)));
  sound = soundReceptor(1000, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);  // prepares
  const std::uint64_t blocks = host.allocator().allocCalls();
  // 40 full pieces, then one that commits nothing and ends the transfer.
  for (int piece = 2; piece <= 41; ++piece) {
    const std::uint64_t getPositions = calls(HostCall::StreamGetPosition);
    const std::uint64_t setPositions = calls(HostCall::StreamSetPosition);
    const std::uint64_t reads = calls(HostCall::StreamRead);
    const std::uint64_t getEnds = calls(HostCall::StreamGetEnd);
    const std::uint32_t instanceAddRefs = instance->addRefCalls();
    const std::uint32_t instanceReleases = instance->releaseCalls();
    const Status status = readSound(sound.get(), kSoundReceptorKind);
    ASSERT_EQ(status, piece <= 40 ? kStatusContinue : kStatusOk);
    EXPECT_EQ(calls(HostCall::StreamGetPosition) - getPositions, 1u) << piece;
    EXPECT_EQ(calls(HostCall::StreamSetPosition) - setPositions, 1u) << piece;
    EXPECT_EQ(calls(HostCall::StreamRead) - reads, 1u) << piece;
    EXPECT_EQ(calls(HostCall::StreamGetEnd) - getEnds, 0u) << piece;
    if (piece <= 40) {
      EXPECT_EQ(instance->addRefCalls(), instanceAddRefs) << piece;
      EXPECT_EQ(instance->releaseCalls(), instanceReleases) << piece;
    }
  }
  EXPECT_EQ(host.allocator().allocCalls(), blocks);  // nothing allocated per piece
  EXPECT_EQ(delivered.size(), 40000u);
  releaseAll();
}

TEST_F(TransferTest, ALengthThatIsAMultipleOfTheCapacityEndsWithAnEmptyPiece) {
  useFile(canonicalWav(pcm(2, 44100, 16), pattern(8192)));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(sound->commits(), (std::vector<std::uint32_t>{4096, 4096, 0}));
  EXPECT_EQ(sound->commitWords(), (std::vector<std::uint32_t>{0, 0, 0}));
  releaseAll();
}

TEST_F(TransferTest, ABufferOfCapacity0NeverMovesTheTransfer) {
  const Bytes samples = pattern(100);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(0, ReceptorMode::SampleData);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  EXPECT_EQ(sound->commits(), (std::vector<std::uint32_t>{0, 0, 0}));
  sound->setCapacity(4096);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(delivered, samples);  // still from the first sample byte
  releaseAll();
}

TEST_F(TransferTest, AnEmptyDataChunkEndsAtTheFirstCall) {
  useFile(canonicalWav(pcm(1, 8000, 8), {}));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(sound->commits(), std::vector<std::uint32_t>{0});
  releaseAll();
}

TEST_F(TransferTest, AnUnknownKindIsPreparedButNotServed) {
  const Bytes samples = pattern(50);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  const Guid unknown = guidFromRegistryForm("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  EXPECT_EQ(readSound(sound.get(), unknown), kErrNotSupported);
  EXPECT_EQ(sound->negotiations(), 1u);
  EXPECT_EQ(sound->descriptions(), 1u);
  EXPECT_EQ(sound->getBufferCalls(), 0u);
  // Still prepared: the sound kind is served without another preparation.
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(sound->negotiations(), 1u);
  EXPECT_EQ(delivered, samples);
  releaseAll();
}

TEST_F(TransferTest, SetSourceDuringATransferStartsOverFromTheFirstSampleByte) {
  const Bytes samples = pattern(10000);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  // The view is dropped without being closed.
  const std::vector<std::string> log = logOf([&] { ASSERT_EQ(reader->SetSource(source.get()), kStatusOk); });
  EXPECT_EQ(std::count(log.begin(), log.end(), "stream.Close"), 0);
  EXPECT_EQ(host.allocator().liveBlocks(), 1u);
  delivered.clear();
  EXPECT_EQ(pushAll(sound.get()), kStatusOk);
  EXPECT_EQ(sound->negotiations(), 2u);
  EXPECT_EQ(delivered, samples);
  releaseAll();
}

TEST_F(TransferTest, TwoReadersOfOneInstanceRunSeparateTransfers) {
  const Bytes samples = pattern(9000);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  Ref<IWavReader> second = makeInterface<IWavReader>(kIWavReaderId);
  ASSERT_EQ(second->SetSource(source.get()), kStatusOk);
  Bytes first;
  Bytes other;
  auto a = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, 4096, ReceptorMode::SampleData,
      [&](const std::uint8_t* bytes, std::uint32_t count) { first.insert(first.end(), bytes, bytes + count); }));
  auto b = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, 4096, ReceptorMode::SampleData,
      [&](const std::uint8_t* bytes, std::uint32_t count) { other.insert(other.end(), bytes, bytes + count); }));
  Status sa = kStatusContinue;
  Status sb = kStatusContinue;
  for (int round = 0; round < 10 && (sa == kStatusContinue || sb == kStatusContinue); ++round) {
    if (sa == kStatusContinue) sa = reader->ReadSound(a.get(), &kSoundReceptorKind);
    if (sb == kStatusContinue) sb = second->ReadSound(b.get(), &kSoundReceptorKind);
  }
  EXPECT_EQ(sa, kStatusOk);
  EXPECT_EQ(sb, kStatusOk);
  EXPECT_EQ(first, samples);
  EXPECT_EQ(other, samples);
  a.reset();
  b.reset();
  second.reset();
  releaseAll();
}

// --- The stream receptor ---------------------------------------------------------

// Reads the view a stream receptor holds from where it stands, in pieces of 333.
Bytes readThrough(ISoundDataStream* view) {
  Bytes all;
  std::uint8_t buffer[333];
  for (int guard = 0; guard < 100000; ++guard) {
    std::uint32_t got = 0;
    const Status status = view->Read(buffer, sizeof(buffer), &got);
    all.insert(all.end(), buffer, buffer + got);
    if (status != kStatusOk || got < sizeof(buffer)) break;
  }
  return all;
}

TEST_F(TransferTest, AStreamReceptorReadsTheAgreedPartThroughTheView) {
  const Bytes samples = pattern(5000, 4);
  const Bytes file = concat(canonicalWav(pcm(2, 44100, 16), samples), WavBuilder().chunk("LIST", pattern(20)).bytes());
  struct Case {
    const char* name;
    ReceptorMode mode;
    Bytes expected;
  } cases[] = {
      {"sample-data mode", ReceptorMode::SampleData, samples},
      {"whole-file mode", ReceptorMode::WholeFile, firstBytes(file, 5044)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reader = makeInterface<IWavReader>(kIWavReaderId);
    useFile(file);
    stream = streamReceptor(c.mode);
    EXPECT_EQ(readSound(stream.get(), kStreamReceptorKind), kStatusOk);
    ASSERT_NE(stream->stream(), nullptr);
    EXPECT_EQ(readThrough(stream->stream()), c.expected);

    // Every later call hands the same view over again, moved to position 0 and given
    // the reader as its owner before the receptor has it. The owner is the view's
    // first own field, after its table, instance and count.
    ISoundDataStream* const view = stream->stream();
    ASSERT_EQ(view->SetOwner(nullptr), kStatusOk);
    const std::size_t ownerAt = (2 * sizeof(void*) + 4 + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
    std::uint32_t positionAtHandOver = 99;
    void* ownerAtHandOver = nullptr;
    stream->reenterAt(HostCall::ReceptorTakeStream, [view, ownerAt, &positionAtHandOver, &ownerAtHandOver] {
      EXPECT_EQ(view->GetPosition(&positionAtHandOver), kStatusOk);
      std::memcpy(&ownerAtHandOver, reinterpret_cast<const std::uint8_t*>(view) + ownerAt, sizeof(void*));
    });
    EXPECT_EQ(readSound(stream.get(), kStreamReceptorKind), kStatusOk);
    EXPECT_EQ(positionAtHandOver, 0u);
    EXPECT_EQ(ownerAtHandOver, static_cast<void*>(reader.get()));
    EXPECT_EQ(stream->stream(), view);
    EXPECT_EQ(stream->negotiations(), 1u);
    std::uint32_t position = 99;
    EXPECT_EQ(view->GetPosition(&position), kStatusOk);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(readThrough(view), c.expected);
    // The reader and the receptor each hold their own reference on the view.
    stream->dropStream();
    EXPECT_EQ(host.allocator().liveBlocks(), 2u);
    releaseAll();
  }
}

TEST_F(TransferTest, AStreamIsHandedOverEvenWhenTakeStreamFails) {
  useFile(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  stream = streamReceptor(ReceptorMode::SampleData);
  host.faults().failEvery(HostCall::ReceptorTakeStream);
  EXPECT_EQ(readSound(stream.get(), kStreamReceptorKind), kStatusOk);
  EXPECT_EQ(stream->takeStreamCalls(), 1u);
  EXPECT_EQ(stream->stream(), nullptr);
  releaseAll();
}

// --- Sizes near 2^32 -------------------------------------------------------------

TEST_F(TransferTest, ADataSizeOf0xFFFFFFFFEndsWhereTheFileEnds) {
  const Bytes samples = pattern(100);
  const Bytes file = WavBuilder().riff().declare(kLast).fmt(pcm(2, 44100, 16)).data(samples).declare(kLast).bytes();
  struct Case {
    const char* name;
    ReceptorMode mode;
    Bytes expected;
    std::uint32_t soundEnd;
    std::uint32_t viewEnd;
  } cases[] = {
      {"sample-data mode", ReceptorMode::SampleData, samples, kLast - 44, kLast - 44},
      {"whole-file mode", ReceptorMode::WholeFile, file, kLast, kLast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reader = makeInterface<IWavReader>(kIWavReaderId);
    useFile(file);
    delivered.clear();
    sound = soundReceptor(4096, c.mode);
    EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);  // a short read ends it
    EXPECT_EQ(delivered, c.expected);
    EXPECT_EQ(state().fileDataLength, kLast - 44);
    EXPECT_EQ(sound->describedAs().soundEnd, c.soundEnd);

    stream = streamReceptor(c.mode);
    EXPECT_EQ(readSound(stream.get(), kStreamReceptorKind), kStatusOk);
    std::uint32_t end = 0;
    ASSERT_NE(stream->stream(), nullptr);
    EXPECT_EQ(stream->stream()->GetEnd(&end), kStatusOk);
    EXPECT_EQ(end, c.viewEnd);
    EXPECT_EQ(readThrough(stream->stream()), c.expected);
    releaseAll();
  }
}

// --- Failures on the way, and the state they leave ---------------------------------

struct FailureCase {
  const char* name;
  HostCall call;
  std::uint64_t nth;
  Status expected;
  ReaderState after;
  bool pieceLost;  // the bytes read for the failing step are not pushed again
};

TEST_F(TransferTest, AFailureAtEachStepLeavesTheStateTheRoadGives) {
  const Bytes samples = pattern(10000, 5);
  const Bytes file = canonicalWav(pcm(1, 8000, 8), samples);
  // Counted from the first ReadSound: the canonical file's scan makes five reads,
  // three GetPositions and one SetPosition before the first piece.
  const FailureCase cases[] = {
      {"the stream service", HostCall::CreateInstance, 1, standin::kInjectedFailure, ReaderState::Idle, false},
      {"the format-id service", HostCall::CreateInstance, 2, standin::kInjectedFailure, ReaderState::Idle, false},
      {"the format id", HostCall::LookupFormatId, 1, standin::kInjectedFailure, ReaderState::Idle, false},
      {"the source stream", HostCall::OpenSourceStream, 1, standin::kInjectedFailure, ReaderState::Idle, false},
      {"the view's memory", HostCall::Alloc, 1, kErrOutOfMemory, ReaderState::Idle, false},
      {"opening the stream", HostCall::StreamOpen, 1, standin::kInjectedFailure, ReaderState::Stranded, false},
      {"the scan's first read", HostCall::StreamRead, 1, kErrBadWaveFile, ReaderState::Stranded, false},
      {"the scan's seek past the data", HostCall::StreamSetPosition, 1, standin::kInjectedFailure,
       ReaderState::Stranded, false},
      {"the negotiation", HostCall::ReceptorNegotiateFormat, 1, standin::kInjectedFailure, ReaderState::Stranded, false},
      {"the description", HostCall::ReceptorSetDescription, 1, standin::kInjectedFailure, ReaderState::Stranded, false},
      {"the buffer", HostCall::ReceptorGetBuffer, 1, standin::kInjectedFailure, ReaderState::Prepared, false},
      {"the piece's seek", HostCall::StreamSetPosition, 2, standin::kInjectedFailure, ReaderState::Prepared, false},
      {"the piece's position", HostCall::StreamGetPosition, 4, standin::kInjectedFailure, ReaderState::Prepared, false},
      {"the piece's read", HostCall::StreamRead, 6, standin::kInjectedFailure, ReaderState::Prepared, false},
      {"the commit", HostCall::ReceptorCommitBuffer, 1, standin::kInjectedFailure, ReaderState::Prepared, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    reader = makeInterface<IWavReader>(kIWavReaderId);
    useFile(file);
    delivered.clear();
    sound = soundReceptor(4096, ReceptorMode::SampleData);
    host.faults().reset();
    host.faults().failNth(c.call, c.nth);

    EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), c.expected);
    // Idle keeps no view and no stream; Stranded and Prepared keep the view, which
    // holds the stream.
    const bool keepsView = c.after != ReaderState::Idle;
    EXPECT_EQ(host.allocator().liveBlocks(), keepsView ? 2u : 1u) << nameOf(c.after);
    EXPECT_EQ(standin::liveHostObjects(), hostObjectsAtStart + 2 + (keepsView ? 1 : 0)) << nameOf(c.after);
    if (c.after == ReaderState::Prepared) {
      EXPECT_EQ(sound->negotiations(), 1u);
    }

    // The next call prepares again unless the reader is prepared, and the transfer
    // then runs to its end.
    const std::uint64_t opened = calls(HostCall::OpenSourceStream);
    const Status next = readSound(sound.get(), kSoundReceptorKind);
    EXPECT_EQ(next, kStatusContinue);
    EXPECT_EQ(calls(HostCall::OpenSourceStream) - opened, c.after == ReaderState::Prepared ? 0u : 1u)
        << nameOf(c.after);
    EXPECT_EQ(pushAll(sound.get()), kStatusOk);
    EXPECT_EQ(delivered, c.pieceLost ? Bytes(samples.begin() + 4096, samples.end()) : samples);
    releaseAll();
  }
}

TEST_F(TransferTest, AReadFailureIsReportedAfterTheBytesItDeliveredAreCommitted) {
  const Bytes samples = pattern(10000, 6);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  // The second piece's read delivers half and fails.
  const std::uint64_t reads = calls(HostCall::StreamRead);
  host.faults().failNth(HostCall::StreamRead, reads + 1, 0x80048888);
  host.faults().shortReadNth(reads + 1);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), 0x80048888u);
  EXPECT_EQ(sound->commits(), (std::vector<std::uint32_t>{4096, 2048}));
  EXPECT_EQ(host.allocator().liveBlocks(), 2u);  // still prepared
  // The next call goes on right after the bytes that came.
  EXPECT_EQ(pushAll(sound.get()), kStatusOk);
  EXPECT_EQ(sound->negotiations(), 1u);
  EXPECT_EQ(delivered, samples);
  releaseAll();
}

TEST_F(TransferTest, AShortReadEndsTheTransfer) {
  const Bytes samples = pattern(10000, 6);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  host.faults().shortReadNth(calls(HostCall::StreamRead) + 1);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(delivered, firstBytes(samples, 4096 + 2048));
  EXPECT_EQ(host.allocator().liveBlocks(), 1u);  // the view closed and released
  releaseAll();
}

TEST_F(TransferTest, ANotWaveFileIsRefusedBeforeTheReceptorIsAsked) {
  useFile(WavBuilder().riff("AVI ").chunk("LIST", pattern(40)).bytes());
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrBadWaveFile);
  EXPECT_EQ(sound->negotiations(), 0u);
  EXPECT_EQ(host.allocator().liveBlocks(), 2u);  // stranded with its view
  // Every further call releases the stranded view and tries afresh.
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrBadWaveFile);
    EXPECT_EQ(host.allocator().liveBlocks(), 2u);
    EXPECT_EQ(standin::liveHostObjects(), hostObjectsAtStart + 3);
  }
  releaseAll();
}

TEST_F(TransferTest, AFailedNegotiationIsNotFollowedByADescription) {
  useFile(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  host.faults().failNth(HostCall::ReceptorNegotiateFormat, 1, 0x80041212);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), 0x80041212u);
  EXPECT_EQ(sound->descriptions(), 0u);
  releaseAll();
}

TEST_F(TransferTest, AFailedScanStillCopiesThePlacementOfTheData) {
  // A data chunk but no format chunk: the scan fails after recording the data.
  useFile(WavBuilder().riff().data(pattern(30)).bytes());
  state().fileDataOffset = 7;
  state().fileDataLength = 7;
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrBadWaveFile);
  EXPECT_EQ(state().fileDataOffset, 20u);
  EXPECT_EQ(state().fileDataLength, 30u);
  releaseAll();
}

TEST_F(TransferTest, CreateDataViewGivesTheCallerAViewAndAStream) {
  useFile(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  ISoundDataStream* view = nullptr;
  IHostStream* hostStream = nullptr;
  ASSERT_EQ(reader->CreateDataView(source.get(), &view, &hostStream), kStatusOk);
  ASSERT_NE(view, nullptr);
  auto* inner = dynamic_cast<standin::MemoryStream*>(hostStream);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->refs(), 2u);  // the caller's and the view's
  EXPECT_FALSE(inner->openForReading());
  // Both services were given back.
  EXPECT_EQ(standin::liveHostObjects(), hostObjectsAtStart + 2);
  hostStream->Release();
  view->Release();

  // When the view cannot be made, the stream made for it is given back.
  host.faults().failNth(HostCall::Alloc, host.faults().calls(HostCall::Alloc) + 1);
  view = reinterpret_cast<ISoundDataStream*>(&host);
  hostStream = reinterpret_cast<IHostStream*>(&host);
  EXPECT_EQ(reader->CreateDataView(source.get(), &view, &hostStream), kErrOutOfMemory);
  EXPECT_EQ(hostStream, nullptr);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(standin::liveHostObjects(), hostObjectsAtStart + 1);
  releaseAll();
}

// The reader's block comes from the host filled with a pattern, so a field its
// construction left unset would show here: a new reader is not prepared.
TEST_F(TransferTest, ANewReaderWithoutASourcePreparesAndIsRefusedASource) {
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrNotSupported);
  EXPECT_EQ(calls(HostCall::OpenSourceStream), 1u);
  EXPECT_EQ(sound->getBufferCalls(), 0u);
  releaseAll();
}

TEST_F(TransferTest, ASourceTheHostDoesNotKnowIsRefusedByItsStreamService) {
  // The reader itself is no host source.
  ASSERT_EQ(reader->SetSource(reader.get()), kStatusOk);
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrNotSupported);
  EXPECT_EQ(reader->SetSource(nullptr), kStatusOk);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrNotSupported);
  releaseAll();
}

// --- What crosses to the host and the receptor, byte for byte ---------------------

TEST_F(TransferTest, BothServicesReceiveTheFormatSpecWithItsFixedValues) {
  useFile(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  ASSERT_EQ(host.specsAtLookup().size(), 1u);
  ASSERT_EQ(host.specsAtOpen().size(), 1u);
  // Bytes 2 and 3 are the record's alignment, which the host does not read.
  const auto fields = [](const standin::StandinHost::FormatSpecBytes& b) {
    return std::vector<std::uint8_t>{b[0], b[1], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
                                     b[12], b[13], b[14], b[15], b[16], b[17], b[18], b[19]};
  };
  const std::uint8_t id0 = standin::kWaveFormatId & 0xFF, id1 = standin::kWaveFormatId >> 8;
  EXPECT_EQ(fields(host.specsAtLookup()[0]),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(fields(host.specsAtOpen()[0]),
            (std::vector<std::uint8_t>{id0, id1, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  releaseAll();
}

TEST_F(TransferTest, AKindThatSharesOnlyItsFirstWordWithAServedKindIsRefused) {
  useFile(canonicalWav(pcm(1, 8000, 8), pattern(10)));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  for (const Guid& served : {kSoundReceptorKind, kStreamReceptorKind}) {
    for (int byte = 4; byte < 16; byte += 5) {
      Guid kind = served;
      reinterpret_cast<std::uint8_t*>(&kind)[byte] ^= 0x01;
      EXPECT_EQ(readSound(sound.get(), kind), kErrNotSupported) << "byte " << byte;
    }
  }
  EXPECT_EQ(sound->getBufferCalls(), 0u);
  releaseAll();
}

TEST_F(TransferTest, TheNegotiationPassesCopiesOfTheRateAndTheBits) {
  useFile(canonicalWav(pcm(2, 22050, 16), pattern(40)));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  sound->rewriteProposal(96000, 8);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(sound->describedAs().sampleRate, 22050u);
  EXPECT_EQ(sound->describedAs().bitsPerSample, 16u);
  EXPECT_EQ(state().sound.sampleRate, 22050u);
  EXPECT_EQ(state().sound.bitsPerSample, 16u);
  releaseAll();
}

TEST_F(TransferTest, AReadThatAnswersTheEndWithAFullCountEndsTheTransferThere) {
  const Bytes samples = pattern(8192, 2);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  // The second piece reaches the end of the data and its read says so, with every
  // byte asked delivered: no further call and no empty piece follow.
  host.faults().answerReads(standin::ReadAnswer::FailureDeliversAll);
  host.faults().failNth(HostCall::StreamRead, calls(HostCall::StreamRead) + 1, kErrEndOfStream);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusOk);
  EXPECT_EQ(sound->commits(), (std::vector<std::uint32_t>{4096, 4096}));
  EXPECT_EQ(delivered, samples);
  EXPECT_EQ(host.allocator().liveBlocks(), 1u);  // the view closed and released
  releaseAll();
}

TEST_F(TransferTest, AStreamThatOverstatesItsCountsStillPushesTheSampleDataAsItIs) {
  const Bytes samples = pattern(10000, 5);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  host.faults().answerReads(standin::ReadAnswer::OverstatesCount);
  // No commit above the capacity lent (the stand-in receptor stops the process on
  // one), and the position moves by what was read.
  EXPECT_EQ(pushAll(sound.get()), kStatusOk);
  EXPECT_EQ(sound->commits(), (std::vector<std::uint32_t>{4096, 4096, 1808}));
  EXPECT_EQ(delivered, samples);
  releaseAll();
}

// --- Receptors that call back into the reader ------------------------------------

// A receptor that, inside one of its operations, gives the reader no source or its
// source again (as a host does on a user's cancel or restart). The call goes on with
// the view it holds and answers the piece's status; the reader is left as the
// re-entrant call left it.
struct ReentryCase {
  const char* name;
  HostCall at;
  int onCall;                // the ReadSound call in which the receptor re-enters
  Status expected;           // what that call answers
  std::size_t deliveredBytes;  // pushed up to and including that call
  std::uint32_t descriptions;
};

TEST_F(TransferTest, AReceptorThatReentersTheReaderLeavesItAsTheReentryLeftIt) {
  const Bytes samples = pattern(10000, 3);
  const Bytes file = canonicalWav(pcm(1, 8000, 8), samples);
  // Pieces of 4096: the calls answer kStatusContinue, kStatusContinue, 0.
  const ReentryCase cases[] = {
      {"the negotiation", HostCall::ReceptorNegotiateFormat, 1, kStatusOk, 0, 0},
      {"the description", HostCall::ReceptorSetDescription, 1, kStatusOk, 0, 1},
      {"the first piece's buffer", HostCall::ReceptorGetBuffer, 1, kStatusContinue, 4096, 1},
      {"a later piece's buffer", HostCall::ReceptorGetBuffer, 2, kStatusContinue, 8192, 1},
      {"a middle commit", HostCall::ReceptorCommitBuffer, 2, kStatusContinue, 8192, 1},
      {"the last commit", HostCall::ReceptorCommitBuffer, 3, kStatusOk, 10000, 1},
  };
  for (const bool restart : {false, true}) {
    for (const ReentryCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (restart ? ", source given again" : ", no source"));
      reader = makeInterface<IWavReader>(kIWavReaderId);
      useFile(file);
      delivered.clear();
      sound = soundReceptor(4096, ReceptorMode::SampleData);
      IWavReader* const target = reader.get();
      IComponent* const again = restart ? source.get() : nullptr;
      for (int call = 1; call < c.onCall; ++call) ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
      sound->reenterAt(c.at, [target, again] { EXPECT_EQ(target->SetSource(again), kStatusOk); });
      EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), c.expected);
      EXPECT_EQ(delivered, firstBytes(samples, c.deliveredBytes));
      EXPECT_EQ(sound->descriptions(), c.descriptions);
      // The view the reader dropped is gone; only the reader remains.
      EXPECT_EQ(host.allocator().liveBlocks(), 1u);

      delivered.clear();
      if (restart) {
        // Idle with the source: the next call starts over from the first sample byte.
        EXPECT_EQ(pushAll(sound.get()), kStatusOk);
        EXPECT_EQ(delivered, samples);
      } else {
        // No source: the host's stream service refuses to make a stream.
        EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kErrNotSupported);
        EXPECT_TRUE(delivered.empty());
      }
      releaseAll();
    }
  }
}

// A receptor that restarts the transfer from a commit (SetSource, then ReadSound):
// the call that committed goes on with the view it worked with, which is given back
// once that call returns, and leaves the restarted transfer where the restart left it.
TEST_F(TransferTest, ATransferRestartedFromACommitGoesOnWhereTheRestartLeftIt) {
  const Bytes samples = pattern(10000, 3);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);  // bytes 0 to 4095
  // The restart goes to a receptor of its own, with a buffer of its own.
  Bytes restartedBytes;
  auto restarted = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, 4096, ReceptorMode::SampleData, [&restartedBytes](const std::uint8_t* bytes, std::uint32_t count) {
        restartedBytes.insert(restartedBytes.end(), bytes, bytes + count);
      }));
  IWavReader* const target = reader.get();
  IComponent* const again = source.get();
  standin::SoundReceptor* const receptor = restarted.get();
  sound->reenterAt(HostCall::ReceptorCommitBuffer, [target, again, receptor] {
    EXPECT_EQ(target->SetSource(again), kStatusOk);
    // Prepares afresh and pushes the first piece again.
    EXPECT_EQ(target->ReadSound(receptor, &kSoundReceptorKind), kStatusContinue);
  });
  delivered.clear();
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  // The interrupted call still commits the bytes it had read.
  EXPECT_EQ(delivered, Bytes(samples.begin() + 4096, samples.begin() + 8192));
  EXPECT_EQ(restartedBytes, firstBytes(samples, 4096));
  EXPECT_EQ(restarted->descriptions(), 1u);
  // The first view is gone; the reader and the restarted transfer's view remain.
  EXPECT_EQ(host.allocator().liveBlocks(), 2u);

  // The restarted transfer goes on after its first piece.
  restartedBytes.clear();
  EXPECT_EQ(pushAll(restarted.get()), kStatusOk);
  EXPECT_EQ(restartedBytes, Bytes(samples.begin() + 4096, samples.end()));
  restarted.reset();
  releaseAll();
}

// A receptor that restarts the transfer from the buffer callback (SetSource, then
// ReadSound): the interrupted piece still reads through the view it was given, which
// outlives the restart's own calls (its preparation among them) and goes once the
// interrupted call returns; the restarted transfer keeps its own position.
TEST_F(TransferTest, ATransferRestartedFromABufferReadsThroughTheDroppedViewUntilItReturns) {
  const Bytes samples = pattern(10000, 3);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);  // bytes 0 to 4095
  Bytes restartedBytes;
  auto restarted = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, 4096, ReceptorMode::SampleData, [&restartedBytes](const std::uint8_t* bytes, std::uint32_t count) {
        restartedBytes.insert(restartedBytes.end(), bytes, bytes + count);
      }));
  IWavReader* const target = reader.get();
  IComponent* const again = source.get();
  standin::SoundReceptor* const receptor = restarted.get();
  std::size_t blocksInTheCallback = 0;
  sound->reenterAt(HostCall::ReceptorGetBuffer, [&] {
    EXPECT_EQ(target->SetSource(again), kStatusOk);
    EXPECT_EQ(target->ReadSound(receptor, &kSoundReceptorKind), kStatusContinue);
    blocksInTheCallback = host.allocator().liveBlocks();
  });
  delivered.clear();
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);
  // The reader, the dropped view and the reader's note of it, the restart's view.
  EXPECT_EQ(blocksInTheCallback, 4u) << "the dropped view went while the interrupted piece still needed it";
  EXPECT_EQ(delivered, Bytes(samples.begin() + 4096, samples.begin() + 8192));
  EXPECT_EQ(restartedBytes, firstBytes(samples, 4096));
  EXPECT_EQ(host.allocator().liveBlocks(), 2u);
  restartedBytes.clear();
  EXPECT_EQ(pushAll(restarted.get()), kStatusOk);
  EXPECT_EQ(restartedBytes, Bytes(samples.begin() + 4096, samples.end()));
  restarted.reset();
  releaseAll();
}

// Transfers nested on one view: a receptor that pushes a piece through the reader from
// inside its own GetBuffer, and whose inner piece drops the source at its commit. The
// dropped view must live until the outermost call that works with it returns, not
// only until the innermost one does: the outer call goes on reading through it.
TEST_F(TransferTest, AViewDroppedInANestedTransferLivesUntilTheOutermostCallReturns) {
  const Bytes samples = pattern(10000, 5);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  sound = soundReceptor(4096, ReceptorMode::SampleData);
  ASSERT_EQ(readSound(sound.get(), kSoundReceptorKind), kStatusContinue);  // bytes 0 to 4095
  Bytes innerBytes;
  auto inner = Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
      host, 1000, ReceptorMode::SampleData, [&innerBytes](const std::uint8_t* bytes, std::uint32_t count) {
        innerBytes.insert(innerBytes.end(), bytes, bytes + count);
      }));
  IWavReader* const target = reader.get();
  standin::SoundReceptor* const innerReceptor = inner.get();
  inner->reenterAt(HostCall::ReceptorCommitBuffer, [target] { EXPECT_EQ(target->SetSource(nullptr), kStatusOk); });
  std::size_t blocksAfterInnerCall = 0;
  sound->reenterAt(HostCall::ReceptorGetBuffer, [&] {
    EXPECT_EQ(target->ReadSound(innerReceptor, &kSoundReceptorKind), kStatusContinue);
    // The reader, and the view the outer call still works with.
    blocksAfterInnerCall = host.allocator().liveBlocks();
  });
  delivered.clear();
  readSound(sound.get(), kSoundReceptorKind);
  // The reader, the view, and the reader's note of the view it keeps for the outer call.
  EXPECT_EQ(blocksAfterInnerCall, 3u) << "the dropped view was given back before the outer call was done with it";
  EXPECT_EQ(innerBytes, Bytes(samples.begin() + 4096, samples.begin() + 5096));
  // Once the outer call has returned, the view is gone and only the reader remains.
  EXPECT_EQ(host.allocator().liveBlocks(), 1u);
  inner.reset();
  releaseAll();
}

TEST_F(TransferTest, AStreamReceptorThatDropsTheSourceInTakeStreamStillGetsTheView) {
  const Bytes samples = pattern(3000, 8);
  useFile(canonicalWav(pcm(1, 8000, 8), samples));
  stream = streamReceptor(ReceptorMode::SampleData);
  IWavReader* const target = reader.get();
  stream->reenterAt(HostCall::ReceptorTakeStream, [target] { EXPECT_EQ(target->SetSource(nullptr), kStatusOk); });
  EXPECT_EQ(readSound(stream.get(), kStreamReceptorKind), kStatusOk);
  ASSERT_NE(stream->stream(), nullptr);
  // The receptor's reference is now the only one: the reader dropped its own.
  EXPECT_EQ(readThrough(stream->stream()), samples);
  stream->dropStream();
  EXPECT_EQ(host.allocator().liveBlocks(), 1u);
  releaseAll();
}

}  // namespace
}  // namespace wavread_test
