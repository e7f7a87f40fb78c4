// The entry points, the class catalogue and the life of interface objects, driven
// through the loaded module's exports and tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/guid_text.h"
#include "host/sound_description.h"
#include "support/module_test.h"

namespace wavread_test {
namespace {

// Pairs a GUID constant with its text, typed in separately, so that a slip in either one shows as
// a mismatch. The name only labels failure messages.
struct NamedId {
  const char* name;
  const Guid* id;
  const char* registryForm;
};

// Row order matters here: ClassInfoIsOneBlockOfEightEntries expects row i at catalogue entry i +
// 1. A new interface needs its row at the matching place, and that test's loop bound, block size
// and terminator index change with it.
const NamedId kCatalogueInterfaces[] = {
    {"IRegistrar", &kIRegistrarId, "{AC3E7803-0002-8FE5-0000-080007160DC3}"},
    {"IFormatDescriptor", &kIFormatDescriptorId, "{0FA45856-33C1-11CF-B96E-080007160DC3}"},
    {"IWavReader", &kIWavReaderId, "{573C95EA-8C6B-11CF-8B95-080007160DC3}"},
    {"ISoundDataStream", &kISoundDataStreamId, "{0D28C354-1AD0-11D0-A429-000502E85810}"},
    {"IWavWriter", &kIWavWriterId, "{B8B0D2C4-7356-11CF-895C-080007160DC3}"},
    {"ISoundReceptor", &kISoundReceptorId, "{0D28C804-1AD0-11D0-A429-000502E85810}"},
};

// Bytes of a registry-form GUID, parsed at run time independently of the constants.
std::vector<std::uint8_t> bytesOf(const char* text) {
  unsigned d1, d2, d3, b[8];
  // Eleven conversions must succeed: the three leading fields and the eight single bytes.
  EXPECT_EQ(std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0],
                        &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]),
            11);
  // The first three fields are laid out low byte first, the last eight in the order they are
  // written. "{0D28C804-1AD0-11D0-A429-...}" therefore begins 04 C8 28 0D, D0 1A, D0 11, A4 29.
  std::vector<std::uint8_t> bytes = {
      std::uint8_t(d1), std::uint8_t(d1 >> 8), std::uint8_t(d1 >> 16), std::uint8_t(d1 >> 24),
      std::uint8_t(d2), std::uint8_t(d2 >> 8), std::uint8_t(d3),       std::uint8_t(d3 >> 8)};
  for (unsigned byte : b) bytes.push_back(std::uint8_t(byte));
  return bytes;
}

// Takes the GUID exactly as it lies in memory. Comparing this with the parsed form checks the
// constant's value and the struct's field layout together, on a machine that stores integers low
// byte first.
std::vector<std::uint8_t> bytesOf(const Guid& guid) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&guid);
  return {p, p + sizeof(Guid)};
}

TEST(GuidConstants, BytesMatchTheirRegistryForm) {
  const NamedId others[] = {
      {"class", &kWavReaderClassId, "{677F0AE0-9621-11CF-B738-00AA00427621}"},
      {"class entry", &kClassEntryInterfaceId, "{00000001-0000-0000-C000-000000000046}"},
      {"stream kind", &kStreamReceptorKind, "{0D28AD06-1AD0-11D0-A429-000502E85810}"},
      {"host services", &kHostServicesClassId, "{F3C0E046-33C0-11CF-B96E-080007160DC3}"},
      {"stream service", &kIHostStreamServiceId, "{2253DDA6-CA88-11CF-AD29-080007160DC3}"},
      {"format id service", &kIFormatIdServiceId, "{0DC991D2-CA88-11CF-AD29-080007160DC3}"},
      {"aux service", &kIHostAuxServiceId, "{45F459C4-4B54-11CF-9244-080007160DC3}"},
      {"transfer proposal", &kTransferProposalId, "{6A5293A2-0810-11D0-B28A-000502E85810}"},
      {"compressed wave", &kCompressedWaveId, "{879AB785-506F-11D0-8420-00AA00B4DAA4}"},
  };
  for (const NamedId& id : kCatalogueInterfaces) EXPECT_EQ(bytesOf(*id.id), bytesOf(id.registryForm)) << id.name;
  for (const NamedId& id : others) EXPECT_EQ(bytesOf(*id.id), bytesOf(id.registryForm)) << id.name;
  // The sound receptor kind is written out in the registry block byte for byte.
  const std::vector<std::uint8_t> expected = {0x04, 0xC8, 0x28, 0x0D, 0xD0, 0x1A, 0xD0, 0x11,
                                              0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10};
  // This expectation is typed as raw bytes, so it does not depend on the text parser above and
  // would also expose a byte order mistake there.
  EXPECT_EQ(bytesOf(kSoundReceptorKind), expected);
}

