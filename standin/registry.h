// The host's registry: entries filed by class id and interface id, each a dictionary
// of keyed values copied when they are put, and a record of every call in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_registry.h"
#include "standin/call_watch.h"
#include "standin/host_object.h"
#include "standin/ref.h"

namespace standin {

// One value of a dictionary: its type code, the bytes it was given, and the size the
// caller passed. Text values (size 0) hold their characters without the terminating zero.
struct RegistryValue {
  std::string key;
  std::uint32_t typeCode = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t size = 0;

  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// One call that reached the registry or one of its dictionaries, with the arguments
// as they arrived (values copied at the time of the call) and the status answered.
struct RegistryCall {
  enum class Kind { GetEntryDictionary, Put };
  Kind kind = Kind::GetEntryDictionary;
  Status status = wavread::kStatusOk;
  // GetEntryDictionary: the entry asked for; Put: the entry of the dictionary.
  Guid classId{};
  Guid interfaceId{};
  // GetEntryDictionary only.
  std::uint32_t registryContext = 0;
  // Put only.
  std::uint32_t typeCode = 0;
  std::vector<std::uint8_t> valueBytes;
  std::uint32_t valueSize = 0;
  std::string keyName;
};

using RegistryJournal = std::vector<RegistryCall>;

// The dictionary of one entry. A key put again keeps its place and takes the new value.
class HostDictionary final : public HostObject<wavread::IHostDictionary> {
 public:
  HostDictionary(const Guid& classId, const Guid& interfaceId, CallWatch& watch,
                 std::shared_ptr<RegistryJournal> journal);

  Status WAVR_CALL DictionaryOp1() override { return wavread::kErrNotSupported; }
  Status WAVR_CALL DictionaryOp2() override { return wavread::kErrNotSupported; }
  Status WAVR_CALL DictionaryOp3() override { return wavread::kErrNotSupported; }
  // Copies the value before it returns: text up to its terminating zero (its size is
  // 0), any other type `valueSize` bytes. Asks the watcher first; a failed Put
  // stores nothing.
  Status WAVR_CALL Put(std::uint32_t typeCode, const void* valueData, std::uint32_t valueSize,
                       const char* keyName) override;

  const Guid& classId() const { return classId_; }
  const Guid& interfaceId() const { return interfaceId_; }
  // The keys in the order they were first put.
  const std::vector<RegistryValue>& values() const { return values_; }
  const RegistryValue* find(std::string_view key) const;

 private:
  Guid classId_;
  Guid interfaceId_;
  CallWatch& watch_;
  std::shared_ptr<RegistryJournal> journal_;
  std::vector<RegistryValue> values_;
};

class HostRegistry final : public HostObject<wavread::IHostRegistry> {
 public:
  HostRegistry(CallWatch& watch);

  Status WAVR_CALL RegistryOp1() override { return wavread::kErrNotSupported; }
  Status WAVR_CALL RegistryOp2() override { return wavread::kErrNotSupported; }
  Status WAVR_CALL RegistryOp3() override { return wavread::kErrNotSupported; }
  Status WAVR_CALL RegistryOp4() override { return wavread::kErrNotSupported; }
  // Stores the entry's dictionary, filing a new entry the first time the pair is asked
  // for. No reference comes with it: the registry keeps its dictionaries for its whole
  // life. `registryContext` is recorded and otherwise not interpreted. Asks the
  // watcher first; on a failure `dictionary` is left as it was.
  Status WAVR_CALL GetEntryDictionary(std::uint32_t registryContext, const Guid* classId,
                                      const Guid* interfaceId,
                                      wavread::IHostDictionary** dictionary) override;

  // The entries in filing order.
  std::vector<const HostDictionary*> entries() const;
  const HostDictionary* find(const Guid& classId, const Guid& interfaceId) const;

  // Every call to the registry and its dictionaries, in order.
  const RegistryJournal& calls() const { return *journal_; }
  void clearCalls() { journal_->clear(); }

 private:
  CallWatch& watch_;
  std::shared_ptr<RegistryJournal> journal_;
  std::vector<Ref<HostDictionary>> dictionaries_;
};

}  // namespace standin
