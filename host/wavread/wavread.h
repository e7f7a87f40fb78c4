/* wavread.h: the binary interface between a host application and the WAVRead module,
 * in plain C. Valid C99, C11 and later, and C++ of any standard; every name begins
 * with wavr_ (types, ids) or WAVR_ (macros: status codes, flags, the calling
 * convention). A host in C, or in C++ on a standard older than C++20, needs this
 * header alone.
 *
 * What it declares, in this order: the calling convention; status codes; GUIDs and
 * every id of the interface; the records that cross the boundary (class catalogue
 * entry, stream format spec, sound description, instance header and instance); every
 * operation table, host side and module side; the exported functions.
 *
 * Tables. An object is a struct whose first member points to its table; a table is a
 * struct of function pointers in slot order, and every operation takes the object
 * itself as its first argument:
 *
 *     reader->table->GetReceptorKindCount(reader, &count);
 *
 * The first three slots of every table are QueryInterface, AddRef and Release. The
 * comments number the operations after them (1 = the first after the base three).
 * Every operation returns a wavr_Status (0 for success) except AddRef and Release,
 * which return the new reference count, Alloc, which returns the block, and the
 * terminate callback, which returns nothing.
 *
 * References. An out argument that returns an object carries a reference for the
 * caller; an object that keeps another takes a reference of its own; the view handed
 * over by TakeStream comes without one. Pointer arguments are not tested for null
 * unless a comment says so.
 *
 * Exceptions. None may cross the boundary in either direction: the module raises none,
 * and a host callback must not let one (C++ or structured) leave it into the module. A
 * host that catches one its own callback raised during a module call may afterwards
 * only take the source back and release the interface objects and the instance; the
 * abandoned call's references are never given back, so the module stays loaded.
 *
 * Layout. All integers are little-endian (every target of the module is), GUIDs are in
 * the Windows layout, and no record has padding. Only the instance header's six words
 * are pointer-sized, so the instance is 408 bytes on 32-bit targets and 432 on 64-bit
 * ones; everything else has the same size everywhere. The static assertions at the
 * end of each group pin every offset. */
#ifndef WAVR_WAVREAD_H
#define WAVR_WAVREAD_H

#include <stddef.h>
#include <stdint.h>

/* ---- Calling convention ------------------------------------------------------- */

/* Every operation, export and callback is stdcall on 32-bit Windows (the callee pops
 * its arguments, so a slot called with the wrong arguments unbalances the stack) and
 * the platform's default everywhere else. Each compiler is recognised by its own
 * macros: Microsoft's compiler and clang-cl define _M_IX86 (and not __i386__), GCC and
 * Clang targeting MinGW define _WIN32 and __i386__. */
#if defined(_M_IX86) || (defined(_WIN32) && defined(__i386__))
#define WAVR_CALL __stdcall
#else
#define WAVR_CALL
#endif

/* A static assertion in every language mode: C11 and C++11 have their own, C99 and
 * older C++ get an array type of negative size for a broken condition. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define WAVR_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#define WAVR_CONSTANT static constexpr
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define WAVR_STATIC_ASSERT(condition, name) _Static_assert(condition, #name)
#define WAVR_CONSTANT static const
#else
#define WAVR_STATIC_ASSERT(condition, name) typedef char wavr_assert_##name[(condition) ? 1 : -1]
#define WAVR_CONSTANT static const
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ------------------------------------------------------------- */

/* The same numbers on every target. Every code but 0 has the high bit set,
 * WAVR_STATUS_CONTINUE included: compare with the codes, never test the sign. */
typedef uint32_t wavr_Status;

#define WAVR_STATUS_OK              ((wavr_Status)0x00000000u)
#define WAVR_ERR_NOT_SUPPORTED      ((wavr_Status)0x80040001u) /* operation or argument not supported */
#define WAVR_ERR_OUT_OF_MEMORY      ((wavr_Status)0x80040002u) /* the host's allocator gave nothing */
#define WAVR_ERR_STILL_IN_USE       ((wavr_Status)0x80040003u) /* DllCanUnloadNow: objects alive */
#define WAVR_ERR_NO_SUCH_INTERFACE  ((wavr_Status)0x80040004u)
#define WAVR_ERR_NO_SUCH_CLASS      ((wavr_Status)0x80040005u)
#define WAVR_ERR_STREAM_NOT_SET     ((wavr_Status)0x8004000Au) /* the view has no inner stream */
#define WAVR_ERR_END_OF_STREAM      ((wavr_Status)0x80040054u) /* a host stream delivered fewer bytes than asked */
#define WAVR_STATUS_CONTINUE        ((wavr_Status)0x800403A0u) /* a piece was pushed, more remains */
#define WAVR_ERR_BAD_WAVE_FILE      ((wavr_Status)0x800412C2u)
#define WAVR_ERR_NO_SOUND_RECEPTOR  ((wavr_Status)0x800412C3u)
#define WAVR_ERR_FILE_ACCESS        ((wavr_Status)0x80041001u) /* a host stream's file cannot be opened, read or flushed */

/* ---- GUIDs and ids -------------------------------------------------------------- */

/* A little-endian 32-bit word, two little-endian 16-bit words, eight bytes. Two GUIDs
 * are equal when all 16 bytes are. */
typedef struct wavr_Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} wavr_Guid;
WAVR_STATIC_ASSERT(sizeof(wavr_Guid) == 16, guid_size);

/* {d1-d2-d3-b0b1-b2b3b4b5b6b7} as an initialiser. */
#define WAVR_GUID_INIT(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  { d1, d2, d3, { b0, b1, b2, b3, b4, b5, b6, b7 } }

