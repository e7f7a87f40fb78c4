// Ties the C++ declarations of host/ to the C header (host/wavread/wavread.h), which is
// written from the interface's tables on its own: every record's size and field
// offsets, every status code, id and flag must agree, or nothing that includes host/
// compiles. The order of the operations in the C++ tables cannot be read at compile
// time; tests/module/c_interface_test.cpp calls every C++ operation through the C tables on
// every target.
#pragma once

#include <cstddef>
#include <type_traits>

#include "host/exports.h"
#include "host/ids.h"
#include "host/module_interfaces.h"
#include "host/receptors.h"
#include "host/records.h"
#include "host/host_registry.h"
#include "host/sound_description.h"
#include "host/status.h"
#include "wavread/wavread.h"

namespace wavread::c_header_check {

// Takes the C record as its second argument, so overload resolution keeps it apart from the
// sameGuid of host/guid.h. That one calls std::memcmp, which a constant expression cannot use;
// this one goes field by field so that static_assert can evaluate it.
constexpr bool sameGuid(const Guid& a, const wavr_Guid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  // Comparing the two arrays with == would compare their addresses, so the bytes are taken one at
  // a time.
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}

// The field must bear the same name in both records. Only place and width are compared, not type:
// a signed and an unsigned 32-bit field at the same offset pass. The # operators put the names
// into the message, such as "Guid::data1 lies where the C header has it". The caller supplies the
// closing semicolon.
#define WAVR_SAME_FIELD(Cxx, C, field)                                     \
  static_assert(offsetof(Cxx, field) == offsetof(C, field) &&              \
                    sizeof(Cxx::field) == sizeof(C::field),                \
                #Cxx "::" #field " lies where the C header has it")

// The size check finds what the field checks miss, such as a member added at the end of one record
// only. A field added to both records needs its own line in its group, or its offset goes
// unchecked.
static_assert(sizeof(Guid) == sizeof(wavr_Guid));
WAVR_SAME_FIELD(Guid, wavr_Guid, data1);
WAVR_SAME_FIELD(Guid, wavr_Guid, data2);
WAVR_SAME_FIELD(Guid, wavr_Guid, data3);
WAVR_SAME_FIELD(Guid, wavr_Guid, data4);

// The host receives these entries as an array through DllGetClassInfoProc, so the size is also the
// step from one entry to the next.
static_assert(sizeof(ClassInfoEntry) == sizeof(wavr_ClassInfoEntry));
WAVR_SAME_FIELD(ClassInfoEntry, wavr_ClassInfoEntry, classId);
WAVR_SAME_FIELD(ClassInfoEntry, wavr_ClassInfoEntry, classVersion);
WAVR_SAME_FIELD(ClassInfoEntry, wavr_ClassInfoEntry, interfaceId);
WAVR_SAME_FIELD(ClassInfoEntry, wavr_ClassInfoEntry, interfaceVersion);

// The two headers are compared only with each other; nothing here ties the number in a name such
// as field4 to the field's real offset.
static_assert(sizeof(StreamFormatSpec) == sizeof(wavr_StreamFormatSpec));
WAVR_SAME_FIELD(StreamFormatSpec, wavr_StreamFormatSpec, formatId);
WAVR_SAME_FIELD(StreamFormatSpec, wavr_StreamFormatSpec, alignment);
WAVR_SAME_FIELD(StreamFormatSpec, wavr_StreamFormatSpec, field4);
WAVR_SAME_FIELD(StreamFormatSpec, wavr_StreamFormatSpec, field8);
WAVR_SAME_FIELD(StreamFormatSpec, wavr_StreamFormatSpec, field12);
WAVR_SAME_FIELD(StreamFormatSpec, wavr_StreamFormatSpec, field16);

// Reserved fields are listed too: two neighbours of equal width swapped in one header leave the
// total size unchanged, and only their offsets show it.
static_assert(sizeof(SoundDescription) == sizeof(wavr_SoundDescription));
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, dataOffset);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, dataLength);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, soundStart);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, reservedA);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, reservedB);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, reservedC);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, reservedD);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, reservedE);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, soundEnd);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, reservedF);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, frameCount);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, sampleRate);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, bytesPerSecond);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, encodingId);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, bitsPerSample);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, bytesPerSample);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, channelCount);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, blockAlign);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, transferFormatId);
WAVR_SAME_FIELD(SoundDescription, wavr_SoundDescription, formatExtension);

// Pins the order of the three slots that begin every interface. Since the macro ignores types, a
// changed parameter list in one header would still pass.
static_assert(sizeof(InstanceBaseTable) == sizeof(wavr_InstanceBaseTable));
WAVR_SAME_FIELD(InstanceBaseTable, wavr_InstanceBaseTable, QueryInterface);
WAVR_SAME_FIELD(InstanceBaseTable, wavr_InstanceBaseTable, AddRef);
WAVR_SAME_FIELD(InstanceBaseTable, wavr_InstanceBaseTable, Release);

static_assert(sizeof(InstanceHeader) == sizeof(wavr_InstanceHeader));
WAVR_SAME_FIELD(InstanceHeader, wavr_InstanceHeader, baseTable);
WAVR_SAME_FIELD(InstanceHeader, wavr_InstanceHeader, hostWord1);
WAVR_SAME_FIELD(InstanceHeader, wavr_InstanceHeader, hostCallback);
WAVR_SAME_FIELD(InstanceHeader, wavr_InstanceHeader, hostAllocator);
WAVR_SAME_FIELD(InstanceHeader, wavr_InstanceHeader, hostWord4);
WAVR_SAME_FIELD(InstanceHeader, wavr_InstanceHeader, hostWord5);