// Hex digits of either case: a lower-case literal is the same GUID as its upper-case
// form, and it is shown in upper case.
TEST(GuidConstants, LowerCaseLiteralsParseLikeUpperCase) {
  // Being constexpr, these literals go through guidFromRegistryForm during compilation, whereas
  // bytesOf parses its text at run time with sscanf, which takes hex digits of either case.
  constexpr Guid lower = wavread::guidFromRegistryForm("{abcdef01-2345-6789-abcd-ef0123456789}");
  constexpr Guid mixed = wavread::guidFromRegistryForm("{AbCdEf01-2345-6789-aBcD-eF0123456789}");
  EXPECT_EQ(bytesOf(lower), bytesOf("{ABCDEF01-2345-6789-ABCD-EF0123456789}"));
  EXPECT_EQ(bytesOf(mixed), bytesOf(lower));
  EXPECT_EQ(common::guidText(lower), "{ABCDEF01-2345-6789-ABCD-EF0123456789}");
}

// The numbers of the binary interface, written out: a code renumbered in host/
// would change both the module and the stand-in host, and show only here.
TEST(StatusCodes, EveryCodeHasItsNumber) {
  const struct {
    const char* name;
    Status code;
    std::uint32_t number;
  } codes[] = {
      {"kStatusOk", kStatusOk, 0x00000000},
      {"kErrNotSupported", kErrNotSupported, 0x80040001},
      {"kErrOutOfMemory", kErrOutOfMemory, 0x80040002},
      {"kErrStillInUse", kErrStillInUse, 0x80040003},
      {"kErrNoSuchInterface", kErrNoSuchInterface, 0x80040004},
      {"kErrNoSuchClass", kErrNoSuchClass, 0x80040005},
      {"kErrStreamNotSet", kErrStreamNotSet, 0x8004000A},
      {"kErrEndOfStream", kErrEndOfStream, 0x80040054},
      {"kStatusContinue", kStatusContinue, 0x800403A0},
      {"kErrBadWaveFile", kErrBadWaveFile, 0x800412C2},
      {"kErrNoSoundReceptor", kErrNoSoundReceptor, 0x800412C3},
  };
  for (const auto& c : codes) EXPECT_EQ(c.code, c.number) << c.name;
}

// Adds nothing to ModuleTest, so no reader instance exists until a test calls createInstance()
// itself.
class CatalogueTest : public ModuleTest {};

