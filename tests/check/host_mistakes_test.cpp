// A table of host mistakes, one small host variant each: every one runs through the
// checking layer without a crash or a hang, and the report names its rule; and the
// corner cases of correct hosts, which the layer leaves unreported. Each case runs in
// a process of its own (one ctest entry per case), since the layer reports each breach
// once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "check/rule_list.h"
#include "check_log.h"
#include "host/host_services.h"
#include "host/sound_description.h"
#include "standin/host_object.h"
#include "standin/receptors.h"
#include "standin/sources.h"
#include "standin/standin_host.h"
#include "tests/support/leaks_on_purpose.h"
#include "tests/support/wav_fixture.h"

namespace wavread_test {
namespace {

using namespace wavread;
using standin::HostObject;
using standin::Ref;

// A canonical PCM file: 16-bit mono at 8000 Hz, `dataBytes` bytes of data counting
// up, and an extra chunk before the format chunk when `junk` is set.
std::vector<std::uint8_t> waveFile(std::uint32_t dataBytes, bool junk = false) {
  // The count wraps at a byte: sample byte 255 is followed by 0. The usual 1000 bytes make 500
  // frames of two bytes each.
  Bytes samples(dataBytes);
  for (std::uint32_t i = 0; i < dataBytes; ++i) samples[i] = static_cast<std::uint8_t>(i);
  WavBuilder file;
  file.riff();
  if (junk) file.chunk("junk", Bytes(6, 0xEE));
  return file.fmt(pcm(1, 8000, 16)).data(samples).bytes();
}

// A host stream over bytes in memory that can break its contract in one way.
class FaultyStream final : public HostObject<IHostStream> {
 public:
  // QuietEnd is no fault: at its end the stream answers 0 with the bytes that were left.
  enum class Fault { None, DeliversMore, IgnoresSetPosition, ShortBeforeEnd, QuietEnd };
  FaultyStream(std::vector<std::uint8_t> bytes, Fault fault) : bytes_(std::move(bytes)), fault_(fault) {}
  Status WAVR_CALL Open(std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL Close() override { return kStatusOk; }
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    const std::uint32_t left = position_ < bytes_.size() ? static_cast<std::uint32_t>(bytes_.size()) - position_ : 0;
    std::uint32_t n = count < left ? count : left;
    if (fault_ == Fault::ShortBeforeEnd && n > 16) n = 16;  // answers 0 with fewer bytes, far from the end
    if (fault_ == Fault::ShortBeforeEnd && n < count) {
      if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
      position_ += n;
      *delivered = n;
      return kStatusOk;
    }
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    *delivered = fault_ == Fault::DeliversMore ? n + 1 : n;  // says more than it wrote
    return n < count && fault_ != Fault::QuietEnd ? kErrEndOfStream : kStatusOk;
  }
  Status WAVR_CALL StreamOp4(std::uint32_t, std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL StreamOp5(std::uint32_t, std::uint32_t, std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL GetPosition(std::uint32_t* position) override {
    *position = position_;
    return kStatusOk;
  }
  Status WAVR_CALL SetPosition(std::uint32_t position) override {
    if (fault_ != Fault::IgnoresSetPosition) position_ = position;
    return kStatusOk;
  }
  Status WAVR_CALL GetEnd(std::uint32_t* end) override {
    *end = static_cast<std::uint32_t>(bytes_.size());
    return kStatusOk;
  }
  Status WAVR_CALL Flush() override { return kStatusOk; }
  Status WAVR_CALL StreamOp10(std::uint32_t, std::uint32_t) override { return kStatusOk; }

 private:
  std::vector<std::uint8_t> bytes_;
  Fault fault_;
  std::uint32_t position_ = 0;
};

// Hands out a new FaultyStream for each opening, with its own copy of the bytes and its position
// at 0. The reference made by new passes to the caller.
class FaultySource final : public standin::HostSource {
 public:
  FaultySource(std::vector<std::uint8_t> bytes, FaultyStream::Fault fault) : bytes_(std::move(bytes)), fault_(fault) {}
  Status openStream(standin::StandinHost&, IHostStream** stream) override {
    *stream = new FaultyStream(bytes_, fault_);
    return kStatusOk;
  }
  std::string name() const override { return "faulty source"; }

 private:
  std::vector<std::uint8_t> bytes_;
  FaultyStream::Fault fault_;
};

// A sound receptor whose answers a case picks; it may run a step inside NegotiateFormat.
class ScriptedReceptor final : public HostObject<ISoundReceptor> {
 public:
  bool nullBuffer = false;
  bool noRoom = false;  // a buffer of capacity 0
  std::uint32_t room = sizeof buffer_;  // the capacity GetBuffer answers
  Guid answersTo = kNullGuid;  // a kind id its QueryInterface answers (null: none)
  // Runs on the thread that called NegotiateFormat, while the reader's ReadSound is still in
  // progress. An empty function is skipped.
  std::function<void()> duringNegotiation;

  Status WAVR_CALL QueryInterface(const Guid* id, void** object) override {
    if (!isNullGuid(answersTo) && sameGuid(*id, answersTo)) {
      AddRef();
      *object = this;
      return kStatusOk;
    }
    *object = nullptr;
    return kErrNoSuchInterface;
  }
  Status WAVR_CALL AttachStream(IHostStream*) override { return kStatusOk; }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t*,
                                   std::uint32_t, Guid* transferFormatIds, std::uint32_t, Guid*) override {
    transferFormatIds[0] = kNullGuid;
    if (duringNegotiation) duringNegotiation();
    return kStatusOk;
  }
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kStatusOk; }
  Status WAVR_CALL GetBuffer(std::uint32_t, void** buffer, std::uint32_t* capacity) override {
    *buffer = nullBuffer ? nullptr : buffer_;
    *capacity = noRoom ? 0 : room;
    return kStatusOk;
  }
  Status WAVR_CALL CommitBuffer(std::uint32_t, std::uint32_t) override { return kStatusOk; }