WAVR_CONSTANT wavr_Guid wavr_kNullGuid = WAVR_GUID_INIT(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

/* The module's one class, WavReaderClass: {677F0AE0-9621-11CF-B738-00AA00427621}. */
WAVR_CONSTANT wavr_Guid wavr_kWavReaderClassId =
    WAVR_GUID_INIT(0x677F0AE0, 0x9621, 0x11CF, 0xB7, 0x38, 0x00, 0xAA, 0x00, 0x42, 0x76, 0x21);
/* The interface id of the class's own catalogue entry (the component-object model's
 * class-factory id, not an interface of the class): {00000001-0000-0000-C000-000000000046}. */
WAVR_CONSTANT wavr_Guid wavr_kClassEntryInterfaceId =
    WAVR_GUID_INIT(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

/* The class's six interfaces, in catalogue order. */
/* {AC3E7803-0002-8FE5-0000-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIRegistrarId =
    WAVR_GUID_INIT(0xAC3E7803, 0x0002, 0x8FE5, 0x00, 0x00, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0FA45856-33C1-11CF-B96E-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIFormatDescriptorId =
    WAVR_GUID_INIT(0x0FA45856, 0x33C1, 0x11CF, 0xB9, 0x6E, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {573C95EA-8C6B-11CF-8B95-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIWavReaderId =
    WAVR_GUID_INIT(0x573C95EA, 0x8C6B, 0x11CF, 0x8B, 0x95, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0D28C354-1AD0-11D0-A429-000502E85810} */
WAVR_CONSTANT wavr_Guid wavr_kISoundDataStreamId =
    WAVR_GUID_INIT(0x0D28C354, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);
/* {B8B0D2C4-7356-11CF-895C-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIWavWriterId =
    WAVR_GUID_INIT(0xB8B0D2C4, 0x7356, 0x11CF, 0x89, 0x5C, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0D28C804-1AD0-11D0-A429-000502E85810} */
WAVR_CONSTANT wavr_Guid wavr_kISoundReceptorId =
    WAVR_GUID_INIT(0x0D28C804, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);

/* Receptor kinds. The sound receptor kind is also the id of ISoundReceptor. */
WAVR_CONSTANT wavr_Guid wavr_kSoundReceptorKind =
    WAVR_GUID_INIT(0x0D28C804, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);
/* {0D28AD06-1AD0-11D0-A429-000502E85810} */
WAVR_CONSTANT wavr_Guid wavr_kStreamReceptorKind =
    WAVR_GUID_INIT(0x0D28AD06, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);

/* The host class that supplies the services the module asks the host callback for
 * ({F3C0E046-33C0-11CF-B96E-080007160DC3}), and the three services' interface ids. */
WAVR_CONSTANT wavr_Guid wavr_kHostServicesClassId =
    WAVR_GUID_INIT(0xF3C0E046, 0x33C0, 0x11CF, 0xB9, 0x6E, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {2253DDA6-CA88-11CF-AD29-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIHostStreamServiceId =
    WAVR_GUID_INIT(0x2253DDA6, 0xCA88, 0x11CF, 0xAD, 0x29, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0DC991D2-CA88-11CF-AD29-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIFormatIdServiceId =
    WAVR_GUID_INIT(0x0DC991D2, 0xCA88, 0x11CF, 0xAD, 0x29, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {45F459C4-4B54-11CF-9244-080007160DC3} */
WAVR_CONSTANT wavr_Guid wavr_kIHostAuxServiceId =
    WAVR_GUID_INIT(0x45F459C4, 0x4B54, 0x11CF, 0x92, 0x44, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);

/* The negotiation: the reader proposes the whole file with this transfer format id
 * ({6A5293A2-0810-11D0-B28A-000502E85810}); a receptor that answers the null GUID asks
 * for the sample data alone. */
WAVR_CONSTANT wavr_Guid wavr_kTransferProposalId =
    WAVR_GUID_INIT(0x6A5293A2, 0x0810, 0x11D0, 0xB2, 0x8A, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);
/* The encoding offered for any format tag but 1 (PCM): {879AB785-506F-11D0-8420-00AA00B4DAA4}. */
WAVR_CONSTANT wavr_Guid wavr_kCompressedWaveId =
    WAVR_GUID_INIT(0x879AB785, 0x506F, 0x11D0, 0x84, 0x20, 0x00, 0xAA, 0x00, 0xB4, 0xDA, 0xA4);

/* The format name the reader asks the format-id service for. */
#define WAVR_WAVE_FORMAT_NAME "kQelCfFormat_WAV"

/* ---- Objects ------------------------------------------------------------------ */

typedef struct wavr_IComponent wavr_IComponent;
typedef struct wavr_IHostAllocator wavr_IHostAllocator;
typedef struct wavr_IHostCallback wavr_IHostCallback;
typedef struct wavr_IHostStream wavr_IHostStream;
typedef struct wavr_IHostStreamService wavr_IHostStreamService;
typedef struct wavr_IFormatIdService wavr_IFormatIdService;
typedef struct wavr_IHostAuxService wavr_IHostAuxService;
typedef struct wavr_IHostDictionary wavr_IHostDictionary;
typedef struct wavr_IHostRegistry wavr_IHostRegistry;
typedef struct wavr_IReceptor wavr_IReceptor;
typedef struct wavr_ISoundReceptor wavr_ISoundReceptor;
typedef struct wavr_IStreamReceptor wavr_IStreamReceptor;
typedef struct wavr_IRegistrar wavr_IRegistrar;
typedef struct wavr_IFormatDescriptor wavr_IFormatDescriptor;
typedef struct wavr_ISoundDataStream wavr_ISoundDataStream;
typedef struct wavr_IWavReader wavr_IWavReader;
typedef struct wavr_IWavWriter wavr_IWavWriter;

/* ---- Records -------------------------------------------------------------------- */

/* One record of the class catalogue that DllGetClassInfo hands over (40 bytes). The
 * array holds the class's own entry (interface id wavr_kClassEntryInterfaceId), the six
 * interface entries in catalogue order, and a terminator whose class id and interface id
 * are all zero bytes; the terminator's two version words mean nothing and are written
 * as zero. The array is one block of the allocator passed to
 * DllGetClassInfo and belongs to the caller, who frees it with that allocator. */
typedef struct wavr_ClassInfoEntry {
  wavr_Guid classId;
  uint32_t classVersion;
  wavr_Guid interfaceId;
  uint32_t interfaceVersion;
} wavr_ClassInfoEntry;
WAVR_STATIC_ASSERT(sizeof(wavr_ClassInfoEntry) == 40, class_info_entry_size);
WAVR_STATIC_ASSERT(offsetof(wavr_ClassInfoEntry, classId) == 0, class_info_class_id);
WAVR_STATIC_ASSERT(offsetof(wavr_ClassInfoEntry, classVersion) == 16, class_info_class_version);
WAVR_STATIC_ASSERT(offsetof(wavr_ClassInfoEntry, interfaceId) == 20, class_info_interface_id);
WAVR_STATIC_ASSERT(offsetof(wavr_ClassInfoEntry, interfaceVersion) == 36, class_info_interface_version);

/* What the reader hands the host's format-id and stream services (20 bytes). The
 * format-id service fills formatId; the other values are fixed. */
typedef struct wavr_StreamFormatSpec {
  uint16_t formatId;  /* filled by LookupFormatId */
  uint16_t alignment; /* not set by the module */
  uint32_t field4;    /* 0 */
  uint32_t field8;    /* 1 */
  uint32_t field12;   /* 0xFFFFFFFF */
  uint32_t field16;   /* 0x7FFFFFFF */
} wavr_StreamFormatSpec;
WAVR_STATIC_ASSERT(sizeof(wavr_StreamFormatSpec) == 20, stream_format_spec_size);
WAVR_STATIC_ASSERT(offsetof(wavr_StreamFormatSpec, formatId) == 0, spec_format_id);
WAVR_STATIC_ASSERT(offsetof(wavr_StreamFormatSpec, alignment) == 2, spec_alignment);
WAVR_STATIC_ASSERT(offsetof(wavr_StreamFormatSpec, field4) == 4, spec_field4);
WAVR_STATIC_ASSERT(offsetof(wavr_StreamFormatSpec, field8) == 8, spec_field8);
WAVR_STATIC_ASSERT(offsetof(wavr_StreamFormatSpec, field12) == 12, spec_field12);
WAVR_STATIC_ASSERT(offsetof(wavr_StreamFormatSpec, field16) == 16, spec_field16);

/* What a receptor is told about the sound (356 bytes). It lives inside the instance;
 * SetDescription hands a pointer to it, never a copy, so a receptor that reads it later
 * sees the current contents. Positions count from the first sample byte in sample-data
 * mode and from the file's first byte in whole-file mode. */
typedef struct wavr_SoundDescription {
  uint32_t dataOffset;     /* first sample byte: 0 in sample-data mode once prepared */
  uint32_t dataLength;     /* the data chunk's declared size */
  uint32_t soundStart;     /* = dataOffset */
  uint32_t reservedA;      /* 0 */
  uint32_t reservedB;      /* 0 */
  uint32_t reservedC;      /* 0 */
  uint32_t reservedD;      /* 0 */
  uint32_t reservedE;      /* 0 */
  uint32_t soundEnd;       /* dataOffset + dataLength */
  uint32_t reservedF;      /* 0 */
  uint32_t frameCount;     /* dataLength / (channels x bits / 8), truncated */
  uint32_t sampleRate;
  uint32_t bytesPerSecond;
  wavr_Guid encodingId;    /* the receptor's answer in argument 9 of NegotiateFormat */
  uint32_t bitsPerSample;
  uint32_t bytesPerSample; /* bitsPerSample / 8, fraction dropped */
  uint32_t channelCount;
  uint32_t blockAlign;
  wavr_Guid transferFormatId; /* null in sample-data mode, wavr_kTransferProposalId in whole-file mode */
  uint8_t formatExtension[256]; /* the format chunk's extension bytes; no length is kept */
} wavr_SoundDescription;
WAVR_STATIC_ASSERT(sizeof(wavr_SoundDescription) == 356, sound_description_size);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, dataOffset) == 0, sound_data_offset);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, dataLength) == 4, sound_data_length);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, soundStart) == 8, sound_sound_start);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, reservedA) == 12, sound_reserved_a);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, reservedB) == 16, sound_reserved_b);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, reservedC) == 20, sound_reserved_c);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, reservedD) == 24, sound_reserved_d);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, reservedE) == 28, sound_reserved_e);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, soundEnd) == 32, sound_sound_end);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, reservedF) == 36, sound_reserved_f);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, frameCount) == 40, sound_frame_count);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, sampleRate) == 44, sound_sample_rate);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, bytesPerSecond) == 48, sound_bytes_per_second);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, encodingId) == 52, sound_encoding_id);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, bitsPerSample) == 68, sound_bits_per_sample);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, bytesPerSample) == 72, sound_bytes_per_sample);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, channelCount) == 76, sound_channel_count);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, blockAlign) == 80, sound_block_align);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, transferFormatId) == 84, sound_transfer_format_id);
WAVR_STATIC_ASSERT(offsetof(wavr_SoundDescription, formatExtension) == 100, sound_format_extension);

