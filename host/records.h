// The fixed records that cross the module boundary: fixed-width fields only, no
// padding, every offset and size pinned here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/call.h"
#include "host/guid.h"

namespace wavread {

class IHostCallback;
class IHostAllocator;

// The host's table of an instance's base operations: plain functions that take the
// instance as their first argument.
struct InstanceBaseTable {
  std::uint32_t(WAVR_CALL* QueryInterface)(void* instance, const Guid* interfaceId, void** object);
  std::uint32_t(WAVR_CALL* AddRef)(void* instance);
  std::uint32_t(WAVR_CALL* Release)(void* instance);
};

// One record of the class catalogue array that DllGetClassInfo hands to the host.
struct ClassInfoEntry {
  Guid classId;
  std::uint32_t classVersion;
  Guid interfaceId;
  std::uint32_t interfaceVersion;
};
static_assert(sizeof(ClassInfoEntry) == 40);
static_assert(offsetof(ClassInfoEntry, classId) == 0);
static_assert(offsetof(ClassInfoEntry, classVersion) == 16);
static_assert(offsetof(ClassInfoEntry, interfaceId) == 20);
static_assert(offsetof(ClassInfoEntry, interfaceVersion) == 36);

// What the reader asks the host's stream services for.
struct StreamFormatSpec {
  std::uint16_t formatId;   // filled by the host's LookupFormatId
  std::uint16_t alignment;  // not set by the module
  std::uint32_t field4;     // 0
  std::uint32_t field8;     // 1
  std::uint32_t field12;    // 0xFFFFFFFF
  std::uint32_t field16;    // 0x7FFFFFFF
};
static_assert(sizeof(StreamFormatSpec) == 20);
static_assert(offsetof(StreamFormatSpec, formatId) == 0);
static_assert(offsetof(StreamFormatSpec, field4) == 4);
static_assert(offsetof(StreamFormatSpec, field8) == 8);
static_assert(offsetof(StreamFormatSpec, field12) == 12);
static_assert(offsetof(StreamFormatSpec, field16) == 16);

// The host's header at the start of every instance: six pointer-sized words that
// the host fills before it calls the class's initialise callback.
struct InstanceHeader {
  const InstanceBaseTable* baseTable;
  void* hostWord1;
  IHostCallback* hostCallback;
  IHostAllocator* hostAllocator;
  void* hostWord4;
  void* hostWord5;
};
static_assert(sizeof(InstanceHeader) == 6 * sizeof(void*));
static_assert(offsetof(InstanceHeader, hostCallback) == 2 * sizeof(void*));
static_assert(offsetof(InstanceHeader, hostAllocator) == 3 * sizeof(void*));

// What a receptor is told about the sound. It lives inside the instance; receptors
// get a pointer to it and may read it later.
struct SoundDescription {
  std::uint32_t dataOffset;   // first sample byte (0 in sample-data mode once prepared)
  std::uint32_t dataLength;   // number of sample bytes
  std::uint32_t soundStart;
  std::uint32_t reservedA;
  std::uint32_t reservedB;
  std::uint32_t reservedC;
  std::uint32_t reservedD;
  std::uint32_t reservedE;
  std::uint32_t soundEnd;
  std::uint32_t reservedF;
  std::uint32_t frameCount;
  std::uint32_t sampleRate;
  std::uint32_t bytesPerSecond;
  Guid encodingId;
  std::uint32_t bitsPerSample;
  std::uint32_t bytesPerSample;
  std::uint32_t channelCount;
  std::uint32_t blockAlign;
  Guid transferFormatId;
  std::uint8_t formatExtension[256];
};
static_assert(sizeof(SoundDescription) == 356);
static_assert(offsetof(SoundDescription, dataOffset) == 0);
static_assert(offsetof(SoundDescription, dataLength) == 4);
static_assert(offsetof(SoundDescription, soundStart) == 8);
static_assert(offsetof(SoundDescription, reservedA) == 12);
static_assert(offsetof(SoundDescription, reservedB) == 16);
static_assert(offsetof(SoundDescription, reservedC) == 20);
static_assert(offsetof(SoundDescription, reservedD) == 24);
static_assert(offsetof(SoundDescription, reservedE) == 28);
static_assert(offsetof(SoundDescription, soundEnd) == 32);
static_assert(offsetof(SoundDescription, reservedF) == 36);
static_assert(offsetof(SoundDescription, frameCount) == 40);
static_assert(offsetof(SoundDescription, sampleRate) == 44);
static_assert(offsetof(SoundDescription, bytesPerSecond) == 48);
static_assert(offsetof(SoundDescription, encodingId) == 52);
static_assert(offsetof(SoundDescription, bitsPerSample) == 68);
static_assert(offsetof(SoundDescription, bytesPerSample) == 72);
static_assert(offsetof(SoundDescription, channelCount) == 76);
static_assert(offsetof(SoundDescription, blockAlign) == 80);
static_assert(offsetof(SoundDescription, transferFormatId) == 84);
static_assert(offsetof(SoundDescription, formatExtension) == 100);

}  // namespace wavread