 private:
  std::uint8_t buffer_[4096];
};

// A stream receptor that gives back the view it is handed, which came with no reference.
class OverReleasingReceptor final : public HostObject<IStreamReceptor> {
 public:
  Status WAVR_CALL AttachStream(IHostStream*) override { return kStatusOk; }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t*,
                                   std::uint32_t, Guid*, std::uint32_t, Guid*) override { return kStatusOk; }
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kStatusOk; }
  Status WAVR_CALL TakeStream(ISoundDataStream* stream) override {
    // TakeStream lends the view for use without a reference of the receptor's own, so this release
    // has nothing to pair with.
    stream->Release();
    return kStatusOk;
  }
};

// A stream receptor as a C host writes one: a table of its eight operations, which
// a word of data follows (the address of a constant, as the next variable may hold),
// and a QueryInterface that answers no id.
struct PlainStreamReceptor {
  const void* const* table;
  int taken = 0;

  static Status WAVR_CALL queryInterface(PlainStreamReceptor*, const Guid*, void** object) {
    *object = nullptr;
    return kErrNoSuchInterface;
  }
  static std::uint32_t WAVR_CALL addRef(PlainStreamReceptor*) { return 1; }
  static std::uint32_t WAVR_CALL release(PlainStreamReceptor*) { return 1; }
  static Status WAVR_CALL attachStream(PlainStreamReceptor*, IHostStream*) { return kStatusOk; }
  static Status WAVR_CALL acceptValue(PlainStreamReceptor*, std::uint32_t) { return kStatusOk; }
  static Status WAVR_CALL negotiateFormat(PlainStreamReceptor*, std::uint32_t, std::uint32_t*, std::uint32_t,
                                          std::uint32_t, std::uint32_t*, std::uint32_t, Guid* transferFormatIds,
                                          std::uint32_t, Guid*) {
    transferFormatIds[0] = kNullGuid;
    return kStatusOk;
  }
  static Status WAVR_CALL setDescription(PlainStreamReceptor*, SoundDescription*) { return kStatusOk; }
  static Status WAVR_CALL takeStream(PlainStreamReceptor* self, ISoundDataStream*) {
    ++self->taken;
    return kStatusOk;
  }
  static inline const int kNotCode = 0;
  static inline const void* const kTable[9] = {
      reinterpret_cast<const void*>(&queryInterface), reinterpret_cast<const void*>(&addRef),
      reinterpret_cast<const void*>(&release),        reinterpret_cast<const void*>(&attachStream),
      reinterpret_cast<const void*>(&acceptValue),    reinterpret_cast<const void*>(&negotiateFormat),
      reinterpret_cast<const void*>(&setDescription), reinterpret_cast<const void*>(&takeStream),
      &kNotCode};

  PlainStreamReceptor() : table(kTable) {}
  IReceptor* receptor() { return reinterpret_cast<IReceptor*>(this); }
};

class MisalignedAllocator final : public HostObject<IHostAllocator> {
 public:
  void* WAVR_CALL Alloc(std::uint32_t size) override {
    auto* block = static_cast<std::uint8_t*>(::operator new(size + 16));
    ++outstanding;
    return block + 1;
  }
  Status WAVR_CALL Free(void* block) override {
    ::operator delete(static_cast<std::uint8_t*>(block) - 1);
    --outstanding;
    return kStatusOk;
  }
  int outstanding = 0;  // blocks handed out and not given back
};

// Claims success for GetEntryDictionary while handing back no dictionary, the one answer a caller
// cannot use although the status says it can.
class NullDictionaryRegistry final : public HostObject<IHostRegistry> {
 public:
  Status WAVR_CALL RegistryOp1() override { return kErrNotSupported; }
  Status WAVR_CALL RegistryOp2() override { return kErrNotSupported; }
  Status WAVR_CALL RegistryOp3() override { return kErrNotSupported; }
  Status WAVR_CALL RegistryOp4() override { return kErrNotSupported; }
  Status WAVR_CALL GetEntryDictionary(std::uint32_t, const Guid*, const Guid*, IHostDictionary** dictionary) override {
    *dictionary = nullptr;
    return kStatusOk;
  }
};

std::uint32_t WAVR_CALL answerNothing(void*, const Guid*, void** object) {
  *object = nullptr;
  return kErrNoSuchInterface;
}
std::uint32_t WAVR_CALL countNothing(void*) { return 1; }
constexpr InstanceBaseTable kAnswerNothing = {answerNothing, countNothing, countNothing};

// An instance the case makes by hand: a block of the class form's size (at `offset`
// bytes into an aligned allocation), a header of the host's and a base table of the
// case's own, which answers QueryInterface through `answer`.
class HandMadeInstance {
 public:
  HandMadeInstance(standin::StandinHost& host, std::size_t offset = 0, bool fillHeader = true) : host_(host) {
    storage_.assign(host.classForm().instanceSize + 16 + offset, 0);
    const auto base = reinterpret_cast<std::uintptr_t>(storage_.data());
    block_ = reinterpret_cast<std::uint8_t*>((base + 15) / 16 * 16 + offset);
    if (!fillHeader) return;
    InstanceHeader header{};  // copied in: the block may be misaligned on purpose
    header.baseTable = &kTable;
    header.hostWord1 = this;
    header.hostCallback = &host.callback();
    header.hostAllocator = &host.allocator();
    std::memcpy(block_, &header, sizeof header);
  }
  void* block() { return block_; }
  void dropAllocator() {
    InstanceHeader header;
    std::memcpy(&header, block_, sizeof header);
    header.hostAllocator = nullptr;
    std::memcpy(block_, &header, sizeof header);
  }
  Status init() { return host_.classForm().initProc(block_); }
  void term() { host_.classForm().termProc(block_); }
  template <class T>
  Status get(const Guid& id, Ref<T>& object) {
    return host_.module().getInterface(block_, &kWavReaderClassId, &id, object.putVoid());
  }
  std::function<Status(const Guid*, void**)> answer;

 private:
  static HandMadeInstance& of(void* block) {
    InstanceHeader header;
    // Copied out for the same reason as it was copied in: reading the header in place would need
    // an aligned block.
    std::memcpy(&header, block, sizeof header);
    return *static_cast<HandMadeInstance*>(header.hostWord1);
  }
  static std::uint32_t WAVR_CALL queryInterface(void* block, const Guid* id, void** object) {
    HandMadeInstance& self = of(block);
    // Without an answer of the case's own, the question goes on to the module for the same block,
    // as for a well-behaved host.
    if (self.answer) return self.answer(id, object);
    return self.host_.module().getInterface(block, &kWavReaderClassId, id, object);
  }
  // The counts are kept only to give plausible answers. Reaching zero frees nothing, since the
  // block belongs to this object and lives until the case's scope ends.
  static std::uint32_t WAVR_CALL addRef(void* block) { return ++of(block).refs_; }
  static std::uint32_t WAVR_CALL release(void* block) { return --of(block).refs_; }
  // One table serves all the hand-made instances; what differs between them is found through
  // hostWord1.
  static constexpr InstanceBaseTable kTable = {queryInterface, addRef, release};