/* The instance's base operations, which the host implements: plain functions that take
 * the instance block. QueryInterface must answer the six interface ids of the class by
 * calling DllGetInterface(instance, classId or null, interfaceId, object). */
typedef struct wavr_InstanceBaseTable {
  wavr_Status(WAVR_CALL *QueryInterface)(void *instance, const wavr_Guid *interfaceId, void **object);
  uint32_t(WAVR_CALL *AddRef)(void *instance);
  uint32_t(WAVR_CALL *Release)(void *instance);
} wavr_InstanceBaseTable;

/* The host's header at the start of every instance: six pointer-sized words that the
 * host fills before it calls the initialise callback. The module reads baseTable,
 * hostCallback and hostAllocator and never touches the other three. */
typedef struct wavr_InstanceHeader {
  const wavr_InstanceBaseTable *baseTable;
  void *hostWord1;
  wavr_IHostCallback *hostCallback;
  wavr_IHostAllocator *hostAllocator;
  void *hostWord4;
  void *hostWord5;
} wavr_InstanceHeader;
WAVR_STATIC_ASSERT(sizeof(wavr_InstanceHeader) == 6 * sizeof(void *), instance_header_size);
WAVR_STATIC_ASSERT(offsetof(wavr_InstanceHeader, hostWord1) == 1 * sizeof(void *), header_word1);
WAVR_STATIC_ASSERT(offsetof(wavr_InstanceHeader, hostCallback) == 2 * sizeof(void *), header_host_callback);
WAVR_STATIC_ASSERT(offsetof(wavr_InstanceHeader, hostAllocator) == 3 * sizeof(void *), header_host_allocator);
WAVR_STATIC_ASSERT(offsetof(wavr_InstanceHeader, hostWord5) == 5 * sizeof(void *), header_word5);

/* modeFlags bit set by the reader when the receptor chose whole-file mode in the
 * negotiation, cleared when it chose sample-data mode; other bits are kept as found. */
#define WAVR_MODE_WHOLE_FILE 0x2u

/* The instance of WavReaderClass, as DllGetClassForm sizes it: the host allocates it,
 * fills the header and calls the initialise callback, which clears sound,
 * fileDataOffset and fileDataLength and leaves the rest as the host left it. */
typedef struct wavr_ReaderInstance {
  wavr_InstanceHeader header;
  wavr_SoundDescription sound; /* handed to receptors by address */
  uint32_t fileDataOffset;     /* absolute position of the first sample byte */
  uint32_t fileDataLength;     /* number of sample bytes */
  uint32_t modeFlags;          /* WAVR_MODE_WHOLE_FILE */
  wavr_Guid compressionId;     /* null for PCM, wavr_kCompressedWaveId for any other format tag */
} wavr_ReaderInstance;
#define WAVR_INSTANCE_HEADER_SIZE (6 * sizeof(void *))
WAVR_STATIC_ASSERT(offsetof(wavr_ReaderInstance, sound) == WAVR_INSTANCE_HEADER_SIZE, instance_sound);
WAVR_STATIC_ASSERT(offsetof(wavr_ReaderInstance, fileDataOffset) == WAVR_INSTANCE_HEADER_SIZE + 356, instance_file_data_offset);
WAVR_STATIC_ASSERT(offsetof(wavr_ReaderInstance, fileDataLength) == WAVR_INSTANCE_HEADER_SIZE + 360, instance_file_data_length);
WAVR_STATIC_ASSERT(offsetof(wavr_ReaderInstance, modeFlags) == WAVR_INSTANCE_HEADER_SIZE + 364, instance_mode_flags);
WAVR_STATIC_ASSERT(offsetof(wavr_ReaderInstance, compressionId) == WAVR_INSTANCE_HEADER_SIZE + 368, instance_compression_id);
WAVR_STATIC_ASSERT(sizeof(wavr_ReaderInstance) == WAVR_INSTANCE_HEADER_SIZE + 384, instance_size);
/* The two widths spelled out: 408 bytes (modeFlags at 388) and 432 bytes (at 412). */
WAVR_STATIC_ASSERT(sizeof(void *) != 4 || (sizeof(wavr_ReaderInstance) == 408 &&
                                           offsetof(wavr_ReaderInstance, fileDataOffset) == 380 &&
                                           offsetof(wavr_ReaderInstance, modeFlags) == 388),
                   instance_layout_32);
