// IWavWriter and the class's own ISoundReceptor, driven through the loaded module.
// The writer's host is scripted here: a source, a stream service with its target
// streams and, where the order of the receptor's calls matters, a receptor that the
// host hands out for the instance, all recording their calls in the host's call log.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/module_test.h"
#include "support/road_fixture.h"

namespace wavread_test {
namespace {

using standin::CallLog;
using standin::HostObject;
using Log = std::vector<std::string>;

// The failure the scripted objects answer with. Tests expect it back from the writer as it is, so
// it must differ from the kErr codes the writer can return on its own account.
constexpr Status kFailure = 0x80046601;
// Serves twice: as a kind that is neither the sound nor the stream one, and as the filling of an
// out parameter that shows whether a refused call wrote to it.
const Guid kForeignKind = guidFromRegistryForm("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");

// A source laid out like IWavReader: it lists the kinds it is given and answers
// ReadSound from a script, recording what the writer asks.
class ScriptedSource final : public HostObject<IWavReader> {
 public:
  ScriptedSource(CallLog& log, std::vector<Guid> kinds)
      : count(static_cast<std::int32_t>(kinds.size())), log_(log), kinds_(std::move(kinds)) {}

  // Starts as the length of the list but can be set apart from it, so a test can report fewer
  // kinds than the source would answer for, or a negative count.
  std::int32_t count;
  Status countStatus = kStatusOk;
  // Signed and 64 bits wide, so that -1 matches no index: 0xFFFFFFFF widens to 4294967295, not to
  // -1.
  std::int64_t failingIndex = -1;  // GetReceptorKind fails at this index
  std::vector<Status> readAnswers{kStatusOk};  // one per call; the last one repeats

  // Holds refused indexes too, since the index is noted before the answer is chosen.
  std::vector<std::uint32_t> askedIndexes;
  // Bare addresses without a reference. The writer may have given the receptor back by the time a
  // test looks, so they are for counting and comparing, not for calling.
  std::vector<IReceptor*> receptors;
  std::vector<Guid> kindsPassed;
  // When set, ReadSound asks the receptor for a buffer first, as a reader does, and
  // notes the answer.
  bool probeReceptor = false;
  // One entry for each ReadSound made while probeReceptor is set.
  std::vector<Status> getBufferAnswers;

