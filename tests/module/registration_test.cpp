// IRegistrar's Register against the stand-in host's recording registry: the twelve
// host calls with their arguments byte for byte, where a failure ends them, and what
// the registry holds afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "standin/registry.h"
#include "support/module_test.h"

namespace wavread_test {
namespace {

using standin::HostCall;
using standin::RegistryCall;
using Bytes = std::vector<std::uint8_t>;

Bytes textBytes(const char* text) { return Bytes(text, text + std::strlen(text)); }

// The two receptor kinds as the host reads them: the sound receptor kind, then the
// stream receptor kind, 16 bytes each.
const Bytes kUnderstoodBlock = {0x04, 0xC8, 0x28, 0x0D, 0xD0, 0x1A, 0xD0, 0x11, 0xA4, 0x29, 0x00,
                                0x05, 0x02, 0xE8, 0x58, 0x10, 0x06, 0xAD, 0x28, 0x0D, 0xD0, 0x1A,
                                0xD0, 0x11, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10};
const Bytes kProvidedBlock(kUnderstoodBlock.begin(), kUnderstoodBlock.begin() + 16);

struct ExpectedCall {
  RegistryCall::Kind kind;
  const Guid* interfaceId;  // the entry: asked for, or the dictionary's
  std::uint32_t typeCode;
  Bytes value;
  std::uint32_t size;
  const char* key;
};

constexpr auto kGet = RegistryCall::Kind::GetEntryDictionary;
constexpr auto kPut = RegistryCall::Kind::Put;

// The twelve calls of one Register, in order.
const std::vector<ExpectedCall>& expectedCalls() {
  static const std::vector<ExpectedCall> calls = {
      {kGet, &kIFormatDescriptorId, 0, {}, 0, ""},
      {kPut, &kIFormatDescriptorId, 9, textBytes("WAVE"), 0, "Name"},
      {kPut, &kIFormatDescriptorId, 9, textBytes("kQelCfFormat_WAV"), 0, "Format"},
      {kPut, &kIFormatDescriptorId, 9, textBytes("????"), 0, "FileCreator"},
      {kPut, &kIFormatDescriptorId, 9, textBytes("WAVE"), 0, "FileTypes"},
      {kPut, &kIFormatDescriptorId, 9, textBytes("WAVE"), 0, "MacScrapTypes"},
      {kPut, &kIFormatDescriptorId, 9, textBytes("*.wav"), 0, "FileExts"},
      {kGet, &kIWavReaderId, 0, {}, 0, ""},
      {kPut, &kIWavReaderId, 8, kUnderstoodBlock, 32, "UnderstoodReceptors"},
      {kGet, &kIWavWriterId, 0, {}, 0, ""},
      {kPut, &kIWavWriterId, 8, kProvidedBlock, 16, "ProvidedReceptors"},
      {kPut, &kIWavWriterId, 6, Bytes{1}, 1, "HasUI"},
  };
  return calls;
}

Bytes guidBytes(const Guid& guid) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&guid);
  return Bytes(p, p + sizeof(Guid));
}

void expectCall(const RegistryCall& actual, const ExpectedCall& expected, std::uint32_t context,
                Status status) {
  EXPECT_EQ(actual.kind, expected.kind);
  EXPECT_EQ(actual.status, status);
  EXPECT_EQ(guidBytes(actual.classId), guidBytes(kWavReaderClassId));
  EXPECT_EQ(guidBytes(actual.interfaceId), guidBytes(*expected.interfaceId));
  if (expected.kind == kGet) {
    EXPECT_EQ(actual.registryContext, context);
    return;
  }
  EXPECT_EQ(actual.typeCode, expected.typeCode);
  EXPECT_EQ(actual.valueBytes, expected.value);
  EXPECT_EQ(actual.valueSize, expected.size);
  EXPECT_EQ(actual.keyName, expected.key);
}

class RegisterTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    createInstance();
    registrar = makeInterface<IRegistrar>(kIRegistrarId);
    registry = Ref<standin::HostRegistry>::adopt(new standin::HostRegistry(host.watch()));
  }

  // The values the registry holds under `interfaceId`, as (key, type, bytes, size).
  void expectStored(const Guid& interfaceId, std::size_t firstCall, std::size_t endCall) {
    const standin::HostDictionary* dictionary = registry->find(kWavReaderClassId, interfaceId);
    ASSERT_NE(dictionary, nullptr);
    std::vector<const ExpectedCall*> puts;
    for (std::size_t i = firstCall; i < endCall; ++i)
      if (expectedCalls()[i].kind == kPut && expectedCalls()[i].interfaceId == &interfaceId)
        puts.push_back(&expectedCalls()[i]);
    ASSERT_EQ(dictionary->values().size(), puts.size());
    for (std::size_t i = 0; i < puts.size(); ++i) {
      const standin::RegistryValue& value = dictionary->values()[i];
      EXPECT_EQ(value.key, puts[i]->key);
      EXPECT_EQ(value.typeCode, puts[i]->typeCode);
      EXPECT_EQ(value.bytes, puts[i]->value);
      EXPECT_EQ(value.size, puts[i]->size);
    }
  }

  Ref<IRegistrar> registrar;
  Ref<standin::HostRegistry> registry;
};