  standin::StandinHost& host_;
  std::vector<std::uint8_t> storage_;
  std::uint8_t* block_ = nullptr;
  std::uint32_t refs_ = 1;
};

// The rules as the layer's list has them: the enumerator, which begins the name of
// each mistake case about the rule, and the name the report gives.
struct RuleRow {
  const char* id;
  const char* name;
};
constexpr RuleRow kRuleRows[] = {
#define WAVREAD_TEST_RULE(id, name, anchor, words) {#id, name},
    WAVREAD_CHECK_RULES(WAVREAD_TEST_RULE)
#undef WAVREAD_TEST_RULE
};

// The rule a case's name begins with (the longest enumerator that does), or null.
const RuleRow* ruleOfCase(const std::string& caseName) {
  const RuleRow* found = nullptr;
  for (const RuleRow& row : kRuleRows)
    if (caseName.rfind(row.id, 0) == 0 && (found == nullptr || std::strlen(row.id) > std::strlen(found->id)))
      found = &row;
  return found;
}

class HostMistake : public ::testing::Test {
 protected:
  void SetUp() override {
    useCaseLog(caseLog_);
    std::string error;
    ASSERT_TRUE(host->load(layerBesideExecutable(standin::moduleBesideExecutable()), &error)) << error;
  }
  // The report after the layer is unloaded, which also lists what was left alive.
  void expectReported(const std::string& rule) {
    const RuleRow* row = ruleOfCase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_NE(row, nullptr) << "a mistake case's name begins with the rule it breaks";
    EXPECT_EQ(rule, row->name) << "the case is named after " << row->id;
    delete host;
    host = nullptr;
    const std::vector<std::string> found = violations(rule);
    EXPECT_FALSE(found.empty()) << "no " << rule << " in the report:\n" << joined(checkLogLines());
    for (const std::string& line : found) {
      EXPECT_NE(line.find(std::string("\"guide\":\"") + kGuideLink), std::string::npos) << line;
      EXPECT_NE(line.find("\"message\":"), std::string::npos) << line;
    }
  }
  void TearDown() override { delete host; }

  Ref<IWavReader> readerOf(const Ref<standin::HostInstance>& instance) {
    Ref<IWavReader> reader;
    EXPECT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
    return reader;
  }
  Ref<IComponent> memorySource(std::vector<std::uint8_t> bytes) {
    return Ref<IComponent>::adopt(new standin::MemorySource(std::move(bytes)));
  }

  standin::StandinHost* host = new standin::StandinHost;
  std::optional<ScopedVariable> caseLog_;
};

TEST_F(HostMistake, InstanceHeader) {
  {
    HandMadeInstance instance(*host, 0, false);
    // A header with no base table, callback or allocator is refused at init, so no term follows.
    EXPECT_EQ(instance.init(), kErrNotSupported);
  }
  expectReported("instance-header");
}

TEST_F(HostMistake, InstanceHeaderWithoutAllocator) {
  {
    HandMadeInstance instance(*host);
    instance.dropAllocator();
    EXPECT_EQ(instance.init(), kErrNotSupported);
    Ref<IWavReader> reader;
    EXPECT_EQ(instance.get(kIWavReaderId, reader), kErrNotSupported);
  }
  expectReported("instance-header");
}

TEST_F(HostMistake, NullArgumentAtTerm) {
  host->classForm().termProc(nullptr);
  expectReported("null-argument");
}

TEST_F(HostMistake, NullArgumentKindIdAtTheSecondIndex) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    EXPECT_EQ(reader->GetReceptorKind(1, nullptr), kErrNotSupported);
  }
  expectReported("null-argument");
}

TEST_F(HostMistake, TermWithoutInit) {
  {
    HandMadeInstance instance(*host);
    instance.term();
  }
  const std::vector<std::string> found = violations("term-without-init");
  ASSERT_EQ(found.size(), 1u) << joined(checkLogLines());
  EXPECT_NE(found[0].find("\"refused\":true"), std::string::npos) << found[0];
  expectReported("term-without-init");
}

TEST_F(HostMistake, TermWithoutInitTwice) {
  {
    HandMadeInstance instance(*host);
    ASSERT_EQ(instance.init(), kStatusOk);
    instance.term();
    instance.term();
  }
  expectReported("term-without-init");
}

// Every offset off the pointer's alignment: the module's record would be read and
// written at addresses its fields must not have, so each is refused.
TEST_F(HostMistake, InstanceBlockMisaligned) {
  for (std::size_t offset = 1; offset < alignof(void*); ++offset) {
    HandMadeInstance instance(*host, offset);
    EXPECT_EQ(instance.init(), kErrNotSupported) << "offset " << offset;
    Ref<IWavReader> reader;
    EXPECT_EQ(instance.get(kIWavReaderId, reader), kErrNotSupported) << "offset " << offset;
  }
  const std::vector<std::string> found = violations("instance-block");
  ASSERT_EQ(found.size(), 1u) << joined(checkLogLines());
  EXPECT_NE(found[0].find("not aligned to " + std::to_string(alignof(void*)) + " bytes; refused"), std::string::npos)
      << found[0];
  EXPECT_NE(found[0].find("\"refused\":true"), std::string::npos) << found[0];
  expectReported("instance-block");
}