  // The count is written even when countStatus is a failure. A writer that ignored the status
  // would find a usable number and go on to ask for kinds.
  Status WAVR_CALL GetReceptorKindCount(std::int32_t* out) override {
    log_.record("source.GetReceptorKindCount");
    *out = count;
    return countStatus;
  }
  Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) override {
    log_.record("source.GetReceptorKind(" + std::to_string(index) + ")");
    askedIndexes.push_back(index);
    // Both refusals leave *kindId as the caller had it.
    if (static_cast<std::int64_t>(index) == failingIndex) return kFailure;
    if (index >= kinds_.size()) return kErrNotSupported;
    *kindId = kinds_[index];
    return kStatusOk;
  }
  // Notes the receptor and the kind first, then probes if told to, then answers from the script.
  // The kind is copied, so the caller's Guid need not outlive the call, but it must not be null.
  Status WAVR_CALL ReadSound(IReceptor* receptor, const Guid* kind) override {
    log_.record("source.ReadSound");
    receptors.push_back(receptor);
    kindsPassed.push_back(*kind);
    if (probeReceptor) {
      void* buffer = nullptr;
      std::uint32_t capacity = 0;
      // The cast is unchecked. It holds because the writer asks for the sound receptor kind and
      // passes an ISoundReceptor; a test that sets probeReceptor depends on that.
      getBufferAnswers.push_back(static_cast<ISoundReceptor*>(receptor)->GetBuffer(16, &buffer, &capacity));
    }
    // This call's receptor is already in the list, so the first call takes index 0. With two
    // answers the third call takes min(3, 2) - 1 = 1, the last one again. readAnswers must hold at
    // least one status.
    const Status answer = readAnswers[std::min(receptors.size(), readAnswers.size()) - 1];
    return answer;
  }
  // From here on each operation refuses. The writer is expected to need no more of its source than
  // the two kind queries and ReadSound.
  Status WAVR_CALL SetSource(IComponent*) override { return kErrNotSupported; }
  Status WAVR_CALL SetAuxObject(IComponent*) override { return kErrNotSupported; }
  Status WAVR_CALL GetAuxObject(IComponent**) override { return kErrNotSupported; }
  Status WAVR_CALL GetDefaultAuxObject(IComponent**) override { return kErrNotSupported; }
  Status WAVR_CALL QueryValue(std::uint32_t, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL PutValue(std::uint32_t, std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL QueryState(std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL QueryText(std::uint32_t, char*, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL Perform(std::uint32_t) override { return kErrNotSupported; }
  Status WAVR_CALL ScanWaveChunks(IHostStream*, SoundDescription*) override { return kErrNotSupported; }
  Status WAVR_CALL CreateDataView(IComponent*, ISoundDataStream**, IHostStream**) override {
    return kErrNotSupported;
  }
  Status WAVR_CALL TransferPiece(ISoundDataStream*, ISoundReceptor*, std::uint32_t,
                                 std::uint32_t*) override {
    return kErrNotSupported;
  }

 private:
  // Held by reference, so the log has to outlive the source.
  CallLog& log_;
  std::vector<Guid> kinds_;
};

// A host stream that records every call, its release included.
class LoggingStream final : public HostObject<IHostStream> {
 public:
  LoggingStream(CallLog& log, Status openAnswer = kStatusOk) : log_(log), openAnswer_(openAnswer) {}

  // The entry is written before the base class counts down, because that call may destroy the
  // object and log_ with it. AddRef leaves no entry here; tests read addRefCalls() for that.
  std::uint32_t WAVR_CALL Release() override {
    log_.record("stream.Release");
    return HostObject::Release();
  }
  Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) override {
    // The arguments are part of the entry, so comparing logs checks them along with the order:
    // Open(2, 0) becomes "stream.Open(2,0)".
    log_.record("stream.Open(" + std::to_string(first) + "," + std::to_string(second) + ")");
    return openAnswer_;
  }
  Status WAVR_CALL Close() override { return note("stream.Close"); }
  Status WAVR_CALL Read(void*, std::uint32_t, std::uint32_t*) override { return note("stream.Read"); }
  Status WAVR_CALL StreamOp4(std::uint32_t, std::uint32_t, std::uint32_t) override { return note("stream.Op4"); }
  Status WAVR_CALL StreamOp5(std::uint32_t, std::uint32_t, std::uint32_t) override { return note("stream.Op5"); }
  Status WAVR_CALL GetPosition(std::uint32_t*) override { return note("stream.GetPosition"); }
  Status WAVR_CALL SetPosition(std::uint32_t) override { return note("stream.SetPosition"); }
  Status WAVR_CALL GetEnd(std::uint32_t*) override { return note("stream.GetEnd"); }
  Status WAVR_CALL Flush() override { return note("stream.Flush"); }
  Status WAVR_CALL StreamOp10(std::uint32_t, std::uint32_t) override { return note("stream.Op10"); }

 private:
  // Records the call and reports success without touching any out parameter.
  Status note(const char* call) {
    log_.record(call);
    return kStatusOk;
  }
  CallLog& log_;
  Status openAnswer_;
};

// Shared by reference between the fixture, its callback and the services the callback makes. A
// test changes it in place and the next call sees the change. Each status can stop WriteTarget one
// step later than the one before it.
struct ServiceScript {
  Status createStreamService = kStatusOk;
  Status openTargetStream = kStatusOk;
  Status streamOpen = kStatusOk;
  std::vector<std::uint32_t> targets;
  // Addresses kept for counting. The streams may be gone already, and a new one may reuse an old
  // address.
  std::vector<const void*> streamsMade;
};

// Hands out a new LoggingStream for each successful OpenTargetStream. Its own release is logged,
// so a test can see that the service goes after the stream it made.
class LoggingStreamService final : public HostObject<IHostStreamService> {
 public:
  LoggingStreamService(CallLog& log, ServiceScript& script) : log_(log), script_(script) {}

  std::uint32_t WAVR_CALL Release() override {
    log_.record("service.Release");
    return HostObject::Release();
  }
  Status WAVR_CALL ServiceOp1() override { return kErrNotSupported; }
  Status WAVR_CALL ServiceOp2() override { return kErrNotSupported; }
  Status WAVR_CALL ServiceOp3() override { return kErrNotSupported; }
  Status WAVR_CALL ServiceOp4() override { return kErrNotSupported; }
  Status WAVR_CALL ServiceOp5() override { return kErrNotSupported; }
  Status WAVR_CALL ServiceOp6() override { return kErrNotSupported; }
  Status WAVR_CALL OpenSourceStream(IComponent*, StreamFormatSpec*, IHostStream**) override {
    return kErrNotSupported;
  }
  Status WAVR_CALL OpenTargetStream(std::uint32_t target, IHostStream** stream) override {
    log_.record("service.OpenTargetStream");
    // The target is noted before the scripted failure is looked at, so refused requests are listed
    // too. On a failure *stream stays unwritten.
    script_.targets.push_back(target);
    if (script_.openTargetStream != kStatusOk) return script_.openTargetStream;
    *stream = new LoggingStream(log_, script_.streamOpen);
    // The reference the stream was created with now belongs to the caller, who has to release it;
    // this list adds none.
    script_.streamsMade.push_back(*stream);
    return kStatusOk;
  }

 private:
  CallLog& log_;
  ServiceScript& script_;
};

// The host's callback for the writer's instance: the stand-in host's auxiliary service,
// and the logging stream service.
class ScriptedCallback final : public HostObject<IHostCallback> {
 public:
  ScriptedCallback(standin::WatchedHost& host, ServiceScript& script) : host_(host), script_(script) {}

  // Answers for one class id and two interfaces. The object handed out carries its creation
  // reference, which passes to the caller.
  Status WAVR_CALL CreateInstance(const Guid* classId, const Guid* interfaceId, void** object) override {
    if (!sameGuid(*classId, kHostServicesClassId)) return kErrNoSuchClass;
    // This branch writes no entry of its own, so the expected call lists hold only the request for
    // the stream service.
    if (sameGuid(*interfaceId, kIHostAuxServiceId)) {
      *object = static_cast<IHostAuxService*>(new standin::AuxService(host_.watch(), host_.auxObject()));
      return kStatusOk;
    }
    if (!sameGuid(*interfaceId, kIHostStreamServiceId)) return kErrNoSuchInterface;
    // Logged ahead of the scripted failure, which is why the "no stream service" case still
    // expects this one entry.
    host_.log().record("callback.CreateInstance(stream service)");
    if (script_.createStreamService != kStatusOk) return script_.createStreamService;
    *object = static_cast<IHostStreamService*>(new LoggingStreamService(host_.log(), script_));
    return kStatusOk;
  }

 private:
  standin::WatchedHost& host_;
  ServiceScript& script_;
};

// A sound receptor of the host's that records its calls.
class LoggingReceptor final : public HostObject<ISoundReceptor> {
 public:
  explicit LoggingReceptor(CallLog& log) : log_(log) {}

  // The stream from the last AttachStream, without a reference of its own. A change in the
  // stream's count during WriteStream is therefore the writer's doing.
  IHostStream* attached = nullptr;

  std::uint32_t WAVR_CALL Release() override {
    log_.record("receptor.Release");
    return HostObject::Release();
  }
  Status WAVR_CALL AttachStream(IHostStream* stream) override {
    log_.record("receptor.AttachStream");
    attached = stream;
    return kStatusOk;
  }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t,
                                   std::uint32_t*, std::uint32_t, Guid*, std::uint32_t, Guid*) override {
    return kStatusOk;
  }
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kStatusOk; }
  Status WAVR_CALL GetBuffer(std::uint32_t, void**, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL CommitBuffer(std::uint32_t, std::uint32_t) override { return kStatusOk; }

 private:
  CallLog& log_;
};

// While it lives, the instance's QueryInterface for the receptor id is answered by the
// host with `receptor` (or with `answer` when that is a failure); every other request
// and the instance's counting go on as before.
class ReceptorInterception {
 public:
  // Puts kTable in place of the instance's base table for as long as the object lives. `receptor`
  // may be null only with a failing `answer`, because a successful query adds a reference to it.
  // The original table is read in the initializers, before the body replaces it.
  ReceptorInterception(standin::HostInstance& instance, CallLog& log, LoggingReceptor* receptor,
                       Status answer = kStatusOk)
      : instance_(instance), log_(log), receptor_(receptor), answer_(answer),
        original_(instance.header().baseTable) {
    // The table's functions are static and receive only the instance, so they find their
    // interception through this pointer. That allows one interception at a time. It is set before
    // the table is swapped so that no call can find it null.
    active_ = this;
    instance_.header().baseTable = &kTable;
  }
  ~ReceptorInterception() {
    // The reverse order of the constructor: the table goes back first, and only then is the
    // pointer cleared.
    instance_.header().baseTable = original_;
    active_ = nullptr;
  }

 private:
  static std::uint32_t WAVR_CALL queryInterface(void* self, const Guid* interfaceId, void** object) {
    if (!sameGuid(*interfaceId, kISoundReceptorId))
      return active_->original_->QueryInterface(self, interfaceId, object);
    active_->log_.record("instance.QueryInterface");
    // The query is logged but *object is not written when the scripted answer is a failure.
    if (active_->answer_ != kStatusOk) return active_->answer_;
    // The reference is for the caller. A receptor that is back at one reference after WriteStream
    // shows that the writer released it exactly once.
    active_->receptor_->AddRef();
    *object = static_cast<ISoundReceptor*>(active_->receptor_);
    return kStatusOk;
  }
  // Counting goes to the original table with the same instance, so references taken during the
  // interception and given back after it still balance.
  static std::uint32_t WAVR_CALL addRef(void* self) { return active_->original_->AddRef(self); }
  static std::uint32_t WAVR_CALL release(void* self) { return active_->original_->Release(self); }

  static inline ReceptorInterception* active_ = nullptr;
  static constexpr InstanceBaseTable kTable = {queryInterface, addRef, release};

  standin::HostInstance& instance_;
  CallLog& log_;
  LoggingReceptor* receptor_;
  Status answer_;
  const InstanceBaseTable* original_;
};

// Builds an instance on the scripted callback with one new writer, and checks at the end that host
// objects, allocator blocks and the module's own count are back to where they should be.
class WriterTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Taken before the callback is created, so the callback counts among the objects that must be
    // gone in TearDown.
    hostObjects = standin::liveHostObjects();
    callback = Ref<ScriptedCallback>::adopt(new ScriptedCallback(host, script));
    instance = standin::HostInstance::create(host.module(), host.classForm(), callback.get(),
                                             &host.allocator(), host.watch());
    writer = makeInterface<IWavWriter>(kIWavWriterId);
    ASSERT_TRUE(writer);
  }
  void TearDown() override {
    // The test body has returned, so its local references are gone; these three are what the
    // fixture still holds. They must be dropped before the counts are read, or the fixture's own
    // objects would show up as leaks.
    writer.reset();
    instance.reset();
    callback.reset();
    EXPECT_EQ(standin::liveHostObjects(), hostObjects) << "a host object was not given back";
    EXPECT_EQ(host.allocator().liveBlocks(), 0u);
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);
  }