WAVR_STATIC_ASSERT(sizeof(void *) != 8 || (sizeof(wavr_ReaderInstance) == 432 &&
                                           offsetof(wavr_ReaderInstance, fileDataOffset) == 404 &&
                                           offsetof(wavr_ReaderInstance, modeFlags) == 412),
                   instance_layout_64);

/* ---- Tables: the host's side ----------------------------------------------------- */

/* The three base operations, at the head of every table. QueryInterface stores the
 * other interface, with a reference for the caller; AddRef and Release return the new
 * count (0: the object ended). */
#define WAVR_BASE_OPERATIONS(Self)                                                        \
  wavr_Status(WAVR_CALL *QueryInterface)(Self * self, const wavr_Guid *interfaceId,       \
                                         void **object);                                  \
  uint32_t(WAVR_CALL *AddRef)(Self * self);                                               \
  uint32_t(WAVR_CALL *Release)(Self * self)

/* Any object seen only through its base operations: a source, the auxiliary object. */
typedef struct wavr_IComponentTable {
  WAVR_BASE_OPERATIONS(wavr_IComponent);
} wavr_IComponentTable;
struct wavr_IComponent {
  const wavr_IComponentTable *table;
};

/* The host's memory. The module allocates every interface object, and the class
 * catalogue array, here. */
typedef struct wavr_IHostAllocatorTable {
  WAVR_BASE_OPERATIONS(wavr_IHostAllocator);
  /* 1: a block of at least size bytes, aligned at least to the pointer size, or null */
  void *(WAVR_CALL *Alloc)(wavr_IHostAllocator *self, uint32_t size);
  /* 2: gives back a block that Alloc returned */
  wavr_Status(WAVR_CALL *Free)(wavr_IHostAllocator *self, void *block);
} wavr_IHostAllocatorTable;
struct wavr_IHostAllocator {
  const wavr_IHostAllocatorTable *table;
};

/* The host's factory for its services (wavr_kHostServicesClassId with one of the three
 * service ids). */
typedef struct wavr_IHostCallbackTable {
  WAVR_BASE_OPERATIONS(wavr_IHostCallback);
  /* 1: status 0 with a referenced object, or a failure with nothing to release */
  wavr_Status(WAVR_CALL *CreateInstance)(wavr_IHostCallback *self, const wavr_Guid *classId,
                                         const wavr_Guid *interfaceId, void **object);
} wavr_IHostCallbackTable;
struct wavr_IHostCallback {
  const wavr_IHostCallbackTable *table;
};

/* A host byte stream. Positions are unsigned 32-bit byte offsets from the file's first
 * byte. The module's view (wavr_ISoundDataStream) has the same ten operations at the
 * same places. */
typedef struct wavr_IHostStreamTable {
  WAVR_BASE_OPERATIONS(wavr_IHostStream);
  /* 1: opens; the two mode values are the host's (the reader passes 0, 2; the writer 2, 0) */
  wavr_Status(WAVR_CALL *Open)(wavr_IHostStream *self, uint32_t first, uint32_t second);
  /* 2 */
  wavr_Status(WAVR_CALL *Close)(wavr_IHostStream *self);
  /* 3: reads up to count bytes and stores how many came in delivered; fewer than asked
   *    is the end of the stream (WAVR_ERR_END_OF_STREAM) */
  wavr_Status(WAVR_CALL *Read)(wavr_IHostStream *self, void *buffer, uint32_t count, uint32_t *delivered);
  /* 4, 5: the host's; only passed on by the view */
  wavr_Status(WAVR_CALL *StreamOp4)(wavr_IHostStream *self, uint32_t a, uint32_t b, uint32_t c);
  wavr_Status(WAVR_CALL *StreamOp5)(wavr_IHostStream *self, uint32_t a, uint32_t b, uint32_t c);
  /* 6: stores the current position */
  wavr_Status(WAVR_CALL *GetPosition)(wavr_IHostStream *self, uint32_t *position);
  /* 7: moves to an absolute position */
  wavr_Status(WAVR_CALL *SetPosition)(wavr_IHostStream *self, uint32_t position);
  /* 8: stores the end (never called on a host stream by the module) */
  wavr_Status(WAVR_CALL *GetEnd)(wavr_IHostStream *self, uint32_t *end);
  /* 9 */
  wavr_Status(WAVR_CALL *Flush)(wavr_IHostStream *self);
  /* 10: the host's; only passed on by the view */
  wavr_Status(WAVR_CALL *StreamOp10)(wavr_IHostStream *self, uint32_t a, uint32_t b);
} wavr_IHostStreamTable;
struct wavr_IHostStream {
  const wavr_IHostStreamTable *table;
};

/* Makes host streams. Operations 1 to 6 are the host's and never called by the module. */
typedef struct wavr_IHostStreamServiceTable {
  WAVR_BASE_OPERATIONS(wavr_IHostStreamService);
  wavr_Status(WAVR_CALL *ServiceOp1)(wavr_IHostStreamService *self);
  wavr_Status(WAVR_CALL *ServiceOp2)(wavr_IHostStreamService *self);
  wavr_Status(WAVR_CALL *ServiceOp3)(wavr_IHostStreamService *self);
  wavr_Status(WAVR_CALL *ServiceOp4)(wavr_IHostStreamService *self);
  wavr_Status(WAVR_CALL *ServiceOp5)(wavr_IHostStreamService *self);
  wavr_Status(WAVR_CALL *ServiceOp6)(wavr_IHostStreamService *self);
  /* 7: a referenced, not yet opened stream over the bytes of source */
  wavr_Status(WAVR_CALL *OpenSourceStream)(wavr_IHostStreamService *self, wavr_IComponent *source,
                                           wavr_StreamFormatSpec *spec, wavr_IHostStream **stream);
  /* 8: a referenced, not yet opened stream that writes to target */
  wavr_Status(WAVR_CALL *OpenTargetStream)(wavr_IHostStreamService *self, uint32_t target,
                                           wavr_IHostStream **stream);
} wavr_IHostStreamServiceTable;
struct wavr_IHostStreamService {
  const wavr_IHostStreamServiceTable *table;
};