// A host that allocates fewer bytes than the class form gives (the 32-bit size in a
// 64-bit host): the allocator that made the block says its size, and the layer
// refuses it before it reads past the block (AddressSanitizer would stop a read).
TEST_F(HostMistake, InstanceBlockShorterThanTheClassForm) {
  // valgrind's malloc answers no question about a block's size that the layer can ask.
  if (const char* preload = std::getenv("LD_PRELOAD"); preload != nullptr && std::strstr(preload, "vgpreload"))
    GTEST_SKIP() << "under valgrind no block's size can be told";
  const std::uint32_t size = host->classForm().instanceSize;
  // Short by more than glibc's rounding up to its chunk sizes, which its own answer includes.
  // Several of each at once, so that they lie at addresses of every kind the
  // allocator gives.
  std::vector<void*> blocks;
  for (const std::uint32_t shortBy : {24u, 100u})
    for (int copy = 0; copy < 8; ++copy) {
      void* const block = std::malloc(size - shortBy);
      ASSERT_NE(block, nullptr);
      blocks.push_back(block);
      InstanceHeader header{};
      header.baseTable = &kAnswerNothing;
      header.hostCallback = &host->callback();
      header.hostAllocator = &host->allocator();
      std::memcpy(block, &header, sizeof header);
      EXPECT_EQ(host->classForm().initProc(block), kErrNotSupported) << size - shortBy << " bytes at " << block;
    }
  for (void* block : blocks) std::free(block);
  const std::vector<std::string> found = violations("instance-block");
  ASSERT_EQ(found.size(), 1u) << joined(checkLogLines());
  EXPECT_NE(found[0].find("InitReaderInstance on a block of "), std::string::npos) << found[0];
  EXPECT_NE(found[0].find(" smaller than the " + std::to_string(size) + " bytes that DllGetClassForm gives; refused"),
            std::string::npos)
      << found[0];
  expectReported("instance-block");
}

TEST_F(HostMistake, InterfaceBeforeInit) {
  {
    HandMadeInstance instance(*host);
    Ref<IWavReader> reader;
    // The request is refused and the reference stays empty, so nothing has to be released.
    EXPECT_EQ(instance.get(kIWavReaderId, reader), kErrNotSupported);
    EXPECT_FALSE(reader);
  }
  expectReported("interface-before-init");
}

TEST_F(HostMistake, InterfaceAfterTerm) {
  {
    HandMadeInstance instance(*host);
    ASSERT_EQ(instance.init(), kStatusOk);
    instance.term();
    Ref<IWavReader> reader;
    // A terminated instance is refused with the same status as one that was never initialised;
    // only the rule in the report tells the two apart.
    EXPECT_EQ(instance.get(kIWavReaderId, reader), kErrNotSupported);
  }
  expectReported("interface-after-term");
}

TEST_F(HostMistake, TermWithLiveObjects) {
  {
    HandMadeInstance instance(*host);
    ASSERT_EQ(instance.init(), kStatusOk);
    Ref<IWavReader> reader;
    ASSERT_EQ(instance.get(kIWavReaderId, reader), kStatusOk);
    instance.term();
    std::int32_t count = 0;  // the object still works: it keeps the layer's copy of the instance
    EXPECT_EQ(reader->GetReceptorKindCount(&count), kStatusOk);
    // Releasing after term is still allowed here, and it has to happen before expectReported
    // unloads the layer.
    reader.reset();
  }
  expectReported("term-with-live-objects");
}

TEST_F(HostMistake, CallAfterRelease) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    // Detached so that the releases can be counted by hand; a Ref would release once more at the
    // end of the scope.
    IWavReader* reader = readerOf(instance).detach();
    EXPECT_EQ(reader->Release(), 0u);
    std::int32_t count = 0;
    EXPECT_EQ(reader->GetReceptorKindCount(&count), kErrNotSupported);
    // A release too many answers 0 again instead of wrapping below zero, and the dead object can
    // still be called without a crash.
    EXPECT_EQ(reader->Release(), 0u);
    instance.reset();
  }
  expectReported("call-after-release");
}

TEST_F(HostMistake, ReleaseBeyondReferences) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<OverReleasingReceptor>::adopt(new OverReleasingReceptor);
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kStreamReceptorKind), kStatusOk);
    reader.reset();  // ends the view the receptor tried to give back
    instance.reset();
    // The receptor's surplus release must not have upset the count of live objects: once the
    // reader and instance are given back, nothing is in use.
    EXPECT_EQ(host->module().canUnloadNow(), kStatusOk);
  }
  expectReported("release-beyond-references");
}

TEST_F(HostMistake, LiveObject) {
  leaksOnPurpose();
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    readerOf(instance).detach();  // never given back
    EXPECT_EQ(host->module().canUnloadNow(), kErrStillInUse);
    instance.detach();
  }
  expectReported("live-object");
  bool listed = false;
  for (const std::string& line : checkLogLines())
    listed = listed || (line.find("\"event\":\"summary\"") != std::string::npos &&
                        line.find("DllGetInterface(IWavReader)") != std::string::npos);
  EXPECT_TRUE(listed) << "DllCanUnloadNow's summary names the object and the call that made it:\n" << joined(checkLogLines());
  const std::string log = joined(checkLogLines());
  EXPECT_NE(log.find("1 violation reported, 0 repeats not shown, 1 object left alive"), std::string::npos) << log;
}

TEST_F(HostMistake, NullArgument) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    // Two forms of one mistake: a null object to call and a null place for the result. Both are
    // refused before the null is used.
    EXPECT_EQ(reader->ReadSound(nullptr, &kSoundReceptorKind), kErrNotSupported);
    EXPECT_EQ(reader->GetReceptorKindCount(nullptr), kErrNotSupported);
  }
  expectReported("null-argument");
}

TEST_F(HostMistake, ReceptorKind) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    // A receptor that says it is a stream receptor, passed as a sound receptor.
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    receptor->answersTo = kStreamReceptorKind;
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kErrNotSupported);
  }
  expectReported("receptor-kind");
}

// A stream receptor of a C host, whose QueryInterface answers nothing, passed as a
// sound receptor: the module would call GetBuffer and CommitBuffer through a table
// that has neither.
TEST_F(HostMistake, ReceptorKindOfATableWithoutTheSlots) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    PlainStreamReceptor receptor;
    EXPECT_EQ(reader->ReadSound(receptor.receptor(), &kSoundReceptorKind), kErrNotSupported);
    EXPECT_EQ(reader->ReadSound(receptor.receptor(), &kStreamReceptorKind), kStatusOk);
    EXPECT_EQ(receptor.taken, 1);
  }
  expectReported("receptor-kind");
}

