// The module's exported entry points, as the host resolves them by name.
#pragma once

#include "host/component.h"
#include "host/host_allocator.h"
#include "host/records.h"

namespace wavread {

using InitInstanceProc = Status(WAVR_CALL*)(void* instance);
using TermInstanceProc = void(WAVR_CALL*)(void* instance);

using DllGetClassInfoProc = Status(WAVR_CALL*)(IHostAllocator* allocator, ClassInfoEntry** entries);
using DllGetClassFormProc = Status(WAVR_CALL*)(const Guid* classId, std::uint32_t* instanceSize,
                                               InitInstanceProc* initProc, TermInstanceProc* termProc);
using DllGetInterfaceProc = Status(WAVR_CALL*)(void* instance, const Guid* classId,
                                               const Guid* interfaceId, void** object);
using DllCanUnloadNowProc = Status(WAVR_CALL*)();
using DllGetClassObjectProc = Status(WAVR_CALL*)(const Guid* classId, const Guid* interfaceId,
                                                 void** object);
using DllMainProc = int(WAVR_CALL*)(void* moduleInstance, std::uint32_t reason, void* reserved);

}  // namespace wavread