/* Turns a format name into the host's format id. */
typedef struct wavr_IFormatIdServiceTable {
  WAVR_BASE_OPERATIONS(wavr_IFormatIdService);
  /* 1: fills spec->formatId for the zero-terminated name (WAVR_WAVE_FORMAT_NAME) */
  wavr_Status(WAVR_CALL *LookupFormatId)(wavr_IFormatIdService *self, const char *name,
                                         wavr_StreamFormatSpec *spec);
} wavr_IFormatIdServiceTable;
struct wavr_IFormatIdService {
  const wavr_IFormatIdServiceTable *table;
};

/* Hands out the host's auxiliary object. */
typedef struct wavr_IHostAuxServiceTable {
  WAVR_BASE_OPERATIONS(wavr_IHostAuxService);
  /* 1: stores a referenced object; on failure leaves the variable as it was */
  wavr_Status(WAVR_CALL *Obtain)(wavr_IHostAuxService *self, wavr_IComponent **object);
} wavr_IHostAuxServiceTable;
struct wavr_IHostAuxService {
  const wavr_IHostAuxServiceTable *table;
};

/* Type codes of dictionary values. */
#define WAVR_ENTRY_TYPE_FLAG  6u /* one byte, size 1 */
#define WAVR_ENTRY_TYPE_BLOCK 8u /* bytes, size in bytes */
#define WAVR_ENTRY_TYPE_TEXT  9u /* zero-terminated single-byte text, size 0 */

/* One registry entry's dictionary. Operations 1 to 3 are the host's. */
typedef struct wavr_IHostDictionaryTable {
  WAVR_BASE_OPERATIONS(wavr_IHostDictionary);
  wavr_Status(WAVR_CALL *DictionaryOp1)(wavr_IHostDictionary *self);
  wavr_Status(WAVR_CALL *DictionaryOp2)(wavr_IHostDictionary *self);
  wavr_Status(WAVR_CALL *DictionaryOp3)(wavr_IHostDictionary *self);
  /* 4: files a value under keyName; copies what it needs before it returns */
  wavr_Status(WAVR_CALL *Put)(wavr_IHostDictionary *self, uint32_t typeCode, const void *valueData,
                              uint32_t valueSize, const char *keyName);
} wavr_IHostDictionaryTable;
struct wavr_IHostDictionary {
  const wavr_IHostDictionaryTable *table;
};

/* The host's registry, filed by class id and interface id. Operations 1 to 4 are the
 * host's. */
typedef struct wavr_IHostRegistryTable {
  WAVR_BASE_OPERATIONS(wavr_IHostRegistry);
  wavr_Status(WAVR_CALL *RegistryOp1)(wavr_IHostRegistry *self);
  wavr_Status(WAVR_CALL *RegistryOp2)(wavr_IHostRegistry *self);
  wavr_Status(WAVR_CALL *RegistryOp3)(wavr_IHostRegistry *self);
  wavr_Status(WAVR_CALL *RegistryOp4)(wavr_IHostRegistry *self);
  /* 5: stores the entry's dictionary, without a reference (the registry keeps it) */
  wavr_Status(WAVR_CALL *GetEntryDictionary)(wavr_IHostRegistry *self, uint32_t registryContext,
                                             const wavr_Guid *classId, const wavr_Guid *interfaceId,
                                             wavr_IHostDictionary **dictionary);
} wavr_IHostRegistryTable;
struct wavr_IHostRegistry {
  const wavr_IHostRegistryTable *table;
};

/* The first four operations that both receptor kinds share, so that the reader
 * prepares either kind with the same two calls at the same places. */
#define WAVR_RECEPTOR_OPERATIONS(Self)                                                     \
  /* 1: gives the receptor a stream for its output; not called by the reader */           \
  wavr_Status(WAVR_CALL *AttachStream)(Self * self, wavr_IHostStream * stream);           \
  /* 2: not called by the module */                                                       \
  wavr_Status(WAVR_CALL *AcceptValue)(Self * self, uint32_t value);                       \
  /* 3: the proposal. The reader passes 1, &sampleRate, 0, 1, &bitsPerSample, 2,           \
   *    transferFormatIds (two GUIDs: wavr_kTransferProposalId, then null), 1,            \
   *    &encodingId (the file's compression id). All four pointed-to values are the        \
   *    reader's copies: only transferFormatIds[0] (null: sample data alone; anything     \
   *    else: the whole file) and encodingId are read back; rewriting the rate or the     \
   *    bits changes nothing. */                                                           \
  wavr_Status(WAVR_CALL *NegotiateFormat)(Self * self, uint32_t arg1, uint32_t * sampleRate, \
                                          uint32_t arg3, uint32_t arg4,                   \
                                          uint32_t * bitsPerSample, uint32_t arg6,        \
                                          wavr_Guid * transferFormatIds, uint32_t arg8,   \
                                          wavr_Guid * encodingId);                        \
  /* 4: a pointer into the instance, valid while the instance lives */                    \
  wavr_Status(WAVR_CALL *SetDescription)(Self * self, wavr_SoundDescription * description)

/* Either receptor, as ReadSound takes it. */
typedef struct wavr_IReceptorTable {
  WAVR_BASE_OPERATIONS(wavr_IReceptor);
  WAVR_RECEPTOR_OPERATIONS(wavr_IReceptor);
} wavr_IReceptorTable;
struct wavr_IReceptor {
  const wavr_IReceptorTable *table;
};

/* Receives the sample data pushed into buffers it lends, one piece per ReadSound. The
 * class's own receptor (wavr_kISoundReceptorId) has this table too. */
typedef struct wavr_ISoundReceptorTable {
  WAVR_BASE_OPERATIONS(wavr_ISoundReceptor);
  WAVR_RECEPTOR_OPERATIONS(wavr_ISoundReceptor);
  /* 5: lends a writable buffer and its capacity; size is the length of the sample data
   *    in every call (in whole-file mode too), not what will be delivered: the
   *    capacity alone decides how large a piece is */
  wavr_Status(WAVR_CALL *GetBuffer)(wavr_ISoundReceptor *self, uint32_t size, void **buffer,
                                    uint32_t *capacity);
  /* 6: how many bytes of the lent buffer were filled (the reader passes word 0) */
  wavr_Status(WAVR_CALL *CommitBuffer)(wavr_ISoundReceptor *self, uint32_t word, uint32_t count);
} wavr_ISoundReceptorTable;
struct wavr_ISoundReceptor {
  const wavr_ISoundReceptorTable *table;
};