// A receptor that served as one kind, passed as the other, on the same reader and on
// another one: the layer remembers what the table served as.
TEST_F(HostMistake, ReceptorKindAfterItServedAsTheOther) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(100));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto sound = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    EXPECT_EQ(reader->ReadSound(sound.get(), &kSoundReceptorKind), kStatusOk);
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    EXPECT_EQ(reader->ReadSound(sound.get(), &kStreamReceptorKind), kErrNotSupported);
    Ref<IWavReader> other = readerOf(instance);
    ASSERT_EQ(other->SetSource(source.get()), kStatusOk);
    EXPECT_EQ(other->ReadSound(sound.get(), &kStreamReceptorKind), kErrNotSupported);
  }
  expectReported("receptor-kind");
}

TEST_F(HostMistake, ReceptorKindOfTheClassReceptorAsAStreamReceptor) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<ISoundReceptor> own;
    ASSERT_EQ(instance->get(kISoundReceptorId, own), kStatusOk);
    Ref<IComponent> source = memorySource(waveFile(100));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    EXPECT_EQ(reader->ReadSound(own.get(), &kStreamReceptorKind), kErrNotSupported);
  }
  expectReported("receptor-kind");
}

// The class's own receptor reaches the host through the layer's wrapper, so the
// layer sees a call on it after its last Release.
TEST_F(HostMistake, CallAfterReleaseOfTheClassReceptor) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<ISoundReceptor> own;
    ASSERT_EQ(instance->get(kISoundReceptorId, own), kStatusOk);
    ISoundReceptor* const kept = own.detach();
    kept->Release();
    EXPECT_EQ(kept->AcceptValue(1), kErrNotSupported);
  }
  expectReported("call-after-release");
}

TEST_F(HostMistake, AllocatorBlock) {
  {
    auto allocator = Ref<MisalignedAllocator>::adopt(new MisalignedAllocator);
    // Starts as some non-null address, never read through, so that finding null afterwards shows
    // the failed call cleared it. The misaligned block counts as a failed allocation.
    ClassInfoEntry* entries = reinterpret_cast<ClassInfoEntry*>(&allocator);
    EXPECT_EQ(host->module().getClassInfo(allocator.get(), &entries), kErrOutOfMemory);
    EXPECT_EQ(entries, nullptr);
  }
  expectReported("allocator-block");
}

TEST_F(HostMistake, AllocatorBlockIsGivenBack) {
  auto allocator = Ref<MisalignedAllocator>::adopt(new MisalignedAllocator);
  ClassInfoEntry* entries = nullptr;
  EXPECT_EQ(host->module().getClassInfo(allocator.get(), &entries), kErrOutOfMemory);
  EXPECT_EQ(allocator->outstanding, 0) << "the misaligned block the module never got went back to the host";
  expectReported("allocator-block");
}

TEST_F(HostMistake, NullObjectAnswer) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IRegistrar> registrar;
    ASSERT_EQ(instance->get(kIRegistrarId, registrar), kStatusOk);
    auto registry = Ref<NullDictionaryRegistry>::adopt(new NullDictionaryRegistry);
    // The registry's success is not taken at its word: a null dictionary makes Register fail
    // instead of being called.
    EXPECT_EQ(registrar->Register(registry.get(), 0), kErrNotSupported);
  }
  expectReported("null-object");
}

TEST_F(HostMistake, StreamOverDelivery) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    auto source = Ref<FaultySource>::adopt(new FaultySource(waveFile(1000), FaultyStream::Fault::DeliversMore));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    // The status is left open on purpose of the case: what counts is that the call returns and the
    // report names the rule.
    reader->ReadSound(receptor.get(), &kSoundReceptorKind);
  }
  expectReported("stream-delivered-more");
}

TEST_F(HostMistake, StreamShortRead) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    auto source = Ref<FaultySource>::adopt(new FaultySource(waveFile(1000), FaultyStream::Fault::ShortBeforeEnd));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    reader->ReadSound(receptor.get(), &kSoundReceptorKind);
  }
  expectReported("stream-short-read");
}

TEST_F(HostMistake, StreamPosition) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    // The extra chunk in front of the format chunk puts a stretch of bytes in the file that the
    // reader has to get past, on a stream whose seeks do nothing.
    auto source = Ref<FaultySource>::adopt(new FaultySource(waveFile(1000, true), FaultyStream::Fault::IgnoresSetPosition));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    reader->ReadSound(receptor.get(), &kSoundReceptorKind);
  }
  expectReported("stream-position");
}

TEST_F(HostMistake, BufferLent) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    receptor->nullBuffer = true;
    receptor->room = 1;  // the least room the module would write into
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kErrNotSupported);
  }
  expectReported("buffer-lent");
}

TEST_F(HostMistake, BufferLentNoRoom) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    receptor->noRoom = true;
    // One piece of no bytes only asks for the description; the second one would stall
    // a host that loops while ReadSound answers kStatusContinue, so it is refused.
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusContinue);
    EXPECT_EQ(violations("buffer-lent"), std::vector<std::string>{});
    int calls = 1;
    while (calls < 1000 && reader->ReadSound(receptor.get(), &kSoundReceptorKind) == kStatusContinue) ++calls;
    EXPECT_EQ(calls, 1) << "the second piece of no room ends the loop";
  }
  expectReported("buffer-lent");
}

TEST_F(HostMistake, QueryInterfaceReference) {
  leaksOnPurpose();
  {
    HandMadeInstance instance(*host);
    ASSERT_EQ(instance.init(), kStatusOk);
    // The host answers every QueryInterface with a view it made earlier and keeps,
    // adding no reference for the module.
    Ref<ISoundDataStream> kept;
    ASSERT_EQ(instance.get(kISoundDataStreamId, kept), kStatusOk);
    ISoundDataStream* const view = kept.get();
    instance.answer = [view](const Guid*, void** object) {
      *object = view;
      return kStatusOk;
    };
    Ref<IWavReader> reader;
    ASSERT_EQ(instance.get(kIWavReaderId, reader), kStatusOk);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusOk);
    // The module gave back the reference it never got: the view is gone, so the host's
    // pointer must not be released again.
    kept.detach();
    reader.reset();
  }
  expectReported("query-interface-reference");
}