TEST_F(CatalogueTest, ClassInfoIsOneBlockOfEightEntries) {
  ClassInfoEntry* entries = nullptr;
  ASSERT_EQ(host.module().getClassInfo(&host.allocator(), &entries), kStatusOk);
  ASSERT_NE(entries, nullptr);
  // A single request of 320 bytes covers eight entries of 40: two 16-byte GUIDs and two 4-byte
  // version numbers each. The vector comparison also fails if the module asks for memory more than
  // once.
  EXPECT_EQ(host.allocator().requestSizes(), std::vector<std::uint32_t>{320});

  // Entry 0 describes the class itself, under the class entry id. The interfaces follow in entries
  // 1 to 6 and the terminator is entry 7.
  EXPECT_EQ(bytesOf(entries[0].classId), bytesOf(kWavReaderClassId));
  EXPECT_EQ(entries[0].classVersion, 1u);
  EXPECT_EQ(bytesOf(entries[0].interfaceId), bytesOf(kClassEntryInterfaceId));
  EXPECT_EQ(entries[0].interfaceVersion, 1u);
  for (std::size_t i = 0; i < 6; ++i) {
    const ClassInfoEntry& entry = entries[i + 1];
    EXPECT_EQ(bytesOf(entry.classId), bytesOf(kWavReaderClassId)) << i;
    EXPECT_EQ(entry.classVersion, 1u);
    EXPECT_EQ(bytesOf(entry.interfaceId), bytesOf(*kCatalogueInterfaces[i].id))
        << kCatalogueInterfaces[i].name;
    EXPECT_EQ(entry.interfaceVersion, 1u);
  }
  // The terminator is all zero, its version words included.
  const std::vector<std::uint8_t> zeros(sizeof(ClassInfoEntry), 0);
  const auto* terminator = reinterpret_cast<const std::uint8_t*>(&entries[7]);
  EXPECT_EQ(std::vector<std::uint8_t>(terminator, terminator + sizeof(ClassInfoEntry)), zeros);
  // The caller owns the block and gives it back to the allocator it passed in.
  host.allocator().Free(entries);
}

TEST_F(CatalogueTest, ClassInfoWithoutMemoryAsksOnce) {
  host.faults().failEvery(standin::HostCall::Alloc);
  // Starting from a non-null pointer proves that the module itself writes null when the allocation
  // fails.
  auto* entries = reinterpret_cast<ClassInfoEntry*>(&host);  // anything but null
  EXPECT_EQ(host.module().getClassInfo(&host.allocator(), &entries), kErrOutOfMemory);
  EXPECT_EQ(entries, nullptr);
  // One call means no retry: the catalogue does not go through the new-handler loop that
  // FactoryRetriesThroughTheNewHandler shows for interface objects.
  EXPECT_EQ(host.allocator().allocCalls(), 1u);
}