  // By default the sound kind comes first, so SetSource accepts the source after asking for index
  // 0.
  Ref<ScriptedSource> makeSource(std::vector<Guid> kinds = {kSoundReceptorKind, kStreamReceptorKind}) {
    return Ref<ScriptedSource>::adopt(new ScriptedSource(host.log(), std::move(kinds)));
  }

  // The writer's calls on the host as logged, without the instance's and the
  // allocator's counting.
  Log hostCalls() {
    Log calls;
    for (const std::string& entry : host.log().entries())
      if (entry.rfind("instance.AddRef", 0) != 0 && entry.rfind("instance.Release", 0) != 0 &&
          entry.rfind("allocator.", 0) != 0)
        calls.push_back(entry);
    return calls;
  }
  // Clears as well as enables, so each call begins a new list and entries from preparing the test
  // do not count.
  void startLog() {
    host.log().clear();
    host.log().enable();
  }

  std::uint32_t hostObjects = 0;
  ServiceScript script;
  Ref<ScriptedCallback> callback;
  Ref<IWavWriter> writer;
};

TEST_F(WriterTest, ListsTheSoundReceptorKindOnly) {
  std::int32_t count = -5;
  EXPECT_EQ(writer->GetReceptorKindCount(&count), kStatusOk);
  EXPECT_EQ(count, 1);

  Guid kind = kForeignKind;
  EXPECT_EQ(writer->GetReceptorKind(0, &kind), kStatusOk);
  EXPECT_TRUE(sameGuid(kind, kSoundReceptorKind));
  // Index 1 is the first past the end. 0xFFFFFFFF would be -1 as a signed number and so less than
  // the count of 1, which catches a signed comparison.
  for (const std::uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
    Guid untouched = kForeignKind;
    EXPECT_EQ(writer->GetReceptorKind(index, &untouched), kErrNotSupported) << index;
    EXPECT_TRUE(sameGuid(untouched, kForeignKind)) << index;
  }
}

