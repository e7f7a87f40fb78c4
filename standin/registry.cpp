// The registry and its dictionaries: filing, copying values, and recording the calls.
#include "standin/registry.h"

#include <cstring>

#include "common/guid_text.h"
#include "common/status_names.h"

namespace standin {
namespace {

// Files values under pairs of class id and interface id and keeps a journal of the calls.
// GetEntryDictionary finds or creates the dictionary of a pair, and Put copies a value into it;
// both append to one journal shared by the registry and its dictionaries. Each describes the call,
// settles its status, logs it, applies it only on success and journals it last, so refused calls
// are recorded too. Lookups are linear scans over vectors that keep filing order.
bool sameEntry(const HostDictionary& dictionary, const Guid& classId, const Guid& interfaceId) {
  return wavread::sameGuid(dictionary.classId(), classId) &&
         wavread::sameGuid(dictionary.interfaceId(), interfaceId);
}

// The bytes a Put hands over: text up to its terminating zero, whatever the size
// says; any other type exactly `valueSize` bytes.
std::vector<std::uint8_t> valueBytesOf(std::uint32_t typeCode, const void* valueData,
                                       std::uint32_t valueSize) {
  // Put calls this before it checks its arguments, so a null value has to be handled here even
  // when the size is not 0.
  if (valueData == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(valueData);
  // Text "abc" passed with size 0 yields 3 bytes, while another type with size 4 yields 4. Text
  // must therefore be terminated.
  const std::size_t length = typeCode == wavread::kEntryTypeText
                                 ? std::strlen(static_cast<const char*>(valueData))
                                 : valueSize;
  return {bytes, bytes + length};
}

}  // namespace

HostDictionary::HostDictionary(const Guid& classId, const Guid& interfaceId, CallWatch& watch,
                               std::shared_ptr<RegistryJournal> journal)
    : classId_(classId), interfaceId_(interfaceId), watch_(watch),
      journal_(std::move(journal)) {}

Status WAVR_CALL HostDictionary::Put(std::uint32_t typeCode, const void* valueData,
                                     std::uint32_t valueSize, const char* keyName) {
  RegistryCall call;
  call.kind = RegistryCall::Kind::Put;
  call.classId = classId_;
  call.interfaceId = interfaceId_;
  call.typeCode = typeCode;
  call.valueBytes = valueBytesOf(typeCode, valueData, valueSize);
  call.valueSize = valueSize;
  call.keyName = keyName != nullptr ? keyName : "";

  if (const auto decision = watch_.onCall(HostCall::DictionaryPut); decision.failure)
    call.status = *decision.failure;
  else if (keyName == nullptr || (valueData == nullptr && valueSize != 0))
    call.status = wavread::kErrNotSupported;

  if (watch_.logging()) {
    watch_.record("dictionary.Put(" + std::to_string(typeCode) + "," + std::to_string(valueSize) +
                "," + call.keyName + ")" +
                (call.status == wavread::kStatusOk ? "" : " -> " + common::statusHex(call.status)));
  }
  if (call.status == wavread::kStatusOk) {
    RegistryValue value{call.keyName, typeCode, call.valueBytes, valueSize};
    RegistryValue* existing = nullptr;
    for (RegistryValue& kept : values_)
      if (kept.key == value.key) existing = &kept;
    if (existing != nullptr)
      *existing = std::move(value);
    else
      values_.push_back(std::move(value));
  }
  const Status status = call.status;
  journal_->push_back(std::move(call));
  return status;
}

// The result points into the vector, so a later Put of a new key may invalidate it. An unknown key
// gives null.
const RegistryValue* HostDictionary::find(std::string_view key) const {
  for (const RegistryValue& value : values_)
    if (value.key == key) return &value;
  return nullptr;
}

HostRegistry::HostRegistry(CallWatch& watch)
    : watch_(watch), journal_(std::make_shared<RegistryJournal>()) {}

Status WAVR_CALL HostRegistry::GetEntryDictionary(std::uint32_t registryContext,
                                                  const Guid* classId, const Guid* interfaceId,
                                                  wavread::IHostDictionary** dictionary) {
  RegistryCall call;
  call.kind = RegistryCall::Kind::GetEntryDictionary;
  call.registryContext = registryContext;
  if (classId != nullptr) call.classId = *classId;
  if (interfaceId != nullptr) call.interfaceId = *interfaceId;

  if (const auto decision = watch_.onCall(HostCall::RegistryGetEntryDictionary); decision.failure)
    call.status = *decision.failure;
  else if (classId == nullptr || interfaceId == nullptr || dictionary == nullptr)
    call.status = wavread::kErrNotSupported;

  if (watch_.logging()) {
    watch_.record("registry.GetEntryDictionary(" + std::to_string(registryContext) + "," +
                common::guidText(call.classId) + "," + common::guidText(call.interfaceId) + ")" +
                (call.status == wavread::kStatusOk ? "" : " -> " + common::statusHex(call.status)));
  }
  if (call.status == wavread::kStatusOk) {
    HostDictionary* found = nullptr;
    for (const Ref<HostDictionary>& kept : dictionaries_)
      if (sameEntry(*kept, *classId, *interfaceId)) found = kept.get();
    if (found == nullptr) {
      dictionaries_.push_back(Ref<HostDictionary>::adopt(
          new HostDictionary(*classId, *interfaceId, watch_, journal_)));
      found = dictionaries_.back().get();
    }
    *dictionary = found;
  }
  const Status status = call.status;
  journal_->push_back(std::move(call));
  return status;
}

// The pointers carry no references; they are good only while the registry keeps its dictionaries.
std::vector<const HostDictionary*> HostRegistry::entries() const {
  std::vector<const HostDictionary*> result;
  for (const Ref<HostDictionary>& kept : dictionaries_) result.push_back(kept.get());
  return result;
}

// Unlike GetEntryDictionary, this files nothing and leaves the journal and the fault plan
// untouched, so looking does not alter what is recorded.
const HostDictionary* HostRegistry::find(const Guid& classId, const Guid& interfaceId) const {
  for (const Ref<HostDictionary>& kept : dictionaries_)
    if (sameEntry(*kept, classId, interfaceId)) return kept.get();
  return nullptr;
}

}  // namespace standin