/* Receives the view and reads it at its own pace. */
typedef struct wavr_IStreamReceptorTable {
  WAVR_BASE_OPERATIONS(wavr_IStreamReceptor);
  WAVR_RECEPTOR_OPERATIONS(wavr_IStreamReceptor);
  /* 5: hands over the view, without a reference: a receptor that keeps it adds one */
  wavr_Status(WAVR_CALL *TakeStream)(wavr_IStreamReceptor *self, wavr_ISoundDataStream *stream);
} wavr_IStreamReceptorTable;
struct wavr_IStreamReceptor {
  const wavr_IStreamReceptorTable *table;
};

/* ---- Tables: the module's side ------------------------------------------------------ */

/* wavr_kIRegistrarId: fills the host's registry with what the class handles. */
typedef struct wavr_IRegistrarTable {
  WAVR_BASE_OPERATIONS(wavr_IRegistrar);
  /* 1: nine entries under three dictionaries; registryContext is passed unchanged to
   *    every GetEntryDictionary */
  wavr_Status(WAVR_CALL *Register)(wavr_IRegistrar *self, wavr_IHostRegistry *registry,
                                   uint32_t registryContext);
} wavr_IRegistrarTable;
struct wavr_IRegistrar {
  const wavr_IRegistrarTable *table;
};

/* wavr_kIFormatDescriptorId: the format's registry entry is filed under this id; the
 * interface has the base operations only. */
typedef struct wavr_IFormatDescriptorTable {
  WAVR_BASE_OPERATIONS(wavr_IFormatDescriptor);
} wavr_IFormatDescriptorTable;
struct wavr_IFormatDescriptor {
  const wavr_IFormatDescriptorTable *table;
};

/* wavr_kISoundDataStreamId: the view over the agreed part of the file. Operations 1 to
 * 10 stand where a host stream has them. The view ends at the last sample byte: at its
 * end Read asks the inner stream for 0 bytes, so a short count (or 0 bytes) ends the
 * data; WAVR_ERR_END_OF_STREAM comes only from the host stream underneath. Every
 * operation from 1 to 10 answers WAVR_ERR_STREAM_NOT_SET without an inner stream. */
typedef struct wavr_ISoundDataStreamTable {
  WAVR_BASE_OPERATIONS(wavr_ISoundDataStream);
  wavr_Status(WAVR_CALL *Open)(wavr_ISoundDataStream *self, uint32_t first, uint32_t second); /* 1 */
  wavr_Status(WAVR_CALL *Close)(wavr_ISoundDataStream *self);                                  /* 2 */
  /* 3: reads at most up to the end of the view */
  wavr_Status(WAVR_CALL *Read)(wavr_ISoundDataStream *self, void *buffer, uint32_t count,
                               uint32_t *delivered);
  wavr_Status(WAVR_CALL *StreamOp4)(wavr_ISoundDataStream *self, uint32_t a, uint32_t b, uint32_t c); /* 4 */
  wavr_Status(WAVR_CALL *StreamOp5)(wavr_ISoundDataStream *self, uint32_t a, uint32_t b, uint32_t c); /* 5 */
  /* 6: the position in the view's coordinates */
  wavr_Status(WAVR_CALL *GetPosition)(wavr_ISoundDataStream *self, uint32_t *position);
  /* 7: no bound is applied */
  wavr_Status(WAVR_CALL *SetPosition)(wavr_ISoundDataStream *self, uint32_t position);
  /* 8: the end of the view: the data length (sample-data mode) or data offset + length */
  wavr_Status(WAVR_CALL *GetEnd)(wavr_ISoundDataStream *self, uint32_t *end);
  wavr_Status(WAVR_CALL *Flush)(wavr_ISoundDataStream *self);                                  /* 9 */
  wavr_Status(WAVR_CALL *StreamOp10)(wavr_ISoundDataStream *self, uint32_t a, uint32_t b);     /* 10 */
  /* 11: wraps stream with a reference of the view's own; the view is then not opened */
  wavr_Status(WAVR_CALL *SetInnerStream)(wavr_ISoundDataStream *self, wavr_IHostStream *stream);
  /* 12: remembers the reader that handed the view out; no reference is taken */
  wavr_Status(WAVR_CALL *SetOwner)(wavr_ISoundDataStream *self, void *owner);
  wavr_Status(WAVR_CALL *StreamOp13)(wavr_ISoundDataStream *self, uint32_t value); /* 13: keeps nothing */
  wavr_Status(WAVR_CALL *StreamOp14)(wavr_ISoundDataStream *self, uint32_t value); /* 14: keeps nothing */
  /* 15: stores 0x10000; WAVR_ERR_NOT_SUPPORTED for a null address */
  wavr_Status(WAVR_CALL *StreamOp15)(wavr_ISoundDataStream *self, uint32_t *value);
} wavr_ISoundDataStreamTable;
struct wavr_ISoundDataStream {
  const wavr_ISoundDataStreamTable *table;
};

/* wavr_kIWavReaderId: reads a WAV file and delivers its sound into receptors. A host
 * calls 1 to 12; 13 to 15 are the reader's own steps, which ReadSound calls through
 * this table. */