TEST_F(WriterTest, SetSourceSearchesTheSourcesKindsForTheSoundReceptorKind) {
  // `kinds` is what the source can answer and `count` what it claims, and the two may disagree.
  // `asked` lists the exact indexes the writer should request, in order.
  struct Case {
    const char* what;
    std::vector<Guid> kinds;
    std::int32_t count;  // as the source reports it
    Status countStatus;
    std::int64_t failingIndex;
    Status expected;
    std::vector<std::uint32_t> asked;
  };
  // The search stops at the first match, at the reported count or at the first failure. With the
  // sound kind second it asks 0 and 1; with index 0 failing it does not go on to 1, though the
  // kind is there. A count of -1 means no kinds: read as unsigned it would be 4294967295, and
  // index 0 would be asked and accepted.
  const Case cases[] = {
      {"a reader's two kinds", {kSoundReceptorKind, kStreamReceptorKind}, 2, kStatusOk, -1, kStatusOk, {0}},
      {"the sound kind second", {kStreamReceptorKind, kSoundReceptorKind}, 2, kStatusOk, -1, kStatusOk, {0, 1}},
      {"only the stream kind", {kStreamReceptorKind}, 1, kStatusOk, -1, kErrNoSoundReceptor, {0}},
      {"three other kinds", {kStreamReceptorKind, kForeignKind, kForeignKind}, 3, kStatusOk, -1,
       kErrNoSoundReceptor, {0, 1, 2}},
      {"the sound kind past the count", {kStreamReceptorKind, kSoundReceptorKind}, 1, kStatusOk, -1,
       kErrNoSoundReceptor, {0}},
      {"a count of 0", {kSoundReceptorKind}, 0, kStatusOk, -1, kErrNoSoundReceptor, {}},
      {"a count of -1", {kSoundReceptorKind}, -1, kStatusOk, -1, kErrNoSoundReceptor, {}},
      {"the lowest count", {kSoundReceptorKind}, INT32_MIN, kStatusOk, -1, kErrNoSoundReceptor, {}},
      {"a failing count", {kSoundReceptorKind}, 1, kFailure, -1, kErrNoSoundReceptor, {}},
      {"index 0 fails, the kind at 1", {kStreamReceptorKind, kSoundReceptorKind}, 2, kStatusOk, 0,
       kErrNoSoundReceptor, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new writer for each case, because a source accepted earlier would stay in place and make
    // QueryExtent succeed after a refusal.
    Ref<IWavWriter> fresh = makeInterface<IWavWriter>(kIWavWriterId);
    Ref<ScriptedSource> source = makeSource(c.kinds);
    source->count = c.count;
    source->countStatus = c.countStatus;
    source->failingIndex = c.failingIndex;

    EXPECT_EQ(fresh->SetSource(source.get()), c.expected);
    EXPECT_EQ(source->askedIndexes, c.asked);
    const bool kept = c.expected == kStatusOk;
    // Two references are the test's and the writer's. A refused source must be left with the
    // test's alone.
    EXPECT_EQ(source->refs(), kept ? 2u : 1u);
    std::uint32_t extent = 0x11111111;
    // QueryExtent succeeds only while a source is kept, so it shows from outside whether SetSource
    // stored one. On refusal the filling 0x11111111 must survive.
    EXPECT_EQ(fresh->QueryExtent(&extent), kept ? kStatusOk : kErrNotSupported);
    EXPECT_EQ(extent, kept ? 0xFFFFFFFFu : 0x11111111u);
  }
  EXPECT_EQ(writer->SetSource(nullptr), kErrNotSupported);
}

TEST_F(WriterTest, ARefusedSourceLeavesTheEarlierOneInPlace) {
  Ref<ScriptedSource> kept = makeSource();
  ASSERT_EQ(writer->SetSource(kept.get()), kStatusOk);

  Ref<ScriptedSource> streamOnly = makeSource({kStreamReceptorKind});
  Ref<ScriptedSource> failing = makeSource();
  failing->countStatus = kFailure;
  // Three ways to be refused: no sound kind in the list, a count that fails and no object at all.
  // Null has its own code, kErrNotSupported instead of kErrNoSoundReceptor.
  EXPECT_EQ(writer->SetSource(streamOnly.get()), kErrNoSoundReceptor);
  EXPECT_EQ(writer->SetSource(failing.get()), kErrNoSoundReceptor);
  EXPECT_EQ(writer->SetSource(nullptr), kErrNotSupported);

  std::uint32_t extent = 0;
  EXPECT_EQ(writer->QueryExtent(&extent), kStatusOk);
  EXPECT_EQ(extent, 0xFFFFFFFFu);
  EXPECT_EQ(kept->refs(), 2u);
  EXPECT_EQ(streamOnly->refs(), 1u);
  EXPECT_EQ(failing->refs(), 1u);
  // The delivery still goes to the kept source.
  auto stream = Ref<LoggingStream>::adopt(new LoggingStream(host.log()));
  EXPECT_EQ(writer->WriteStream(stream.get()), kStatusOk);
  EXPECT_EQ(kept->receptors.size(), 1u);
  EXPECT_TRUE(streamOnly->receptors.empty());
}

TEST_F(WriterTest, SetSourceReplacesAndReleasesTheKeptSource) {
  Ref<ScriptedSource> first = makeSource();
  Ref<ScriptedSource> second = makeSource();
  ASSERT_EQ(writer->SetSource(first.get()), kStatusOk);
  ASSERT_EQ(writer->SetSource(second.get()), kStatusOk);
  // Back to the test's own reference, through one release by the writer.
  EXPECT_EQ(first->refs(), 1u);
  EXPECT_EQ(first->releaseCalls(), 1u);
  EXPECT_EQ(second->refs(), 2u);

  // The same source again, while the writer holds its only reference: it must survive.
  ScriptedSource* raw = second.detach();
  // Gives up the test's reference, so from here `raw` is valid only as long as the writer keeps
  // it.
  raw->Release();
  ASSERT_EQ(raw->refs(), 1u);
  const std::uint32_t alive = standin::liveHostObjects();
  // Releasing the kept source before taking the new reference would destroy the object here, as
  // both are the same. Afterwards the count must still be 1, neither 0 nor 2.
  EXPECT_EQ(writer->SetSource(raw), kStatusOk);
  EXPECT_EQ(standin::liveHostObjects(), alive);
  EXPECT_EQ(raw->refs(), 1u);
  // The writer's end gives its reference back (TearDown checks that it did).
  writer.reset();
  EXPECT_EQ(standin::liveHostObjects(), alive - 1);
}

// The two queries refuse differently: QueryExtent leaves the out value alone, while QueryValue
// sets it to 0 and still returns kErrNotSupported.
TEST_F(WriterTest, QueriesOnANewWriter) {
  std::uint32_t extent = 0x22222222;
  EXPECT_EQ(writer->QueryExtent(&extent), kErrNotSupported);
  EXPECT_EQ(extent, 0x22222222u);
  for (const std::uint32_t key : {0u, 1u, 0xFFFFFFFFu}) {
    std::uint32_t value = 0x33333333;
    EXPECT_EQ(writer->QueryValue(key, &value), kErrNotSupported);
    EXPECT_EQ(value, 0u);
  }
}

TEST_F(WriterTest, AuxiliaryObjectReferences) {
  standin::AuxObject& hostAux = host.auxObject();
  // The host's own reference and the writer's.
  ASSERT_EQ(hostAux.refs(), 2u);
  IComponent* got = nullptr;
  // The object handed out carries a reference for the caller, 2 becoming 3, so each successful get
  // in this test is paired with a Release.
  ASSERT_EQ(writer->GetAuxObject(&got), kStatusOk);
  EXPECT_EQ(got, &hostAux);
  EXPECT_EQ(hostAux.refs(), 3u);
  got->Release();

  auto replacement = Ref<standin::AuxObject>::adopt(new standin::AuxObject());
  ASSERT_EQ(writer->SetAuxObject(replacement.get()), kStatusOk);
  EXPECT_EQ(hostAux.refs(), 1u);
  EXPECT_EQ(hostAux.releaseCalls(), 2u);  // ours above, and the writer's once
  EXPECT_EQ(replacement->refs(), 2u);
  ASSERT_EQ(writer->GetAuxObject(&got), kStatusOk);
  EXPECT_EQ(got, replacement.get());
  got->Release();

  // A null object is refused and the kept one stays.
  EXPECT_EQ(writer->SetAuxObject(nullptr), kErrNotSupported);
  ASSERT_EQ(writer->GetAuxObject(&got), kStatusOk);
  EXPECT_EQ(got, replacement.get());
  got->Release();
  EXPECT_EQ(replacement->refs(), 2u);

  // GetDefaultAuxObject hands out a fresh object without touching the kept one.
  ASSERT_EQ(writer->GetDefaultAuxObject(&got), kStatusOk);
  EXPECT_EQ(got, &hostAux);
  // The host's own reference and the one just handed out. The writer's went when the replacement
  // was set and must not come back.
  EXPECT_EQ(hostAux.refs(), 2u);
  got->Release();
  ASSERT_EQ(writer->GetAuxObject(&got), kStatusOk);
  EXPECT_EQ(got, replacement.get());
  got->Release();

  // The same object again while the writer holds its last reference: it must survive.
  standin::AuxObject* raw = replacement.detach();
  raw->Release();
  ASSERT_EQ(raw->refs(), 1u);
  const std::uint32_t alive = standin::liveHostObjects();
  // The same hazard as with SetSource: the kept object has one reference left, so the new
  // reference must be in place before the old one goes.
  EXPECT_EQ(writer->SetAuxObject(raw), kStatusOk);
  EXPECT_EQ(standin::liveHostObjects(), alive);
  EXPECT_EQ(raw->refs(), 1u);
  writer.reset();
  EXPECT_EQ(standin::liveHostObjects(), alive - 1);
}

// One writer takes two steps. kStatusContinue from the source means more is to come, so the stream
// is closed without a flush; kStatusOk ends the delivery and brings a flush before the close.
TEST_F(WriterTest, WriteTargetFlushesOnlyTheStepThatFinishes) {
  Ref<ScriptedSource> source = makeSource();
  source->readAnswers = {kStatusContinue, kStatusOk};
  source->probeReceptor = true;
  ASSERT_EQ(writer->SetSource(source.get()), kStatusOk);
  // Read after SetSource, so that only blocks left behind by the two steps could make a
  // difference.
  const std::size_t blocks = host.allocator().liveBlocks();

  // The stream is open before the receptor is requested, and it is closed before its release. The
  // service is released last. The receptor's own calls are missing because it is the class's
  // object, which does not write to this log.
  const Log continuing = {"callback.CreateInstance(stream service)", "service.OpenTargetStream",
                          "stream.Open(2,0)", "instance.QueryInterface", "source.ReadSound",
                          "stream.Close", "stream.Release", "service.Release"};
  Log finishing = continuing;
  // Index 5 is where "stream.Close" stands, after the five entries up to "source.ReadSound", so
  // the flush lands between the two.
  finishing.insert(finishing.begin() + 5, "stream.Flush");

  startLog();
  EXPECT_EQ(writer->WriteTarget(0xCAFE0001), kStatusContinue);
  EXPECT_EQ(hostCalls(), continuing);
  startLog();
  EXPECT_EQ(writer->WriteTarget(0xCAFE0001), kStatusOk);
  EXPECT_EQ(hostCalls(), finishing);

  // Each step had a fresh stream for the target value passed on unchanged, the sound
  // receptor kind, and a receptor of the class that was given back afterwards.
  EXPECT_EQ(script.targets, (std::vector<std::uint32_t>{0xCAFE0001, 0xCAFE0001}));
  ASSERT_EQ(script.streamsMade.size(), 2u);
  ASSERT_EQ(source->kindsPassed.size(), 2u);
  for (const Guid& kind : source->kindsPassed) EXPECT_TRUE(sameGuid(kind, kSoundReceptorKind));
  // The refusal comes from the class's own receptor, whose GetBuffer lends nothing. It also shows
  // that the pointer the source received was a live receptor.
  EXPECT_EQ(source->getBufferAnswers, (std::vector<Status>{kErrNotSupported, kErrNotSupported}));
  // The receptor made for each step took its memory from this allocator, so an unchanged count
  // means both were given back.
  EXPECT_EQ(host.allocator().liveBlocks(), blocks);
}

TEST_F(WriterTest, WriteTargetFailuresReleaseWhatWasMade) {
  struct Case {
    const char* what;
    // A pointer to one of the script's status members, so that a case can name the step that
    // fails.
    Status ServiceScript::*failing;  // null: the source answers the failure
    bool withSource;
    Status expected;
    Log calls;
  };
  // Each failing step adds entries to the one before it and undoes only what had been made. A
  // stream that did not open is released but not closed. Without a source the stream is still
  // opened and closed, because the missing source is noticed only after that, and no receptor is
  // requested.
  const Case cases[] = {
      {"no stream service", &ServiceScript::createStreamService, true, kFailure,
       {"callback.CreateInstance(stream service)"}},
      {"no target stream", &ServiceScript::openTargetStream, true, kFailure,
       {"callback.CreateInstance(stream service)", "service.OpenTargetStream", "service.Release"}},
      {"the stream does not open", &ServiceScript::streamOpen, true, kFailure,
       {"callback.CreateInstance(stream service)", "service.OpenTargetStream", "stream.Open(2,0)",
        "stream.Release", "service.Release"}},
      {"the source fails", nullptr, true, kFailure,
       {"callback.CreateInstance(stream service)", "service.OpenTargetStream", "stream.Open(2,0)",
        "instance.QueryInterface", "source.ReadSound", "stream.Close", "stream.Release",
        "service.Release"}},
      {"no source kept", nullptr, false, kErrNotSupported,
       {"callback.CreateInstance(stream service)", "service.OpenTargetStream", "stream.Open(2,0)",
        "stream.Close", "stream.Release", "service.Release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place, since the callback holds a reference to this very object. It also empties
    // the lists of the previous case.
    script = ServiceScript{};
    // Member access binds tighter than .*, so this reads as script.*(c.failing).
    if (c.failing != nullptr) script.*c.failing = kFailure;
    Ref<IWavWriter> fresh = makeInterface<IWavWriter>(kIWavWriterId);
    Ref<ScriptedSource> source = makeSource();
    // Set in every case, but reached only where the calls get as far as ReadSound.
    source->readAnswers = {kFailure};
    if (c.withSource) {
      ASSERT_EQ(fresh->SetSource(source.get()), kStatusOk);
    }
    const std::uint32_t alive = standin::liveHostObjects();
    const std::size_t blocks = host.allocator().liveBlocks();

    startLog();
    EXPECT_EQ(fresh->WriteTarget(7), c.expected);
    EXPECT_EQ(hostCalls(), c.calls);
    EXPECT_EQ(standin::liveHostObjects(), alive);
    EXPECT_EQ(host.allocator().liveBlocks(), blocks);
  }
}

TEST_F(WriterTest, WriteStreamAttachesBeforeTheSourceDeliversAndGivesTheReceptorBack) {
  Ref<ScriptedSource> source = makeSource();
  ASSERT_EQ(writer->SetSource(source.get()), kStatusOk);
  auto stream = Ref<LoggingStream>::adopt(new LoggingStream(host.log()));
  auto receptor = Ref<LoggingReceptor>::adopt(new LoggingReceptor(host.log()));
  // Declared after the receptor and so destroyed before it: the instance has its own table back by
  // the time the receptor's last reference goes.
  ReceptorInterception interception(*instance, host.log(), receptor.get());

  // Success, continuation and failures alike must come back from WriteStream unchanged, with the
  // receptor released in every case.
  for (const Status answer : {kStatusOk, kStatusContinue, kFailure, kErrEndOfStream}) {
    SCOPED_TRACE(answer);
    source->readAnswers = {answer};
    receptor->attached = nullptr;
    startLog();
    EXPECT_EQ(writer->WriteStream(stream.get()), answer);
    EXPECT_EQ(hostCalls(), (Log{"instance.QueryInterface", "receptor.AttachStream", "source.ReadSound",
                                "receptor.Release"}));
    EXPECT_EQ(receptor->attached, stream.get());
    // Compared as IReceptor, the type ReadSound receives.
    EXPECT_EQ(source->receptors.back(), static_cast<IReceptor*>(receptor.get()));
    EXPECT_TRUE(sameGuid(source->kindsPassed.back(), kSoundReceptorKind));
    EXPECT_EQ(receptor->refs(), 1u);
    // The writer leaves the stream to the receptor: nothing called, nothing kept.
    EXPECT_EQ(stream->refs(), 1u);
    EXPECT_EQ(stream->addRefCalls(), 0u);
  }
}

TEST_F(WriterTest, WriteStreamWithoutAReceptorDoesNotCallTheSource) {
  Ref<ScriptedSource> source = makeSource();
  ASSERT_EQ(writer->SetSource(source.get()), kStatusOk);
  auto stream = Ref<LoggingStream>::adopt(new LoggingStream(host.log()));
  // A null receptor is allowed here because the failing answer returns before the receptor is
  // used.
  ReceptorInterception interception(*instance, host.log(), nullptr, kFailure);
  startLog();
  EXPECT_EQ(writer->WriteStream(stream.get()), kFailure);
  // The failed query is the last call: nothing is attached, read or released, as there is no
  // receptor to give back.
  EXPECT_EQ(hostCalls(), Log{"instance.QueryInterface"});
  EXPECT_TRUE(source->receptors.empty());
}

TEST_F(WriterTest, WriteStreamWithoutASourceMakesNothing) {
  auto stream = Ref<LoggingStream>::adopt(new LoggingStream(host.log()));
  // An unchanged number of allocations shows that the source is checked before a receptor is made,
  // which the empty call log alone would not prove, as it leaves out the allocator.
  const std::uint64_t allocs = host.allocator().allocCalls();
  startLog();
  EXPECT_EQ(writer->WriteStream(stream.get()), kErrNotSupported);
  EXPECT_EQ(hostCalls(), Log{});
  EXPECT_EQ(host.allocator().allocCalls(), allocs);
}

TEST_F(WriterTest, WriteTargetGoesThroughTheTableToWriteStream) {
  // Both operations at the places where the host calls them.
  Ref<ScriptedSource> source = makeSource();
  ASSERT_EQ(writer->SetSource(source.get()), kStatusOk);
  using WriteTargetFn = Status(WAVR_CALL*)(void*, std::uint32_t);
  using WriteStreamFn = Status(WAVR_CALL*)(void*, IHostStream*);
  using SetSourceFn = Status(WAVR_CALL*)(void*, IWavReader*);
  // The first three slots belong to the base interface, so operation n, counted from 0, sits at 3
  // + n. SetSource is operation 2, WriteTarget 8 and WriteStream 9, which gives slots 5, 11 and
  // 12.
  EXPECT_EQ(tableEntry<SetSourceFn>(writer.get(), 3 + 2)(writer.get(), nullptr), kErrNotSupported);
  EXPECT_EQ(tableEntry<WriteTargetFn>(writer.get(), 3 + 8)(writer.get(), 1), kStatusOk);
  auto stream = Ref<LoggingStream>::adopt(new LoggingStream(host.log()));
  EXPECT_EQ(tableEntry<WriteStreamFn>(writer.get(), 3 + 9)(writer.get(), stream.get()), kStatusOk);
  // One delivery from each of the two calls, as WriteTarget ends in a WriteStream of its own.
  EXPECT_EQ(source->receptors.size(), 2u);
}

// WriteTarget reaches WriteStream through the writer's own table, as a host would: with
// the table swapped for a copy whose WriteStream slot counts and passes the call on, a
// step of WriteTarget is seen there once. A call the compiler bound directly is not.
using WriteStreamFn = Status(WAVR_CALL*)(void*, IHostStream*);
// The hook is a plain function placed in a table and has no object to keep state in, so the real
// entry and the counter live here. The test must set both before it swaps the table.
WriteStreamFn originalWriteStream = nullptr;
int countedWriteStreams = 0;
Status WAVR_CALL countingWriteStream(void* self, IHostStream* stream) {
  ++countedWriteStreams;
  return originalWriteStream(self, stream);
}

TEST_F(WriterTest, WriteTargetCallsWriteStreamThroughTheTable) {
  // Three base slots and ten operations make 13, so WriteStream, the last, has index 12. The whole
  // table is copied because every call through the object uses the copy while it is in place.
  constexpr std::size_t kSlots = 13, kWriteStreamSlot = 12;
  Ref<ScriptedSource> source = makeSource();
  ASSERT_EQ(writer->SetSource(source.get()), kStatusOk);
  // The object's first pointer is its table. Changing it affects this writer alone and leaves the
  // shared table as it is.
  void** const object = reinterpret_cast<void**>(writer.get());
  void* const realTable = object[0];
  void* copy[kSlots];
  std::memcpy(copy, realTable, sizeof copy);
  originalWriteStream = reinterpret_cast<WriteStreamFn>(copy[kWriteStreamSlot]);
  copy[kWriteStreamSlot] = reinterpret_cast<void*>(&countingWriteStream);
  countedWriteStreams = 0;
  // The copy lives on this function's stack, so the real table must be back before the test
  // returns. No check stands between the swap and its undoing, since a failed ASSERT would leave
  // early.
  object[0] = copy;
  const Status status = writer->WriteTarget(0xCAFE0001);
  object[0] = realTable;
  EXPECT_EQ(status, kStatusOk);
  EXPECT_EQ(countedWriteStreams, 1);
  EXPECT_EQ(source->receptors.size(), 1u);
}

// The writer with the class's own reader as its source, on the stand-in host's real
// services: a memory source, a target file, the reader's road.
class OwnReaderTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    writer = makeInterface<IWavWriter>(kIWavWriterId);
    source = memorySource(canonicalWav(pcm(2, 44100, 16), pattern(4000)));
    // The reader needs a source of its own before the writer can draw sound from it.
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
  }

  Ref<IWavWriter> writer;
  Ref<standin::MemorySource> source;
};

TEST_F(OwnReaderTest, TheClassReaderIsAcceptedAsASource) {
  EXPECT_EQ(writer->SetSource(reader.get()), kStatusOk);
  std::uint32_t extent = 0;
  EXPECT_EQ(writer->QueryExtent(&extent), kStatusOk);
  EXPECT_EQ(extent, 0xFFFFFFFFu);
  // So is a reader of another instance.
  Ref<standin::HostInstance> other = host.createInstance();
  Ref<IWavReader> foreignReader;
  ASSERT_EQ(other->get(kIWavReaderId, foreignReader), kStatusOk);
  EXPECT_EQ(writer->SetSource(foreignReader.get()), kStatusOk);
  writer.reset();
  foreignReader.reset();
  source.reset();
  expectEverythingGivenBack();
}

// The reader is real and so is the receptor, which refuses to lend a buffer. That refusal travels
// back through ReadSound and WriteStream and becomes WriteTarget's answer, so the file is created
// but stays empty.
TEST_F(OwnReaderTest, DeliveryIntoTheClassReceptorEndsAtItsFirstBuffer) {
  ASSERT_EQ(writer->SetSource(reader.get()), kStatusOk);
  const std::string path = ::testing::TempDir() + "wavread_writer_target.wav";
  {
    // Gives the file some content, so that a size of 0 at the end proves it was truncated. The
    // inner block closes the file before the target stream opens it.
    std::ofstream earlier(path, std::ios::binary);
    earlier << "bytes of an earlier file";
  }
  const std::uint32_t target = host.addTarget(path);

  // The second round shows that a failed delivery leaves the writer, the reader and the target
  // usable, with the same result.
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    const Log calls = logOf([&] { EXPECT_EQ(writer->WriteTarget(target), kErrNotSupported); });
    // The target stream was opened for writing, never flushed, and closed last.
    Log streamCalls;
    for (const std::string& entry : calls)
      if (entry.rfind("stream.", 0) == 0) streamCalls.push_back(entry);
    EXPECT_EQ(std::count(streamCalls.begin(), streamCalls.end(), "stream.Open(2,0)"), 1);
    EXPECT_EQ(std::count(streamCalls.begin(), streamCalls.end(), "stream.Flush"), 0);
    // An assertion that ends the test, because back() on an empty list is undefined.
    ASSERT_FALSE(streamCalls.empty());
    EXPECT_EQ(streamCalls.back(), "stream.Close");
  }
  // The target was made afresh and nothing reached it.
  std::error_code error;
  // On an error file_size returns the largest value rather than 0, so a missing file would fail
  // here too; the next check then gives the reason.
  EXPECT_EQ(std::filesystem::file_size(path, error), 0u);
  EXPECT_FALSE(error) << error.message();

  writer.reset();
  source.reset();
  expectEverythingGivenBack();
  std::filesystem::remove(path, error);
}