// The instance's QueryInterface gets the object and gives it back before it answers
// it: the module would use a freed object, so the answer is refused.
TEST_F(HostMistake, QueryInterfaceReferenceReleasedBeforeTheAnswer) {
  {
    HandMadeInstance instance(*host);
    ASSERT_EQ(instance.init(), kStatusOk);
    instance.answer = [&instance, this](const Guid* id, void** object) {
      const Status status = host->module().getInterface(instance.block(), &kWavReaderClassId, id, object);
      if (status == kStatusOk) static_cast<IComponent*>(*object)->Release();
      return status;
    };
    Ref<IWavReader> reader;
    ASSERT_EQ(instance.get(kIWavReaderId, reader), kStatusOk);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    EXPECT_NE(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusOk);
    reader.reset();
    instance.term();
  }
  const std::vector<std::string> found = violations("query-interface-reference");
  ASSERT_EQ(found.size(), 1u) << joined(checkLogLines());
  EXPECT_NE(found[0].find("\"refused\":true"), std::string::npos) << found[0];
  expectReported("query-interface-reference");
}

TEST_F(HostMistake, ConcurrentCalls) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IWavReader> sibling = readerOf(instance);
    {
      // Another instance made and ended first: its end leaves this one's objects
      // tied to their instance, so the thread rule still holds for them.
      Ref<standin::HostInstance> other = host->createInstance();
      Ref<IWavReader> otherReader = readerOf(other);
    }
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool otherDone = false;
    Status otherStatus = kStatusOk;
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    receptor->duringNegotiation = [&] {
      std::unique_lock<std::mutex> lock(mutex);
      inside = true;
      changed.notify_all();
      changed.wait(lock, [&] { return otherDone; });
    };
    std::thread other([&] {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return inside; });
      lock.unlock();
      std::int32_t count = 0;
      otherStatus = sibling->GetReceptorKindCount(&count);
      lock.lock();
      otherDone = true;
      changed.notify_all();
    });
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusOk);
    other.join();
    EXPECT_EQ(otherStatus, kErrNotSupported);
  }
  expectReported("concurrent-calls");
}

// Every rule of the layer's list has a mistake case of its own, named after it, and
// every mistake case is about one of the rules: a rule added to the list without a
// case fails here.
TEST(MistakeCases, EveryRuleHasACase) {
  std::vector<std::string> cases;
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < tests.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *tests.GetTestSuite(i);
    if (std::string(suite.name()) != "HostMistake") continue;
    for (int j = 0; j < suite.total_test_count(); ++j) cases.emplace_back(suite.GetTestInfo(j)->name());
  }
  for (const std::string& name : cases) EXPECT_NE(ruleOfCase(name), nullptr) << name << " is named after no rule";
  for (const RuleRow& row : kRuleRows) {
    bool found = false;
    for (const std::string& name : cases) found = found || ruleOfCase(name) == &row;
    EXPECT_TRUE(found) << "no HostMistake case for the rule " << row.name << " (a case named " << row.id << "...)";
  }
}

// WAVREAD_CHECK_MODULE naming the layer itself: the layer says so and loads nothing,
// where it would otherwise call itself for ever.
TEST(LayerLoad, TheLayerAsItsOwnModuleIsRefusedAtOnce) {
  std::optional<ScopedVariable> caseLog;
  useCaseLog(caseLog);
  const std::string layer = layerBesideExecutable(standin::moduleBesideExecutable());
  const ScopedVariable module("WAVREAD_CHECK_MODULE", layer);
  {
    standin::StandinHost host;
    std::string error;
    EXPECT_FALSE(host.load(layer, &error));
  }
  const std::string log = joined(checkLogLines());
  EXPECT_NE(log.find("is the checking layer itself"), std::string::npos) << log;
}

// Eight threads make the layer's first calls at once, each on an instance of its own:
// the layer's shared state is made once for all of them, so every correct
// DllGetInterface is served. The layer is loaded afresh for each round, since only a
// first call can meet state not made yet; the rounds are bounded in number and time.
TEST(FirstCalls, EightThreadsAtOnceAreAllServed) {
  std::optional<ScopedVariable> caseLog;
  useCaseLog(caseLog);
  const std::string layer = layerBesideExecutable(standin::moduleBesideExecutable());
  constexpr int kThreads = 8;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  for (; rounds < 40 && std::chrono::steady_clock::now() < stop; ++rounds) {
    standin::StandinHost host;
    std::string error;
    ASSERT_TRUE(host.load(layer, &error)) << error;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        Ref<standin::HostInstance> instance = host.createInstance();
        Ref<IWavReader> reader;
        if (instance->get(kIWavReaderId, reader) == kStatusOk) served.fetch_add(1);
      });
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(served.load(), kThreads) << "round " << rounds << ":\n" << joined(checkLogLines());
  }
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(joined(violations()), "");
}

// Corner cases of a correct host: nothing is reported.
class CorrectHost : public HostMistake {
 protected:
  void expectSilence() {
    delete host;
    host = nullptr;
    EXPECT_EQ(joined(violations()), "");
  }
};

// The thread rule is about calls at the same time: a second thread may take over an
// instance once the first thread's call returned.
TEST_F(CorrectHost, InstanceUsedFromASecondThreadAfterTheFirstCallReturned) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    std::int32_t count = 0;
    std::thread first([&] { EXPECT_EQ(reader->GetReceptorKindCount(&count), kStatusOk); });
    first.join();
    std::thread second([&] { EXPECT_EQ(reader->GetReceptorKindCount(&count), kStatusOk); });
    second.join();
    EXPECT_EQ(count, 2);
  }
  expectSilence();
}

// A ReadSound whose receptor lends no buffer and no room only asks for the description.
TEST_F(CorrectHost, DescriptionOnlyWithANullBufferOfNoRoom) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    receptor->nullBuffer = true;
    receptor->noRoom = true;
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusContinue);
    receptor->nullBuffer = false;
    receptor->noRoom = false;
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusOk);
  }
  expectSilence();
}

// The host scans its own stream twice, setting it back to the start in between: what
// the layer learnt of the stream's position in the first scan does not carry over.
TEST_F(CorrectHost, RescanOfTheHostsOwnStream) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    auto stream = Ref<FaultyStream>::adopt(new FaultyStream(waveFile(1000, true), FaultyStream::Fault::None));
    for (int scan = 0; scan < 2; ++scan) {
      ASSERT_EQ(stream->SetPosition(0), kStatusOk);
      SoundDescription description{};
      EXPECT_EQ(reader->ScanWaveChunks(stream.get(), &description), kStatusOk) << "scan " << scan;
    }
  }
  expectSilence();
}