typedef struct wavr_IWavReaderTable {
  WAVR_BASE_OPERATIONS(wavr_IWavReader);
  /* 1: stores 2 */
  wavr_Status(WAVR_CALL *GetReceptorKindCount)(wavr_IWavReader *self, int32_t *count);
  /* 2: 0: wavr_kSoundReceptorKind; 1: wavr_kStreamReceptorKind; else WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *GetReceptorKind)(wavr_IWavReader *self, uint32_t index, wavr_Guid *kindId);
  /* 3: keeps the file's source (may be null) and drops any transfer under way */
  wavr_Status(WAVR_CALL *SetSource)(wavr_IWavReader *self, wavr_IComponent *source);
  /* 4: returns 0 and keeps nothing */
  wavr_Status(WAVR_CALL *SetAuxObject)(wavr_IWavReader *self, wavr_IComponent *object);
  /* 5, 6: a fresh auxiliary object from the host's service, referenced for the caller */
  wavr_Status(WAVR_CALL *GetAuxObject)(wavr_IWavReader *self, wavr_IComponent **object);
  wavr_Status(WAVR_CALL *GetDefaultAuxObject)(wavr_IWavReader *self, wavr_IComponent **object);
  /* 7: stores 0; WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *QueryValue)(wavr_IWavReader *self, uint32_t key, uint32_t *value);
  /* 8: returns 0 and keeps nothing */
  wavr_Status(WAVR_CALL *PutValue)(wavr_IWavReader *self, uint32_t key, uint32_t value);
  /* 9: stores 0; WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *QueryState)(wavr_IWavReader *self, uint32_t *value);
  /* 10: stores an empty text (one zero byte) and 0; WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *QueryText)(wavr_IWavReader *self, uint32_t key, char *text, uint32_t *value);
  /* 11: WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *Perform)(wavr_IWavReader *self, uint32_t key);
  /* 12: prepares the receptor when the reader is not prepared, then pushes one piece
   *     (WAVR_STATUS_CONTINUE while more remains, 0 after the last) or hands over the
   *     view (0). kind points to the receptor's kind id. */
  wavr_Status(WAVR_CALL *ReadSound)(wavr_IWavReader *self, wavr_IReceptor *receptor, const wavr_Guid *kind);
  /* 13: walks the RIFF chunks of stream into description (null for either: 0, nothing done) */
  wavr_Status(WAVR_CALL *ScanWaveChunks)(wavr_IWavReader *self, wavr_IHostStream *stream,
                                         wavr_SoundDescription *description);
  /* 14: makes the host stream over source and the view over it; both come referenced */
  wavr_Status(WAVR_CALL *CreateDataView)(wavr_IWavReader *self, wavr_IComponent *source,
                                         wavr_ISoundDataStream **view, wavr_IHostStream **stream);
  /* 15: pushes one piece into receptor at *position and advances it; 0 for a full
   *     piece, WAVR_ERR_END_OF_STREAM for the last */
  wavr_Status(WAVR_CALL *TransferPiece)(wavr_IWavReader *self, wavr_ISoundDataStream *view,
                                        wavr_ISoundReceptor *receptor, uint32_t size, uint32_t *position);
} wavr_IWavReaderTable;
struct wavr_IWavReader {
  const wavr_IWavReaderTable *table;
};

/* wavr_kIWavWriterId: lets a source deliver its sound into the class's own receptor
 * with a target stream attached. The class's receptor keeps nothing (its GetBuffer
 * lends no buffer), so no bytes reach the target. */
typedef struct wavr_IWavWriterTable {
  WAVR_BASE_OPERATIONS(wavr_IWavWriter);
  /* 1: stores 1 */
  wavr_Status(WAVR_CALL *GetReceptorKindCount)(wavr_IWavWriter *self, int32_t *count);
  /* 2: 0: wavr_kSoundReceptorKind; else WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *GetReceptorKind)(wavr_IWavWriter *self, uint32_t index, wavr_Guid *kindId);
  /* 3: keeps source when it lists the sound receptor kind, else WAVR_ERR_NO_SOUND_RECEPTOR;
   *    null: WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *SetSource)(wavr_IWavWriter *self, wavr_IWavReader *source);
  /* 4: keeps object in place of the auxiliary object, with a reference */
  wavr_Status(WAVR_CALL *SetAuxObject)(wavr_IWavWriter *self, wavr_IComponent *object);
  /* 5: the kept auxiliary object, referenced for the caller */
  wavr_Status(WAVR_CALL *GetAuxObject)(wavr_IWavWriter *self, wavr_IComponent **object);
  /* 6: a fresh auxiliary object from the host's service, referenced for the caller */
  wavr_Status(WAVR_CALL *GetDefaultAuxObject)(wavr_IWavWriter *self, wavr_IComponent **object);
  /* 7: stores 0; WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *QueryValue)(wavr_IWavWriter *self, uint32_t key, uint32_t *value);
  /* 8: with a kept source stores 0xFFFFFFFF and returns 0; without one WAVR_ERR_NOT_SUPPORTED */
  wavr_Status(WAVR_CALL *QueryExtent)(wavr_IWavWriter *self, uint32_t *extent);
  /* 9: opens a host stream for target (Open(2, 0)) and lets the source deliver through it */
  wavr_Status(WAVR_CALL *WriteTarget)(wavr_IWavWriter *self, uint32_t target);
  /* 10: lets the source deliver once into the class's receptor with stream attached */
  wavr_Status(WAVR_CALL *WriteStream)(wavr_IWavWriter *self, wavr_IHostStream *stream);
} wavr_IWavWriterTable;
struct wavr_IWavWriter {
  const wavr_IWavWriterTable *table;
};

/* ---- Exports ------------------------------------------------------------------ */

/* The module file: WAVRead.dll on Windows, WAVRead.so elsewhere. The host loads it and
 * resolves these names (GetProcAddress, dlsym); it never links it. */
#if defined(_WIN32)
#define WAVR_MODULE_FILE_NAME "WAVRead.dll"
#else
#define WAVR_MODULE_FILE_NAME "WAVRead.so"
#endif

/* The class's initialise callback (clears the module's part of the instance, returns 0)
 * and terminate callback (does nothing), as DllGetClassForm hands them out. */
typedef wavr_Status(WAVR_CALL *wavr_InitInstanceProc)(void *instance);
typedef void(WAVR_CALL *wavr_TermInstanceProc)(void *instance);

/* "DllGetClassInfo": the catalogue array, allocated with allocator (see
 * wavr_ClassInfoEntry); WAVR_ERR_OUT_OF_MEMORY with *entries null when Alloc gives null. */
typedef wavr_Status(WAVR_CALL *wavr_DllGetClassInfoProc)(wavr_IHostAllocator *allocator,
                                                         wavr_ClassInfoEntry **entries);
/* "DllGetClassForm": for wavr_kWavReaderClassId or null, the instance size and the two
 * callbacks; WAVR_ERR_NO_SUCH_CLASS (nothing written) for any other id. */
typedef wavr_Status(WAVR_CALL *wavr_DllGetClassFormProc)(const wavr_Guid *classId, uint32_t *instanceSize,
                                                         wavr_InitInstanceProc *initProc,
                                                         wavr_TermInstanceProc *termProc);
/* "DllGetInterface": a new interface object of instance, referenced for the caller.
 * classId may be wavr_kWavReaderClassId or null: both are accepted, always. */
typedef wavr_Status(WAVR_CALL *wavr_DllGetInterfaceProc)(void *instance, const wavr_Guid *classId,
                                                         const wavr_Guid *interfaceId, void **object);
/* "DllCanUnloadNow": 0 when no interface object lives, else WAVR_ERR_STILL_IN_USE. */
typedef wavr_Status(WAVR_CALL *wavr_DllCanUnloadNowProc)(void);
/* "DllGetClassObject": not served; WAVR_ERR_NO_SUCH_CLASS for every call. */
typedef wavr_Status(WAVR_CALL *wavr_DllGetClassObjectProc)(const wavr_Guid *classId,
                                                           const wavr_Guid *interfaceId, void **object);
/* The library's entry point ("DllMain"): answers 1 for every reason. */
typedef int(WAVR_CALL *wavr_DllMainProc)(void *moduleInstance, uint32_t reason, void *reserved);