// The class's own receptor, reached as the host reaches it.
class ReceptorTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    createInstance();
    receptor = makeInterface<ISoundReceptor>(kISoundReceptorId);
    ASSERT_TRUE(receptor);
  }
  Ref<ISoundReceptor> receptor;
};

TEST_F(ReceptorTest, NegotiateFormatWritesNothingBack) {
  std::uint32_t sampleRate = 0xA1A2A3A4;
  std::uint32_t bitsPerSample = 0xB1B2B3B4;
  // Filled with byte patterns so that any write shows, be it a single byte or a zero. The copy
  // taken below holds both ids first and the encoding after them.
  Guid transferIds[2];
  std::memset(transferIds, 0xC5, sizeof(transferIds));
  Guid encoding;
  std::memset(&encoding, 0xD6, sizeof(encoding));
  std::uint8_t before[sizeof(transferIds) + sizeof(encoding)];
  std::memcpy(before, transferIds, sizeof(transferIds));
  std::memcpy(before + sizeof(transferIds), &encoding, sizeof(encoding));

  EXPECT_EQ(receptor->NegotiateFormat(1, &sampleRate, 0, 1, &bitsPerSample, 2, transferIds, 1, &encoding),
            kStatusOk);
  EXPECT_EQ(sampleRate, 0xA1A2A3A4u);
  EXPECT_EQ(bitsPerSample, 0xB1B2B3B4u);
  EXPECT_EQ(std::memcmp(before, transferIds, sizeof(transferIds)), 0);
  EXPECT_EQ(std::memcmp(before + sizeof(transferIds), &encoding, sizeof(encoding)), 0);
  // With nothing offered the pointers may be null and the answer is still success.
  EXPECT_EQ(receptor->NegotiateFormat(0, nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr), kStatusOk);
}