// A stream that answers 0 with fewer bytes than asked only where its end is: a whole
// file, and one cut short inside its sample data, whose last piece the module asks
// for in full.
TEST_F(CorrectHost, AStreamShortAtItsOwnEnd) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    for (const std::size_t cut : {std::size_t{0}, std::size_t{100}}) {
      std::vector<std::uint8_t> file = waveFile(1000);
      file.resize(file.size() - cut);
      Ref<IWavReader> reader = readerOf(instance);
      auto source = Ref<FaultySource>::adopt(new FaultySource(file, FaultyStream::Fault::QuietEnd));
      ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
      auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
      Status status = kStatusContinue;
      for (int piece = 0; piece < 10 && status == kStatusContinue; ++piece)
        status = reader->ReadSound(receptor.get(), &kSoundReceptorKind);
      EXPECT_NE(status, kStatusContinue) << "cut " << cut;
    }
  }
  expectSilence();
}

// Blocks of the class form's size or more, however the host made them, are served:
// the layer's look at an allocator's records never takes a block for shorter than it
// is, nor a place inside a larger object for a block of its own.
TEST_F(CorrectHost, InstanceBlocksOfEveryMaking) {
  const std::uint32_t size = host->classForm().instanceSize;
  constexpr std::size_t kWord = sizeof(std::size_t);
  const struct {
    const char* name;
    std::size_t bytes;   // allocated
    std::size_t offset;  // where the block starts in it
    std::size_t before;  // the word just before the block, when the block lies inside
  } blocks[] = {
      {"malloc of the size", size, 0, 0},
      {"malloc of a quarter MiB (its own mapping)", 256 * 1024, 0, 0},
      {"inside a larger object, after a word that looks like a chunk's size", size + 64, 16, 0x31},
      {"inside a larger object, after a word that looks like a large chunk's", size + 64, 16, 0x1001},
  };
  for (const auto& b : blocks) {
    auto* const bytes = static_cast<std::uint8_t*>(std::calloc(1, b.bytes));
    ASSERT_NE(bytes, nullptr);
    if (b.offset >= kWord) std::memcpy(bytes + b.offset - kWord, &b.before, kWord);
    void* const block = bytes + b.offset;
    InstanceHeader header{};
    header.baseTable = &kAnswerNothing;
    header.hostCallback = &host->callback();
    header.hostAllocator = &host->allocator();
    std::memcpy(block, &header, sizeof header);
    EXPECT_EQ(host->classForm().initProc(block), kStatusOk) << b.name;
    host->classForm().termProc(block);
    std::free(bytes);
  }
  expectSilence();
}

// A host that asks a module object for its interface gets one with a reference of
// its own, which it gives back: nothing to report.
TEST_F(CorrectHost, QueryInterfaceOnAModuleObject) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    for (int round = 0; round < 2; ++round) {
      Ref<IWavReader> again;
      ASSERT_EQ(reader->QueryInterface(&kIWavReaderId, again.putVoid()), kStatusOk);
      std::int32_t count = 0;
      EXPECT_EQ(again->GetReceptorKindCount(&count), kStatusOk);
      EXPECT_EQ(count, 2);
    }
    EXPECT_EQ(reader->GetReceptorKindCount(nullptr), kErrNotSupported);  // still admitted: refused for its null alone
  }
  delete host;
  host = nullptr;
  const std::vector<std::string> found = violations();
  ASSERT_EQ(found.size(), 1u) << joined(found);
  EXPECT_NE(found[0].find("\"rule\":\"null-argument\""), std::string::npos) << found[0];
}

// The instance's QueryInterface answers what DllGetInterface gave it, with the
// reference that came with it.
TEST_F(CorrectHost, QueryInterfaceThatPassesItsReferenceOn) {
  {
    HandMadeInstance instance(*host);
    ASSERT_EQ(instance.init(), kStatusOk);
    Ref<IWavReader> reader;
    ASSERT_EQ(instance.get(kIWavReaderId, reader), kStatusOk);
    Ref<IComponent> source = memorySource(waveFile(1000));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<ScriptedReceptor>::adopt(new ScriptedReceptor);
    EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kStatusOk);
    auto streamReceptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(*host, standin::ReceptorMode::SampleData));
    ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
    EXPECT_EQ(reader->ReadSound(streamReceptor.get(), &kStreamReceptorKind), kStatusOk);
    streamReceptor.reset();
    reader.reset();
    instance.term();
  }
  expectSilence();
}

// The host scans into the description inside its own instance record, which the
// layer moves to the module's copy of the record: the host reads what the scan found.
TEST_F(CorrectHost, AScanIntoTheInstancesOwnDescription) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    auto* const record = reinterpret_cast<ReaderInstance*>(instance->bytes());
    auto stream = Ref<FaultyStream>::adopt(new FaultyStream(waveFile(1000), FaultyStream::Fault::None));
    ASSERT_EQ(reader->ScanWaveChunks(stream.get(), &record->sound), kStatusOk);
    EXPECT_EQ(record->sound.sampleRate, 8000u);
    EXPECT_EQ(record->sound.channelCount, 1u);
    EXPECT_EQ(record->sound.dataLength, 1000u);
  }
  expectSilence();
}