/* The five exports as functions, for a host that links the module implicitly (through
 * the import library WAVRead.lib on Windows) rather than loading it: defined
 * WAVR_IMPORT_PROTOTYPES declares them. DllCanUnloadNow and DllGetClassObject bear the
 * names every in-process server exports, and combaseapi.h (which objbase.h and
 * windows.h with COM bring in) declares them with HRESULT, a long: the same 32 bits
 * and calling convention, but another C type. When that header came first, its
 * declarations serve and these two are not repeated; include it before this header, or
 * define WAVR_NO_COM_EXPORT_PROTOTYPES and reach those two through GetProcAddress. */
#ifdef WAVR_IMPORT_PROTOTYPES
#if defined(_WIN32)
#define WAVR_IMPORTED __declspec(dllimport)
#else
#define WAVR_IMPORTED
#endif
WAVR_IMPORTED wavr_Status WAVR_CALL DllGetClassInfo(wavr_IHostAllocator *allocator, wavr_ClassInfoEntry **entries);
WAVR_IMPORTED wavr_Status WAVR_CALL DllGetClassForm(const wavr_Guid *classId, uint32_t *instanceSize,
                                                    wavr_InitInstanceProc *initProc,
                                                    wavr_TermInstanceProc *termProc);
WAVR_IMPORTED wavr_Status WAVR_CALL DllGetInterface(void *instance, const wavr_Guid *classId,
                                                    const wavr_Guid *interfaceId, void **object);
#if !defined(_COMBASEAPI_H_) && !defined(_OBJBASE_H_) && !defined(WAVR_NO_COM_EXPORT_PROTOTYPES)
WAVR_IMPORTED wavr_Status WAVR_CALL DllCanUnloadNow(void);
WAVR_IMPORTED wavr_Status WAVR_CALL DllGetClassObject(const wavr_Guid *classId, const wavr_Guid *interfaceId,
                                                      void **object);
#endif
#endif

/* ---- Table layouts ------------------------------------------------------------- */

/* Slot n of a table (0, 1, 2 the base operations) stands at n pointers. The last slot
 * of every table is pinned, and so is the size: a slot added, dropped or moved in
 * the middle moves the last one. */
#define WAVR_SLOT_AT(Table, operation, n) \
  WAVR_STATIC_ASSERT(offsetof(Table, operation) == (n) * sizeof(void (*)(void)), Table##_##operation##_slot)
#define WAVR_SLOT_COUNT(Table, n) \
  WAVR_STATIC_ASSERT(sizeof(Table) == (n) * sizeof(void (*)(void)), Table##_size)

WAVR_SLOT_AT(wavr_IComponentTable, Release, 2);
WAVR_SLOT_COUNT(wavr_IComponentTable, 3);
WAVR_SLOT_AT(wavr_IHostAllocatorTable, Free, 4);
WAVR_SLOT_COUNT(wavr_IHostAllocatorTable, 5);
WAVR_SLOT_AT(wavr_IHostCallbackTable, CreateInstance, 3);
WAVR_SLOT_COUNT(wavr_IHostCallbackTable, 4);
WAVR_SLOT_AT(wavr_IHostStreamTable, Read, 5);
WAVR_SLOT_AT(wavr_IHostStreamTable, SetPosition, 9);
WAVR_SLOT_AT(wavr_IHostStreamTable, StreamOp10, 12);
WAVR_SLOT_COUNT(wavr_IHostStreamTable, 13);
WAVR_SLOT_AT(wavr_IHostStreamServiceTable, OpenSourceStream, 9);
WAVR_SLOT_AT(wavr_IHostStreamServiceTable, OpenTargetStream, 10);
WAVR_SLOT_COUNT(wavr_IHostStreamServiceTable, 11);
WAVR_SLOT_AT(wavr_IFormatIdServiceTable, LookupFormatId, 3);
WAVR_SLOT_COUNT(wavr_IFormatIdServiceTable, 4);
WAVR_SLOT_AT(wavr_IHostAuxServiceTable, Obtain, 3);
WAVR_SLOT_COUNT(wavr_IHostAuxServiceTable, 4);
WAVR_SLOT_AT(wavr_IHostDictionaryTable, Put, 6);
WAVR_SLOT_COUNT(wavr_IHostDictionaryTable, 7);
WAVR_SLOT_AT(wavr_IHostRegistryTable, GetEntryDictionary, 7);
WAVR_SLOT_COUNT(wavr_IHostRegistryTable, 8);
WAVR_SLOT_AT(wavr_IReceptorTable, NegotiateFormat, 5);
WAVR_SLOT_AT(wavr_IReceptorTable, SetDescription, 6);
WAVR_SLOT_COUNT(wavr_IReceptorTable, 7);
WAVR_SLOT_AT(wavr_ISoundReceptorTable, GetBuffer, 7);
WAVR_SLOT_AT(wavr_ISoundReceptorTable, CommitBuffer, 8);
WAVR_SLOT_COUNT(wavr_ISoundReceptorTable, 9);
WAVR_SLOT_AT(wavr_IStreamReceptorTable, TakeStream, 7);
WAVR_SLOT_COUNT(wavr_IStreamReceptorTable, 8);
WAVR_SLOT_AT(wavr_IRegistrarTable, Register, 3);
WAVR_SLOT_COUNT(wavr_IRegistrarTable, 4);
WAVR_SLOT_COUNT(wavr_IFormatDescriptorTable, 3);
WAVR_SLOT_AT(wavr_ISoundDataStreamTable, Read, 5);
WAVR_SLOT_AT(wavr_ISoundDataStreamTable, StreamOp10, 12);
WAVR_SLOT_AT(wavr_ISoundDataStreamTable, SetInnerStream, 13);
WAVR_SLOT_AT(wavr_ISoundDataStreamTable, StreamOp15, 17);
WAVR_SLOT_COUNT(wavr_ISoundDataStreamTable, 18);
WAVR_SLOT_AT(wavr_IWavReaderTable, QueryValue, 9);
WAVR_SLOT_AT(wavr_IWavReaderTable, PutValue, 10);
WAVR_SLOT_AT(wavr_IWavReaderTable, ReadSound, 14);
WAVR_SLOT_AT(wavr_IWavReaderTable, TransferPiece, 17);
WAVR_SLOT_COUNT(wavr_IWavReaderTable, 18);
WAVR_SLOT_AT(wavr_IWavWriterTable, GetAuxObject, 7);
WAVR_SLOT_AT(wavr_IWavWriterTable, GetDefaultAuxObject, 8);
WAVR_SLOT_AT(wavr_IWavWriterTable, WriteStream, 12);
WAVR_SLOT_COUNT(wavr_IWavWriterTable, 13);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* WAVR_WAVREAD_H */
