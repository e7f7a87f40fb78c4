// How the framework reaches the host's part of an instance: the header at its start
// and the instance's own base operations, whose table is the header's first word.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace wavread {

struct ReaderInstance;

inline InstanceHeader& headerOf(ReaderInstance* instance) {
  return *reinterpret_cast<InstanceHeader*>(instance);
}

inline Status instanceQueryInterface(ReaderInstance* instance, const Guid* interfaceId, void** object) {
  return headerOf(instance).baseTable->QueryInterface(instance, interfaceId, object);
}
inline std::uint32_t instanceAddRef(ReaderInstance* instance) {
  return headerOf(instance).baseTable->AddRef(instance);
}
inline std::uint32_t instanceRelease(ReaderInstance* instance) {
  return headerOf(instance).baseTable->Release(instance);
}

}  // namespace wavread
