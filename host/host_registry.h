// IHostRegistry and IHostDictionary: the host's registry of what each class offers,
// filed by class id and interface id, one dictionary of keyed values per entry.
// Operations left out are the host's and never called by the module.
#pragma once

#include "host/component.h"

namespace wavread {

// Type codes of dictionary values.
inline constexpr std::uint32_t kEntryTypeFlag = 6;   // one byte, size 1
inline constexpr std::uint32_t kEntryTypeBlock = 8;  // bytes, size in bytes
inline constexpr std::uint32_t kEntryTypeText = 9;   // zero-terminated text, size 0

class IHostDictionary : public IComponent {
 public:
  virtual Status WAVR_CALL DictionaryOp1() = 0;
  virtual Status WAVR_CALL DictionaryOp2() = 0;
  virtual Status WAVR_CALL DictionaryOp3() = 0;
  // Files a value under `keyName`; the dictionary copies what it needs before it returns.
  virtual Status WAVR_CALL Put(std::uint32_t typeCode, const void* valueData,
                               std::uint32_t valueSize, const char* keyName) = 0;

 protected:
  ~IHostDictionary() = default;
};

class IHostRegistry : public IComponent {
 public:
  virtual Status WAVR_CALL RegistryOp1() = 0;
  virtual Status WAVR_CALL RegistryOp2() = 0;
  virtual Status WAVR_CALL RegistryOp3() = 0;
  virtual Status WAVR_CALL RegistryOp4() = 0;
  // Stores in `dictionary` the dictionary of the entry (classId, interfaceId). No
  // reference comes with it: the registry keeps it.
  virtual Status WAVR_CALL GetEntryDictionary(std::uint32_t registryContext, const Guid* classId,
                                              const Guid* interfaceId,
                                              IHostDictionary** dictionary) = 0;

 protected:
  ~IHostRegistry() = default;
};

}  // namespace wavread