TEST_F(CatalogueTest, ClassFormForThisClassOrNullOnly) {
  std::uint32_t size = 0;
  InitInstanceProc init = nullptr;
  TermInstanceProc term = nullptr;
  ASSERT_EQ(host.module().getClassForm(nullptr, &size, &init, &term), kStatusOk);
  EXPECT_EQ(size, sizeof(ReaderInstance));
  EXPECT_NE(init, nullptr);
  EXPECT_NE(term, nullptr);
  // The sizeof comparison above follows any change to ReaderInstance; these literal numbers do
  // not. A field added or resized by accident is caught here, for 4-byte and 8-byte pointers
  // separately.
  EXPECT_EQ(size, sizeof(void*) == 4 ? 408u : 432u);

  const Guid foreignClass = guidFromRegistryForm("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  // Ids that the module knows as interfaces are refused just like a wholly foreign one, because
  // only the class id, or null, names the class.
  for (const Guid* classId : {&kClassEntryInterfaceId, &foreignClass, &kIWavReaderId}) {
    std::uint32_t untouchedSize = 7;
    // The address of size serves as a recognisable non-null marker and is never called. If the
    // refusal path stored anything, null included, the comparisons below would fail.
    auto untouchedInit = reinterpret_cast<InitInstanceProc>(&size);
    auto untouchedTerm = reinterpret_cast<TermInstanceProc>(&size);
    EXPECT_EQ(host.module().getClassForm(classId, &untouchedSize, &untouchedInit, &untouchedTerm),
              kErrNoSuchClass);
    EXPECT_EQ(untouchedSize, 7u);
    EXPECT_EQ(untouchedInit, reinterpret_cast<InitInstanceProc>(&size));
    EXPECT_EQ(untouchedTerm, reinterpret_cast<TermInstanceProc>(&size));
  }
}

TEST_F(CatalogueTest, GetInterfaceRefusesForeignIdsAndLeavesTheOutputAlone) {
  createInstance();
  const Guid foreignClass = guidFromRegistryForm("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  struct Case {
    const char* what;
    const Guid* classId;
    const Guid* interfaceId;
  } cases[] = {
      {"the class entry's id is not an interface", &kWavReaderClassId, &kClassEntryInterfaceId},
      {"a foreign class with a valid interface", &foreignClass, &kIWavReaderId},
      {"an unknown interface", nullptr, &foreignClass},
  };
  for (const Case& c : cases) {
    // A refused id must leave this marker in place. Running out of memory behaves differently:
    // there the output becomes null, as FactoryWithoutMemoryTouchesNothing checks.
    void* object = &host;
    EXPECT_EQ(host.module().getInterface(instance->block(), c.classId, c.interfaceId, &object),
              kErrNoSuchInterface)
        << c.what;
    EXPECT_EQ(object, &host) << c.what;
  }
  void* reader = nullptr;
  // The counterpart to the refusals: a null class id stands for this class, so a known interface
  // is served on the same instance.
  ASSERT_EQ(host.module().getInterface(instance->block(), nullptr, &kIWavReaderId, &reader), kStatusOk);
  ASSERT_NE(reader, nullptr);
  // A result of 0 shows that the caller held the only reference.
  EXPECT_EQ(static_cast<IComponent*>(reader)->Release(), 0u);
}

TEST_F(CatalogueTest, ClassObjectIsNeverServed) {
  // One marker serves both calls, so a write by either of them shows in the last check.
  void* object = &host;
  EXPECT_EQ(host.module().getClassObject(&kWavReaderClassId, &kIWavReaderId, &object), kErrNoSuchClass);
  EXPECT_EQ(host.module().getClassObject(nullptr, nullptr, &object), kErrNoSuchClass);
  EXPECT_EQ(object, &host);
}

TEST_F(CatalogueTest, DllMainAnswersTrueForEveryReason) {
#if defined(_WIN32)
  if (host.module().dllMain == nullptr) GTEST_SKIP() << "DllMain is the loader's entry point here";
#else
  // Exported on Linux, where a host calls it itself: the loader must find it.
  ASSERT_NE(host.module().dllMain, nullptr);
#endif
  // Windows defines reasons 0 to 3; 99 is none of them and must still be answered with 1, since a
  // 0 on process attach makes the loader give up the load.
  for (std::uint32_t reason : {0u, 1u, 2u, 3u, 99u})
    EXPECT_EQ(host.module().dllMain(nullptr, reason, nullptr), 1) << reason;
}

TEST_F(CatalogueTest, InitialiseClearsOnlyTheSoundState) {
  // Starts at a value other than kStatusOk, so the check below passes only if a status was really
  // stored.
  Status initStatus = 1;
  // The instance memory is filled with 0xFF before initialisation, so a byte that was cleared can
  // be told from one that was left alone.
  Ref<standin::HostInstance> filled = host.createInstance(0xFF, &initStatus);
  EXPECT_EQ(initStatus, kStatusOk);
  const std::uint8_t* bytes = filled->bytes();
  const std::size_t soundStart = offsetof(ReaderInstance, sound);
  const std::size_t modeFlags = offsetof(ReaderInstance, modeFlags);
  // The host-owned words the host did not fill stay as delivered.
  const std::size_t word = sizeof(void*);
  // The first four pointer-sized words are skipped because the host fills them: 16 bytes with
  // 4-byte pointers, 32 with 8-byte ones.
  for (std::size_t i = 4 * word; i < soundStart; ++i) EXPECT_EQ(bytes[i], 0xFF) << "header byte " << i;
  // ASSERT stops at the first wrong byte, which keeps a shifted boundary from printing a failure
  // for each byte of the range.
  for (std::size_t i = soundStart; i < modeFlags; ++i) ASSERT_EQ(bytes[i], 0x00) << "byte " << i;
  for (std::size_t i = modeFlags; i < sizeof(ReaderInstance); ++i) ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;
}

// Gives each test a fresh instance holding one reference, the host's own. The base SetUp runs
// first because createInstance needs the host it prepares.
class LifetimeTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    createInstance();
  }
};