TEST_F(ReceptorTest, AttachStreamNeitherKeepsNorCallsTheStream) {
  auto stream = Ref<LoggingStream>::adopt(new LoggingStream(host.log()));
  host.log().enable();
  EXPECT_EQ(receptor->AttachStream(stream.get()), kStatusOk);
  EXPECT_EQ(receptor->AttachStream(nullptr), kStatusOk);
  // Dropped while the log is still recording, so a stream released at the receptor's end would be
  // seen as well. As no reference is taken, keeping the stream alive is up to the caller.
  receptor.reset();
  host.log().enable(false);
  for (const std::string& entry : host.log().entries()) EXPECT_EQ(entry.rfind("stream.", 0), std::string::npos) << entry;
  EXPECT_EQ(stream->refs(), 1u);
  EXPECT_EQ(stream->addRefCalls(), 0u);
  EXPECT_EQ(stream->releaseCalls(), 0u);
}

TEST_F(ReceptorTest, TheOtherOperationsAcceptAnything) {
  SoundDescription description;
  std::memset(&description, 0x5A, sizeof(description));
  EXPECT_EQ(receptor->SetDescription(&description), kStatusOk);
  EXPECT_EQ(receptor->SetDescription(nullptr), kStatusOk);
  // Checks that the description was not altered either, byte by byte so that padding is covered;
  // it stops at the first difference.
  for (std::size_t i = 0; i < sizeof(description); ++i)
    ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(&description)[i], 0x5A) << i;
  for (const std::uint32_t value : {0u, 1u, 0xFFFFFFFFu}) {
    EXPECT_EQ(receptor->AcceptValue(value), kStatusOk);
    EXPECT_EQ(receptor->CommitBuffer(value, 0), kStatusOk);
    EXPECT_EQ(receptor->CommitBuffer(0, value), kStatusOk);
  }
}