TEST_F(RegisterTest, TwelveCallsInOrderWithTheirArgumentsByteForByte) {
  const std::size_t blocks = host.allocator().liveBlocks();
  const std::uint64_t allocs = host.allocator().allocCalls();
  const std::uint32_t instanceRefs = instance->refs();

  ASSERT_EQ(registrar->Register(registry.get(), 0x5EED1234), kStatusOk);

  const standin::RegistryJournal& calls = registry->calls();
  ASSERT_EQ(calls.size(), expectedCalls().size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    expectCall(calls[i], expectedCalls()[i], 0x5EED1234, kStatusOk);
  }

  // Filed as three entries in order; the temporary block and byte were copied in time.
  const std::vector<const standin::HostDictionary*> entries = registry->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(guidBytes(entries[0]->interfaceId()), guidBytes(kIFormatDescriptorId));
  EXPECT_EQ(guidBytes(entries[1]->interfaceId()), guidBytes(kIWavReaderId));
  EXPECT_EQ(guidBytes(entries[2]->interfaceId()), guidBytes(kIWavWriterId));
  expectStored(kIFormatDescriptorId, 0, 12);
  expectStored(kIWavReaderId, 0, 12);
  expectStored(kIWavWriterId, 0, 12);

  // Nothing was allocated, kept or referenced.
  EXPECT_EQ(host.allocator().liveBlocks(), blocks);
  EXPECT_EQ(host.allocator().allocCalls(), allocs);
  EXPECT_EQ(instance->refs(), instanceRefs);
  EXPECT_EQ(registry->refs(), 1u);
  EXPECT_EQ(registry->addRefCalls(), 0u);
  for (const standin::HostDictionary* dictionary : entries) {
    EXPECT_EQ(dictionary->addRefCalls(), 0u);
    EXPECT_EQ(dictionary->releaseCalls(), 0u);
  }
}

TEST_F(RegisterTest, RegistryContextReachesEveryDictionaryRequestUnchanged) {
  for (const std::uint32_t context : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(context);
    registry->clearCalls();
    ASSERT_EQ(registrar->Register(registry.get(), context), kStatusOk);
    std::size_t requests = 0;
    for (const RegistryCall& call : registry->calls()) {
      if (call.kind != kGet) continue;
      ++requests;
      EXPECT_EQ(call.registryContext, context);
    }
    EXPECT_EQ(requests, 3u);
  }
}

// Each of the twelve calls in turn fails with its own status: Register answers that
// status, makes no call after it, and what was put before it stays put. Among them the
// failing dictionary request for the reader's entry (call 8: the format descriptor's
// six values stay, no third dictionary is asked for) and the failing Put of FileTypes
// (call 5: MacScrapTypes, FileExts and the later entries are never put).
TEST_F(RegisterTest, TheFirstFailingCallEndsRegisterWithItsStatus) {
  for (std::size_t failing = 0; failing < expectedCalls().size(); ++failing) {
    SCOPED_TRACE("failing call " + std::to_string(failing + 1));
    host.faults().reset();
    registry = Ref<standin::HostRegistry>::adopt(new standin::HostRegistry(host.watch()));
    const RegistryCall::Kind kind = expectedCalls()[failing].kind;
    std::uint64_t nthOfKind = 0;
    for (std::size_t i = 0; i <= failing; ++i) nthOfKind += expectedCalls()[i].kind == kind;
    const Status status = 0x80041100 + static_cast<Status>(failing);
    host.faults().failNth(kind == kGet ? HostCall::RegistryGetEntryDictionary : HostCall::DictionaryPut,
                          nthOfKind, status);

    EXPECT_EQ(registrar->Register(registry.get(), 7), status);

    const standin::RegistryJournal& calls = registry->calls();
    ASSERT_EQ(calls.size(), failing + 1);
    for (std::size_t i = 0; i <= failing; ++i)
      expectCall(calls[i], expectedCalls()[i], 7, i == failing ? status : kStatusOk);
    // Only the entries whose dictionary was handed out were filed.
    std::size_t filed = 0;
    for (std::size_t i = 0; i < failing; ++i) filed += expectedCalls()[i].kind == kGet;
    ASSERT_EQ(registry->entries().size(), filed);
    for (const Guid* entry : {&kIFormatDescriptorId, &kIWavReaderId, &kIWavWriterId})
      if (registry->find(kWavReaderClassId, *entry) != nullptr) expectStored(*entry, 0, failing);
  }
}

TEST_F(RegisterTest, ASecondRegisterPutsTheSameNineValuesAgain) {
  // Called the second time through the raw table, where the host finds Register.
  using RegisterFn = Status(WAVR_CALL*)(void*, IHostRegistry*, std::uint32_t);
  ASSERT_EQ(registrar->Register(registry.get(), 3), kStatusOk);
  ASSERT_EQ(tableEntry<RegisterFn>(registrar.get(), 3)(registrar.get(), registry.get(), 3), kStatusOk);

  const standin::RegistryJournal& calls = registry->calls();
  ASSERT_EQ(calls.size(), 2 * expectedCalls().size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    expectCall(calls[i], expectedCalls()[i % expectedCalls().size()], 3, kStatusOk);
  }
  // The same three entries with the same nine values, nothing doubled.
  EXPECT_EQ(registry->entries().size(), 3u);
  expectStored(kIFormatDescriptorId, 0, 12);
  expectStored(kIWavReaderId, 0, 12);
  expectStored(kIWavWriterId, 0, 12);

  // Another registrar of another instance says exactly the same.
  Ref<standin::HostInstance> other = host.createInstance();
  Ref<IRegistrar> otherRegistrar;
  ASSERT_EQ(other->get(kIRegistrarId, otherRegistrar), kStatusOk);
  auto fresh = Ref<standin::HostRegistry>::adopt(new standin::HostRegistry(host.watch()));
  ASSERT_EQ(otherRegistrar->Register(fresh.get(), 3), kStatusOk);
  ASSERT_EQ(fresh->calls().size(), expectedCalls().size());
  for (std::size_t i = 0; i < fresh->calls().size(); ++i)
    expectCall(fresh->calls()[i], expectedCalls()[i], 3, kStatusOk);
}

}  // namespace
}  // namespace wavread_test