TEST_F(LifetimeTest, EveryInterfaceKeepsTheReferenceRule) {
  for (const NamedId& id : kCatalogueInterfaces) {
    SCOPED_TRACE(id.name);
    // The call counters keep growing across the loop, so each pass compares differences from these
    // starting values.
    const std::uint32_t addRefs = instance->addRefCalls();
    const std::uint32_t releases = instance->releaseCalls();
    const std::size_t blocks = host.allocator().liveBlocks();
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);

    void* raw = nullptr;
    ASSERT_EQ(host.module().getInterface(instance->block(), &kWavReaderClassId, id.id, &raw), kStatusOk);
    auto* object = static_cast<IComponent*>(raw);
    // A new object: refCount 1, two instance references, counted as alive.
    EXPECT_EQ(instance->addRefCalls() - addRefs, 2u);
    EXPECT_EQ(instance->releaseCalls() - releases, 0u);
    // The host's own reference plus the two taken for the new object.
    EXPECT_EQ(instance->refs(), 3u);
    EXPECT_EQ(host.allocator().liveBlocks(), blocks + 1);
    EXPECT_EQ(host.module().canUnloadNow(), kErrStillInUse);

    // The object's layout: table, owning instance, reference count.
    auto* words = static_cast<void**>(raw);
    EXPECT_EQ(words[1], instance->block());
    // Reads the count afresh from the third pointer-sized word on each call, so the same lambda
    // sees the value before and after AddRef.
    const auto refCountAt = [&] { return *reinterpret_cast<std::uint32_t*>(&words[2]); };
    EXPECT_EQ(refCountAt(), 1u);

    // Clearing and enabling the log right before one call, and disabling it right after, means the
    // entries belong to that call alone.
    host.log().clear();
    host.log().enable();
    EXPECT_EQ(object->AddRef(), 2u);
    host.log().enable(false);
    EXPECT_EQ(host.log().entries(), std::vector<std::string>{"instance.AddRef"});
    EXPECT_EQ(refCountAt(), 2u);
    EXPECT_EQ(instance->refs(), 4u);  // n + 1 references for refCount n, plus the host's own
    // Brings the count back to 1 so that the Release logged below is the last one.
    EXPECT_EQ(object->Release(), 1u);

    host.log().clear();
    host.log().enable();
    EXPECT_EQ(object->Release(), 0u);
    host.log().enable(false);
    // The block goes back to the allocator before the last two instance references.
    EXPECT_EQ(host.log().entries(), (std::vector<std::string>{"allocator.Free", "instance.Release",
                                                               "instance.Release"}));
    // Two references at creation and one from AddRef make three. They are returned as one by the
    // first Release and two by the last.
    EXPECT_EQ(instance->addRefCalls() - addRefs, 3u);
    EXPECT_EQ(instance->releaseCalls() - releases, 3u);
    EXPECT_EQ(instance->refs(), 1u);
    EXPECT_EQ(host.allocator().liveBlocks(), blocks);
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);
  }
}