// The size makes no difference, not even 0. The refusal also clears both out values, so a caller
// that overlooked the status would hold a null buffer of capacity 0 and not its old values.
TEST_F(ReceptorTest, GetBufferLendsNothingAndSaysSo) {
  for (const std::uint32_t size : {0u, 4096u, 100000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    std::uint32_t somewhere = 0;
    void* buffer = &somewhere;
    std::uint32_t capacity = 0x12345678;
    EXPECT_EQ(receptor->GetBuffer(size, &buffer, &capacity), kErrNotSupported);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(capacity, 0u);
  }
}

TEST_F(ReceptorTest, OperationsAtTheirTablePlaces) {
  using GetBufferFn = Status(WAVR_CALL*)(void*, std::uint32_t, void**, std::uint32_t*);
  using CommitBufferFn = Status(WAVR_CALL*)(void*, std::uint32_t, std::uint32_t);
  using AcceptValueFn = Status(WAVR_CALL*)(void*, std::uint32_t);
  // Its own address is a handy non-null value, so the null written by the call can be told from
  // the start.
  void* buffer = &buffer;
  std::uint32_t capacity = 9;
  // The same rule as for the writer's table: three base slots, then the operation's number, here 4
  // for GetBuffer, 5 for CommitBuffer and 1 for AcceptValue.
  EXPECT_EQ(tableEntry<GetBufferFn>(receptor.get(), 3 + 4)(receptor.get(), 64, &buffer, &capacity),
            kErrNotSupported);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(capacity, 0u);
  EXPECT_EQ(tableEntry<CommitBufferFn>(receptor.get(), 3 + 5)(receptor.get(), 0, 64), kStatusOk);
  EXPECT_EQ(tableEntry<AcceptValueFn>(receptor.get(), 3 + 1)(receptor.get(), 5), kStatusOk);
}

// Whichever interface object is asked for the receptor id, the receptor it leads to behaves like
// the one requested from the instance directly. The list includes the receptor's own id.
TEST_F(ReceptorTest, EveryInterfaceReachesAReceptorThatAnswersTheSame) {
  const Guid* const interfaces[] = {&kIRegistrarId, &kIFormatDescriptorId, &kIWavReaderId,
                                    &kISoundDataStreamId, &kIWavWriterId, &kISoundReceptorId};
  for (const Guid* id : interfaces) {
    Ref<IComponent> object;
    ASSERT_EQ(instance->get(*id, object), kStatusOk);
    Ref<ISoundReceptor> reached;
    ASSERT_EQ(object->QueryInterface(&kISoundReceptorId, reached.putVoid()), kStatusOk);
    ASSERT_TRUE(reached);
    // The fixture's receptor is still alive, so a different address means a separate object and
    // not reused memory.
    EXPECT_NE(reached.get(), receptor.get());
    void* buffer = &buffer;
    std::uint32_t capacity = 9;
    EXPECT_EQ(reached->GetBuffer(1, &buffer, &capacity), kErrNotSupported);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(capacity, 0u);
    EXPECT_EQ(reached->AcceptValue(1), kStatusOk);
    EXPECT_EQ(reached->CommitBuffer(0, 1), kStatusOk);
  }
}

}  // namespace
}  // namespace wavread_test