// The writer keeps the reader the host gave it as its source, through the module's
// own pointer: once the host gave its reference back, the layer counts none for it.
TEST_F(CorrectHost, AReaderGivenToTheWriterIsTheWritersOnceTheHostLetsGo) {
  {
    Ref<standin::HostInstance> instance = host->createInstance();
    Ref<IWavReader> reader = readerOf(instance);
    Ref<IWavWriter> writer;
    ASSERT_EQ(instance->get(kIWavWriterId, writer), kStatusOk);
    ASSERT_EQ(writer->SetSource(reader.get()), kStatusOk);
    reader.reset();
    EXPECT_EQ(host->module().canUnloadNow(), kErrStillInUse);
    std::string summary;
    for (const std::string& line : checkLogLines())
      if (line.find("\"call\":\"module.DllCanUnloadNow\"") != std::string::npos) summary = line;
    EXPECT_NE(summary.find("IWavWriter#"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("IWavReader#"), std::string::npos) << summary;
  }
  expectSilence();
}


// What the host reads in its block after each step of a read, with and without the
// layer: the same bytes, for a file the module reads and for files it refuses, on a
// block filled with a pattern before its header (what the module leaves alone stays
// the host's fill).
std::vector<std::vector<std::uint8_t>> blocksAfterEachStep(standin::StandinHost& host, const std::vector<std::uint8_t>& file,
                                                           const Guid& kind) {
  std::vector<std::vector<std::uint8_t>> seen;
  Ref<standin::HostInstance> instance = host.createInstance(0xAA);
  const std::uint32_t size = host.classForm().instanceSize;
  // The host clears its block's body after the initialisation, as a host that
  // allocated it uncleared may: what the module never writes reads as the host's zero.
  std::memset(instance->bytes() + sizeof(InstanceHeader), 0, size - sizeof(InstanceHeader));
  auto body = [&] {
    seen.emplace_back(instance->bytes() + sizeof(InstanceHeader), instance->bytes() + size);
  };
  {
    Ref<IWavReader> reader;
    EXPECT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
    {
      // Another instance made and ended while this one's reader lives: its end
      // touches nothing of this one.
      Ref<standin::HostInstance> other = host.createInstance();
      Ref<IWavReader> otherReader;
      EXPECT_EQ(other->get(kIWavReaderId, otherReader), kStatusOk);
    }
    auto source = Ref<IComponent>::adopt(new standin::MemorySource(file));
    reader->SetSource(source.get());
    body();
    Ref<IReceptor> receptor;
    if (sameGuid(kind, kSoundReceptorKind))
      receptor = Ref<IReceptor>::adopt(new standin::SoundReceptor(host, 4096, standin::ReceptorMode::SampleData));
    else
      receptor = Ref<IReceptor>::adopt(new standin::StreamReceptor(host, standin::ReceptorMode::SampleData));
    Status status = kStatusContinue;
    for (int piece = 0; piece < 8 && status == kStatusContinue; ++piece) status = reader->ReadSound(receptor.get(), &kind);
    body();
  }
  return seen;
}

// The module asks its instance for the view during ReadSound, after the scan: a
// host that looks at its block inside that QueryInterface sees what it sees
// without the layer, the scan's description among it.
TEST_F(CorrectHost, TheBlockInsideTheInstancesQueryInterface) {
  standin::StandinHost direct;
  std::string error;
  ASSERT_TRUE(direct.load(standin::moduleBesideExecutable(), &error)) << error;
  auto seenInside = [](standin::StandinHost& through) {
    std::vector<std::vector<std::uint8_t>> seen;
    HandMadeInstance instance(through);
    EXPECT_EQ(instance.init(), kStatusOk);
    auto* const body = static_cast<std::uint8_t*>(instance.block()) + sizeof(InstanceHeader);
    const std::size_t size = through.classForm().instanceSize - sizeof(InstanceHeader);
    instance.answer = [&](const Guid* id, void** object) {
      seen.emplace_back(body, body + size);
      return through.module().getInterface(instance.block(), &kWavReaderClassId, id, object);
    };
    {
      Ref<IWavReader> reader;
      EXPECT_EQ(instance.get(kIWavReaderId, reader), kStatusOk);
      auto source = Ref<IComponent>::adopt(new standin::MemorySource(waveFile(1000)));
      // Whole-file mode: the read sets the mode flag in the body before it asks.
      for (const auto mode : {standin::ReceptorMode::SampleData, standin::ReceptorMode::WholeFile}) {
        EXPECT_EQ(reader->SetSource(source.get()), kStatusOk);
        auto receptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(through, mode));
        EXPECT_EQ(reader->ReadSound(receptor.get(), &kStreamReceptorKind), kStatusOk);
      }
    }
    instance.term();
    return seen;
  };
  const auto expected = seenInside(direct);
  const auto got = seenInside(*host);
  ASSERT_FALSE(expected.empty()) << "the module asks its instance during the read";
  EXPECT_EQ(got, expected);
  expectSilence();
}

TEST_F(CorrectHost, TheBlockReadsAsWithoutTheLayerAfterEachFile) {
  standin::StandinHost direct;
  std::string error;
  ASSERT_TRUE(direct.load(standin::moduleBesideExecutable(), &error)) << error;
  const std::vector<std::uint8_t> good = waveFile(1000);
  std::vector<std::uint8_t> noRiff = good;
  noRiff[0] = 'X';
  std::vector<std::uint8_t> noData = WavBuilder().riff().fmt(pcm(1, 8000, 16)).bytes();
  std::vector<std::uint8_t> cutFormat = firstBytes(good, 24);
  std::vector<std::uint8_t> compressed = WavBuilder().riff().fmt(pcm(1, 8000, 16)).data(Bytes(100, 1)).bytes();
  compressed[20] = 2;  // format tag 2: not PCM
  // The scan reads an extension straight into the instance, and judges the file by it.
  const std::vector<std::uint8_t> extensible =
      WavBuilder().riff().fmt(extensibleFormat(2, 48000, 24, 24, 3)).data(Bytes(600, 7)).bytes();
  const struct {
    const char* name;
    const std::vector<std::uint8_t>* file;
  } files[] = {{"good", &good},           {"not RIFF", &noRiff},     {"no data", &noData},
               {"format cut", &cutFormat}, {"compressed", &compressed}, {"extensible", &extensible}};
  for (const auto& file : files)
    for (const Guid* kind : {&kSoundReceptorKind, &kStreamReceptorKind}) {
      const auto expected = blocksAfterEachStep(direct, *file.file, *kind);
      const auto got = blocksAfterEachStep(*host, *file.file, *kind);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t step = 0; step < got.size(); ++step) {
        std::size_t first = 0;
        while (first < got[step].size() && got[step][first] == expected[step][first]) ++first;
        EXPECT_EQ(first, got[step].size()) << file.name << (kind == &kSoundReceptorKind ? ", sound" : ", stream")
                                           << ", step " << step << ": first difference at body offset " << first;
      }
    }
  expectSilence();
}

}  // namespace
}  // namespace wavread_test