TEST_F(LifetimeTest, EveryRequestMakesANewObject) {
  Ref<IComponent> first, second;
  ASSERT_EQ(instance->get(kIFormatDescriptorId, first), kStatusOk);
  ASSERT_EQ(instance->get(kIFormatDescriptorId, second), kStatusOk);
  EXPECT_NE(first.get(), second.get());
  // QueryInterface goes to the instance, which answers through DllGetInterface again.
  Ref<IComponent> third;
  ASSERT_EQ(first->QueryInterface(&kIFormatDescriptorId, third.putVoid()), kStatusOk);
  EXPECT_NE(third.get(), first.get());
  // One block for each of the three objects. The instance itself is not among the allocator's
  // blocks.
  EXPECT_EQ(host.allocator().liveBlocks(), 3u);
}

TEST_F(LifetimeTest, QueryInterfaceAnswersExactlyWhatTheInstanceAnswers) {
  Ref<IComponent> descriptor;
  ASSERT_EQ(instance->get(kIFormatDescriptorId, descriptor), kStatusOk);
  const Guid unknown = guidFromRegistryForm("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  void* object = &host;
  // Enabled only after the descriptor exists, so creating it leaves no entries. The single entry
  // below then shows the request being passed to the instance, with no further host call recorded.
  host.log().enable();
  EXPECT_EQ(descriptor->QueryInterface(&unknown, &object), kErrNoSuchInterface);
  EXPECT_EQ(object, &host);
  EXPECT_EQ(host.log().entries(), std::vector<std::string>{"instance.QueryInterface"});
}

TEST_F(LifetimeTest, FactoryWithoutMemoryTouchesNothing) {
  host.faults().failEvery(standin::HostCall::Alloc);
  const std::uint32_t addRefs = instance->addRefCalls();
  void* object = &host;
  EXPECT_EQ(host.module().getInterface(instance->block(), nullptr, &kIWavReaderId, &object),
            kErrOutOfMemory);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(instance->addRefCalls(), addRefs);
  // An absolute zero works here because the instance is fresh. No reference may be taken before
  // the memory is there, so there is none to give back.
  EXPECT_EQ(instance->releaseCalls(), 0u);
  EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);
}

// At namespace scope because a new-handler takes no arguments and has no other place to report to.
// Tests reset it before counting.
int gHandlerCalls = 0;
// Returns without freeing anything. By the rule for new-handlers, a normal return asks the
// allocating code to try again.
void countingNewHandler() { ++gHandlerCalls; }

TEST_F(LifetimeTest, FactoryRetriesThroughTheNewHandler) {
#if defined(_WIN32)
  // The module carries its own C++ run time on Windows, so the test's new-handler is
  // not the one the module consults.
  GTEST_SKIP() << "the module's new-handler is not reachable from the test on Windows";
#endif
  // Fails two allocations, beginning with the first. Attempts 1 and 2 fail and call the handler
  // once each, attempt 3 succeeds: two handler calls, three requests of equal size.
  host.faults().failNth(standin::HostCall::Alloc, 1, standin::kInjectedFailure, 2);
  gHandlerCalls = 0;
  const std::new_handler previous = std::set_new_handler(countingNewHandler);
  Ref<IComponent> reader;
  const Status status = instance->get(kIWavReaderId, reader);
  // Restored before any check runs, because a failing ASSERT leaves the test at once and would
  // otherwise keep the counting handler installed for later tests.
  std::set_new_handler(previous);
  EXPECT_EQ(status, kStatusOk);
  EXPECT_TRUE(reader);
  EXPECT_EQ(gHandlerCalls, 2);
  const std::vector<std::uint32_t>& sizes = host.allocator().requestSizes();
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], sizes[1]);
  EXPECT_EQ(sizes[1], sizes[2]);
}

[[noreturn]] void throwingNewHandler() {
  ++gHandlerCalls;
  throw std::bad_alloc();
}