// Holds header and sound as whole records, whose inner fields the groups above check. If one of
// those changes size, later fields here can shift and fail as well, so mend the inner record
// first.
static_assert(sizeof(ReaderInstance) == sizeof(wavr_ReaderInstance));
WAVR_SAME_FIELD(ReaderInstance, wavr_ReaderInstance, header);
WAVR_SAME_FIELD(ReaderInstance, wavr_ReaderInstance, sound);
WAVR_SAME_FIELD(ReaderInstance, wavr_ReaderInstance, fileDataOffset);
WAVR_SAME_FIELD(ReaderInstance, wavr_ReaderInstance, fileDataLength);
WAVR_SAME_FIELD(ReaderInstance, wavr_ReaderInstance, modeFlags);
WAVR_SAME_FIELD(ReaderInstance, wavr_ReaderInstance, compressionId);
// Compares the two named constants with each other; neither is measured against
// sizeof(InstanceHeader) here.
static_assert(kHeaderSize == WAVR_INSTANCE_HEADER_SIZE);

#undef WAVR_SAME_FIELD

static_assert(kModeWholeFile == WAVR_MODE_WHOLE_FILE, "the whole-file bit of modeFlags");
// These codes travel as plain numbers in IHostDictionary::Put, where no layout check could notice
// a difference: kEntryTypeFlag is 6, so the C macro must give 6 too.
static_assert(kEntryTypeFlag == WAVR_ENTRY_TYPE_FLAG);
static_assert(kEntryTypeBlock == WAVR_ENTRY_TYPE_BLOCK);
static_assert(kEntryTypeText == WAVR_ENTRY_TYPE_TEXT);

// Compared by value, one line per code, so a new status needs a line of its own here.
static_assert(kStatusOk == WAVR_STATUS_OK);
static_assert(kErrNotSupported == WAVR_ERR_NOT_SUPPORTED);
static_assert(kErrOutOfMemory == WAVR_ERR_OUT_OF_MEMORY);
static_assert(kErrStillInUse == WAVR_ERR_STILL_IN_USE);
static_assert(kErrNoSuchInterface == WAVR_ERR_NO_SUCH_INTERFACE);
static_assert(kErrNoSuchClass == WAVR_ERR_NO_SUCH_CLASS);
static_assert(kErrStreamNotSet == WAVR_ERR_STREAM_NOT_SET);
static_assert(kErrEndOfStream == WAVR_ERR_END_OF_STREAM);
static_assert(kStatusContinue == WAVR_STATUS_CONTINUE);
static_assert(kErrBadWaveFile == WAVR_ERR_BAD_WAVE_FILE);
static_assert(kErrNoSoundReceptor == WAVR_ERR_NO_SOUND_RECEPTOR);
static_assert(kErrFileAccess == WAVR_ERR_FILE_ACCESS);

// Both constants of each pair must be usable in constant expressions. A single differing hex digit
// in either header stops the build at that pair's line.
static_assert(sameGuid(kNullGuid, wavr_kNullGuid));
static_assert(sameGuid(kWavReaderClassId, wavr_kWavReaderClassId));
static_assert(sameGuid(kClassEntryInterfaceId, wavr_kClassEntryInterfaceId));
static_assert(sameGuid(kIRegistrarId, wavr_kIRegistrarId));
static_assert(sameGuid(kIFormatDescriptorId, wavr_kIFormatDescriptorId));
static_assert(sameGuid(kIWavReaderId, wavr_kIWavReaderId));
static_assert(sameGuid(kISoundDataStreamId, wavr_kISoundDataStreamId));
static_assert(sameGuid(kIWavWriterId, wavr_kIWavWriterId));
static_assert(sameGuid(kISoundReceptorId, wavr_kISoundReceptorId));
static_assert(sameGuid(kSoundReceptorKind, wavr_kSoundReceptorKind));
static_assert(sameGuid(kStreamReceptorKind, wavr_kStreamReceptorKind));
static_assert(sameGuid(kHostServicesClassId, wavr_kHostServicesClassId));
static_assert(sameGuid(kIHostStreamServiceId, wavr_kIHostStreamServiceId));
static_assert(sameGuid(kIFormatIdServiceId, wavr_kIFormatIdServiceId));
static_assert(sameGuid(kIHostAuxServiceId, wavr_kIHostAuxServiceId));
static_assert(sameGuid(kTransferProposalId, wavr_kTransferProposalId));
static_assert(sameGuid(kCompressedWaveId, wavr_kCompressedWaveId));

// The exports and callbacks: the same function pointer types, the convention included.
static_assert(std::is_same_v<InitInstanceProc, wavr_InitInstanceProc>);
// Stricter than the field checks: return type and parameters must be identical types, not merely
// equally wide. On 32-bit Windows the calling convention is part of the type as well.
static_assert(std::is_same_v<TermInstanceProc, wavr_TermInstanceProc>);
// Export types that take Guid or IHostAllocator pointers could not be compared this way, because a
// pointer to a C++ type is a different type from a pointer to its C counterpart.
static_assert(std::is_same_v<DllCanUnloadNowProc, wavr_DllCanUnloadNowProc>);

}  // namespace wavread::c_header_check