// A handler that cannot free memory throws. The module handles no exception and its
// allocation routine carries no unwind entry, so the exception finds no way back
// through the module and the process ends, rather than leaving the host with a call
// cut off half way.
TEST_F(LifetimeTest, AThrowingNewHandlerEndsTheProcess) {
#if defined(_WIN32)
  GTEST_SKIP() << "the module's new-handler is not reachable from the test on Windows";
#endif
  // In this style the child process starts the test program again and runs this test from its
  // beginning, instead of carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child, so the handler it installs never reaches the other tests.
  // Passing needs both an abnormal end and the runtime's terminate message on stderr.
  EXPECT_DEATH(
      {
        host.faults().failEvery(standin::HostCall::Alloc);
        std::set_new_handler(throwingNewHandler);
        void* object = &host;
        try {
          host.module().getInterface(instance->block(), nullptr, &kIWavReaderId, &object);
        } catch (...) {
          // Reached only if the exception passes through the module. Exit code 0 counts as
          // survival, so the death test fails, and this text tells that case from a plain return.
          std::fprintf(stderr, "the exception came back through the module\n");
          std::_Exit(0);
        }
        std::_Exit(0);
      },
      "terminate called after throwing");
}

TEST_F(LifetimeTest, WriterThatCannotGetItsAuxObjectIsNeverHandedOut) {
  // The two failures strike at different stages: the first before the host service exists, the
  // second once it has been made and must be released again.
  for (const standin::HostCall failing : {standin::HostCall::CreateInstance, standin::HostCall::AuxObtain}) {
    SCOPED_TRACE(standin::hostCallName(failing));
    // Without the reset, the CreateInstance fault of the first pass would still be active in the
    // second, and AuxObtain would not be reached.
    host.faults().reset();
    // A code that is not among the module's own status values, so finding it in the result proves
    // that the host's error is passed on unchanged.
    host.faults().failEvery(failing, 0x80041234);
    const std::uint32_t addRefs = instance->addRefCalls();
    const std::uint32_t releases = instance->releaseCalls();
    const std::uint32_t hostObjects = standin::liveHostObjects();
    void* object = &host;
    EXPECT_EQ(host.module().getInterface(instance->block(), nullptr, &kIWavWriterId, &object), 0x80041234u);
    EXPECT_EQ(object, nullptr);
    // Compares the two differences instead of fixed numbers: however many references the failed
    // attempt took, it must return as many.
    EXPECT_EQ(instance->addRefCalls() - addRefs, instance->releaseCalls() - releases);
    EXPECT_EQ(host.allocator().liveBlocks(), 0u);
    EXPECT_EQ(standin::liveHostObjects(), hostObjects);  // the service, if made, was released
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk);
  }
}

TEST_F(LifetimeTest, OperationsStandAtTheirTablePlaces) {
  Ref<IComponent> writer;
  ASSERT_EQ(instance->get(kIWavWriterId, writer), kStatusOk);
  using AddRefFn = std::uint32_t(WAVR_CALL*)(void*);
  using GetObjectFn = Status(WAVR_CALL*)(void*, IComponent**);
  EXPECT_EQ(tableEntry<AddRefFn>(writer.get(), 1)(writer.get()), 2u);
  // Release has the same signature as AddRef, so the one function type serves both slots.
  EXPECT_EQ(tableEntry<AddRefFn>(writer.get(), 2)(writer.get()), 1u);
  // IWavWriter's sixth own operation, GetDefaultAuxObject, hands out the host's object.
  IComponent* aux = nullptr;
  const std::uint32_t auxRefs = host.auxObject().refs();
  // Slots 0 to 2 hold QueryInterface, AddRef and Release, so an interface's own operations start
  // at 3. The sixth has index 5 and stands at slot 8.
  EXPECT_EQ(tableEntry<GetObjectFn>(writer.get(), 3 + 5)(writer.get(), &aux), kStatusOk);
  EXPECT_EQ(aux, &host.auxObject());
  // The object is handed out with one reference added for the caller, which the Release below
  // gives back.
  EXPECT_EQ(host.auxObject().refs(), auxRefs + 1);
  aux->Release();
}

}  // namespace
}  // namespace wavread_test
