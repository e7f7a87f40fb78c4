/* The binary interface between a host application and the WAVRead module, declared
 * in plain C from the interface's own tables: the calling convention, GUIDs, status
 * codes, the records that cross the boundary, and every table of operations that
 * this host calls or implements. Nothing here is shared with the module's sources,
 * so a slot that moved on either side shows as a failing host.
 *
 * Every table is a struct of function pointers. The first three slots of every
 * table are QueryInterface, AddRef and Release; the comments number the operations
 * after them (1 = the first after the base three), as the interface tables do. An
 * object is a struct whose first member points to its table; every operation takes
 * the object itself as its first argument. */
#ifndef WAVREAD_MINIMAL_HOST_ABI_H
#define WAVREAD_MINIMAL_HOST_ABI_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* On 32-bit Windows every operation, export and callback is stdcall: the callee
 * pops its arguments, so a slot called with the wrong arguments unbalances the
 * stack. Everywhere else the platform's default convention holds. */
#if defined(_WIN32) && defined(__i386__)
#define WAVREAD_CALL __stdcall
#else
#define WAVREAD_CALL
#endif

typedef uint32_t Status;

/* Status codes: 0 is success; every other code has the high bit set, the
 * "continue" of a transfer step included. */
#define kStatusOk           0u
#define kErrNotSupported    0x80040001u
#define kErrOutOfMemory     0x80040002u
#define kErrStillInUse      0x80040003u
#define kErrNoSuchInterface 0x80040004u
#define kErrNoSuchClass     0x80040005u
#define kErrStreamNotSet    0x8004000Au
#define kErrEndOfStream     0x80040054u
#define kStatusContinue     0x800403A0u
#define kErrBadWaveFile     0x800412C2u
#define kErrNoSoundReceptor 0x800412C3u

/* A GUID in the Windows layout: a little-endian 32-bit word, two 16-bit words,
 * eight bytes. Two GUIDs are equal when all 16 bytes are. */
typedef struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} Guid;
static_assert(sizeof(Guid) == 16, "a GUID is 16 bytes");

/* ---- Records ---------------------------------------------------------------- */

/* One record of the class catalogue that DllGetClassInfo hands over; the array
 * ends with a record whose two ids are all zero. */
typedef struct ClassInfoEntry {
  Guid classId;
  uint32_t classVersion;
  Guid interfaceId;
  uint32_t interfaceVersion;
} ClassInfoEntry;
static_assert(sizeof(ClassInfoEntry) == 40, "ClassInfoEntry is 40 bytes");
static_assert(offsetof(ClassInfoEntry, classId) == 0, "classId at 0");
static_assert(offsetof(ClassInfoEntry, classVersion) == 16, "classVersion at 16");
static_assert(offsetof(ClassInfoEntry, interfaceId) == 20, "interfaceId at 20");
static_assert(offsetof(ClassInfoEntry, interfaceVersion) == 36, "interfaceVersion at 36");

/* What the reader asks the host's stream services for. */
typedef struct StreamFormatSpec {
  uint16_t formatId;  /* filled by LookupFormatId */
  uint16_t alignment; /* not set by the module */
  uint32_t field4;    /* 0 */
  uint32_t field8;    /* 1 */
  uint32_t field12;   /* 0xFFFFFFFF */
  uint32_t field16;   /* 0x7FFFFFFF */
} StreamFormatSpec;
static_assert(sizeof(StreamFormatSpec) == 20, "StreamFormatSpec is 20 bytes");
static_assert(offsetof(StreamFormatSpec, field4) == 4, "field4 at 4");
static_assert(offsetof(StreamFormatSpec, field8) == 8, "field8 at 8");
static_assert(offsetof(StreamFormatSpec, field12) == 12, "field12 at 12");
static_assert(offsetof(StreamFormatSpec, field16) == 16, "field16 at 16");

/* What a receptor is told about the sound. It lives inside the instance; a
 * receptor is handed a pointer to it. */
typedef struct SoundDescription {
  uint32_t dataOffset; /* 0 in sample-data mode once the receptor is prepared */
  uint32_t dataLength;
  uint32_t soundStart;
  uint32_t reservedA;
  uint32_t reservedB;
  uint32_t reservedC;
  uint32_t reservedD;
  uint32_t reservedE;
  uint32_t soundEnd;
  uint32_t reservedF;
  uint32_t frameCount;
  uint32_t sampleRate;
  uint32_t bytesPerSecond;
  Guid encodingId;
  uint32_t bitsPerSample;
  uint32_t bytesPerSample;
  uint32_t channelCount;
  uint32_t blockAlign;
  Guid transferFormatId;
  uint8_t formatExtension[256]; /* no length is kept with it */
} SoundDescription;
static_assert(sizeof(SoundDescription) == 356, "SoundDescription is 356 bytes");
static_assert(offsetof(SoundDescription, dataLength) == 4, "dataLength at 4");
static_assert(offsetof(SoundDescription, soundStart) == 8, "soundStart at 8");
static_assert(offsetof(SoundDescription, reservedA) == 12, "reservedA at 12");
static_assert(offsetof(SoundDescription, reservedB) == 16, "reservedB at 16");
static_assert(offsetof(SoundDescription, reservedC) == 20, "reservedC at 20");
static_assert(offsetof(SoundDescription, reservedD) == 24, "reservedD at 24");
static_assert(offsetof(SoundDescription, reservedE) == 28, "reservedE at 28");
static_assert(offsetof(SoundDescription, soundEnd) == 32, "soundEnd at 32");
static_assert(offsetof(SoundDescription, reservedF) == 36, "reservedF at 36");
static_assert(offsetof(SoundDescription, frameCount) == 40, "frameCount at 40");
static_assert(offsetof(SoundDescription, sampleRate) == 44, "sampleRate at 44");
static_assert(offsetof(SoundDescription, bytesPerSecond) == 48, "bytesPerSecond at 48");
static_assert(offsetof(SoundDescription, encodingId) == 52, "encodingId at 52");
static_assert(offsetof(SoundDescription, bitsPerSample) == 68, "bitsPerSample at 68");
static_assert(offsetof(SoundDescription, bytesPerSample) == 72, "bytesPerSample at 72");
static_assert(offsetof(SoundDescription, channelCount) == 76, "channelCount at 76");
static_assert(offsetof(SoundDescription, blockAlign) == 80, "blockAlign at 80");
static_assert(offsetof(SoundDescription, transferFormatId) == 84, "transferFormatId at 84");
static_assert(offsetof(SoundDescription, formatExtension) == 100, "formatExtension at 100");

/* The instance's base operations: plain functions that take the instance. */
typedef struct InstanceBaseTable {
  Status(WAVREAD_CALL *QueryInterface)(void *instance, const Guid *interfaceId, void **object);
  uint32_t(WAVREAD_CALL *AddRef)(void *instance);
  uint32_t(WAVREAD_CALL *Release)(void *instance);
} InstanceBaseTable;

struct IHostCallback;
struct IHostAllocator;

/* The host's header at the start of every instance: six pointer-sized words (24
 * bytes on 32-bit targets), filled by the host before the initialise callback. */
typedef struct InstanceHeader {
  const InstanceBaseTable *baseTable;
  void *hostWord1; /* the host's own: here, the host's record of the instance */
  struct IHostCallback *hostCallback;
  struct IHostAllocator *hostAllocator;
  void *hostWord4;
  void *hostWord5;
} InstanceHeader;
static_assert(offsetof(InstanceHeader, hostCallback) == 2 * sizeof(void *), "hostCallback is word 2");
static_assert(offsetof(InstanceHeader, hostAllocator) == 3 * sizeof(void *), "hostAllocator is word 3");

/* The instance as the module lays it out after the header; the host reads the
 * sample data's placement and the compression id from here. */
#define kModeWholeFile 0x2u
typedef struct ReaderInstanceLayout {
  InstanceHeader header;
  SoundDescription sound;
  uint32_t fileDataOffset;
  uint32_t fileDataLength;
  uint32_t modeFlags;
  Guid compressionId;
} ReaderInstanceLayout;
static_assert(offsetof(ReaderInstanceLayout, sound) == 6 * sizeof(void *), "the sound follows the header");
static_assert(offsetof(ReaderInstanceLayout, fileDataOffset) == 6 * sizeof(void *) + 356, "fileDataOffset");
static_assert(offsetof(ReaderInstanceLayout, modeFlags) == 6 * sizeof(void *) + 364, "modeFlags");
static_assert(offsetof(ReaderInstanceLayout, compressionId) == 6 * sizeof(void *) + 368, "compressionId");
static_assert(sizeof(void *) != 4 || sizeof(ReaderInstanceLayout) == 408, "408 bytes on 32-bit targets");
static_assert(sizeof(void *) != 4 || offsetof(ReaderInstanceLayout, fileDataOffset) == 380, "380 on 32-bit");

/* ---- Exports ---------------------------------------------------------------- */

typedef Status(WAVREAD_CALL *InitInstanceProc)(void *instance);
typedef void(WAVREAD_CALL *TermInstanceProc)(void *instance);
typedef Status(WAVREAD_CALL *DllGetClassInfoProc)(struct IHostAllocator *allocator, ClassInfoEntry **entries);
typedef Status(WAVREAD_CALL *DllGetClassFormProc)(const Guid *classId, uint32_t *instanceSize,
                                                   InitInstanceProc *initProc, TermInstanceProc *termProc);
typedef Status(WAVREAD_CALL *DllGetInterfaceProc)(void *instance, const Guid *classId,
                                                   const Guid *interfaceId, void **object);
typedef Status(WAVREAD_CALL *DllCanUnloadNowProc)(void);

/* ---- Tables ----------------------------------------------------------------- */

/* The three base operations, at the head of every table. */
#define WAVREAD_BASE_OPERATIONS(Self)                                                   \
  Status(WAVREAD_CALL *QueryInterface)(Self * self, const Guid *interfaceId, void **object); \
  uint32_t(WAVREAD_CALL *AddRef)(Self * self);                                          \
  uint32_t(WAVREAD_CALL *Release)(Self * self)

/* A component seen only through its base operations (a source, the auxiliary object). */
typedef struct IComponent { const struct IComponentTable *table; } IComponent;
typedef struct IComponentTable { WAVREAD_BASE_OPERATIONS(IComponent); } IComponentTable;

/* The host's memory: 1 Alloc (null when there is none), 2 Free. */
typedef struct IHostAllocator { const struct IHostAllocatorTable *table; } IHostAllocator;
typedef struct IHostAllocatorTable {
  WAVREAD_BASE_OPERATIONS(IHostAllocator);
  void *(WAVREAD_CALL *Alloc)(IHostAllocator *self, uint32_t size);  /* 1 */
  Status(WAVREAD_CALL *Free)(IHostAllocator *self, void *block);     /* 2 */
} IHostAllocatorTable;

/* The host's factory for its services: 1 CreateInstance. */
typedef struct IHostCallback { const struct IHostCallbackTable *table; } IHostCallback;
typedef struct IHostCallbackTable {
  WAVREAD_BASE_OPERATIONS(IHostCallback);
  Status(WAVREAD_CALL *CreateInstance)(IHostCallback *self, const Guid *classId,
                                       const Guid *interfaceId, void **object); /* 1 */
} IHostCallbackTable;

/* A host byte stream; the module's stream view stands at the same ten places. */
typedef struct IHostStream { const struct IHostStreamTable *table; } IHostStream;
typedef struct IHostStreamTable {
  WAVREAD_BASE_OPERATIONS(IHostStream);
  Status(WAVREAD_CALL *Open)(IHostStream *self, uint32_t first, uint32_t second);           /* 1 */
  Status(WAVREAD_CALL *Close)(IHostStream *self);                                           /* 2 */
  Status(WAVREAD_CALL *Read)(IHostStream *self, void *buffer, uint32_t count, uint32_t *delivered); /* 3 */
  Status(WAVREAD_CALL *StreamOp4)(IHostStream *self, uint32_t a, uint32_t b, uint32_t c);   /* 4 */
  Status(WAVREAD_CALL *StreamOp5)(IHostStream *self, uint32_t a, uint32_t b, uint32_t c);   /* 5 */
  Status(WAVREAD_CALL *GetPosition)(IHostStream *self, uint32_t *position);                 /* 6 */
  Status(WAVREAD_CALL *SetPosition)(IHostStream *self, uint32_t position);                  /* 7 */
  Status(WAVREAD_CALL *GetEnd)(IHostStream *self, uint32_t *end);                           /* 8 */
  Status(WAVREAD_CALL *Flush)(IHostStream *self);                                           /* 9 */
  Status(WAVREAD_CALL *StreamOp10)(IHostStream *self, uint32_t a, uint32_t b);              /* 10 */
} IHostStreamTable;

/* Makes host streams: 1 to 6 are the host's own, 7 OpenSourceStream, 8 OpenTargetStream. */
typedef struct IHostStreamService { const struct IHostStreamServiceTable *table; } IHostStreamService;
typedef struct IHostStreamServiceTable {
  WAVREAD_BASE_OPERATIONS(IHostStreamService);
  Status(WAVREAD_CALL *ServiceOp1)(IHostStreamService *self); /* 1 */
  Status(WAVREAD_CALL *ServiceOp2)(IHostStreamService *self); /* 2 */
  Status(WAVREAD_CALL *ServiceOp3)(IHostStreamService *self); /* 3 */
  Status(WAVREAD_CALL *ServiceOp4)(IHostStreamService *self); /* 4 */
  Status(WAVREAD_CALL *ServiceOp5)(IHostStreamService *self); /* 5 */
  Status(WAVREAD_CALL *ServiceOp6)(IHostStreamService *self); /* 6 */
  Status(WAVREAD_CALL *OpenSourceStream)(IHostStreamService *self, IComponent *source,
                                         StreamFormatSpec *spec, IHostStream **stream); /* 7 */
  Status(WAVREAD_CALL *OpenTargetStream)(IHostStreamService *self, uint32_t target,
                                         IHostStream **stream); /* 8 */
} IHostStreamServiceTable;

/* Turns a format name into the host's format id: 1 LookupFormatId. */
typedef struct IFormatIdService { const struct IFormatIdServiceTable *table; } IFormatIdService;
typedef struct IFormatIdServiceTable {
  WAVREAD_BASE_OPERATIONS(IFormatIdService);
  Status(WAVREAD_CALL *LookupFormatId)(IFormatIdService *self, const char *name,
                                       StreamFormatSpec *spec); /* 1 */
} IFormatIdServiceTable;

/* Hands out the host's auxiliary object: 1 Obtain. */
typedef struct IHostAuxService { const struct IHostAuxServiceTable *table; } IHostAuxService;
typedef struct IHostAuxServiceTable {
  WAVREAD_BASE_OPERATIONS(IHostAuxService);
  Status(WAVREAD_CALL *Obtain)(IHostAuxService *self, IComponent **object); /* 1 */
} IHostAuxServiceTable;

/* One entry of the host's registry: 1 to 3 are the host's own, 4 Put. */
typedef struct IHostDictionary { const struct IHostDictionaryTable *table; } IHostDictionary;
typedef struct IHostDictionaryTable {
  WAVREAD_BASE_OPERATIONS(IHostDictionary);
  Status(WAVREAD_CALL *DictionaryOp1)(IHostDictionary *self); /* 1 */
  Status(WAVREAD_CALL *DictionaryOp2)(IHostDictionary *self); /* 2 */
  Status(WAVREAD_CALL *DictionaryOp3)(IHostDictionary *self); /* 3 */
  Status(WAVREAD_CALL *Put)(IHostDictionary *self, uint32_t typeCode, const void *valueData,
                            uint32_t valueSize, const char *keyName); /* 4 */
} IHostDictionaryTable;
#define kEntryTypeFlag 6u  /* one byte, size 1 */
#define kEntryTypeBlock 8u /* bytes, size in bytes */
#define kEntryTypeText 9u  /* zero-terminated text, size 0 */

/* The host's registry: 1 to 4 are the host's own, 5 GetEntryDictionary. */
typedef struct IHostRegistry { const struct IHostRegistryTable *table; } IHostRegistry;
typedef struct IHostRegistryTable {
  WAVREAD_BASE_OPERATIONS(IHostRegistry);
  Status(WAVREAD_CALL *RegistryOp1)(IHostRegistry *self); /* 1 */
  Status(WAVREAD_CALL *RegistryOp2)(IHostRegistry *self); /* 2 */
  Status(WAVREAD_CALL *RegistryOp3)(IHostRegistry *self); /* 3 */
  Status(WAVREAD_CALL *RegistryOp4)(IHostRegistry *self); /* 4 */
  Status(WAVREAD_CALL *GetEntryDictionary)(IHostRegistry *self, uint32_t registryContext,
                                           const Guid *classId, const Guid *interfaceId,
                                           IHostDictionary **dictionary); /* 5 */
} IHostRegistryTable;

struct ISoundDataStream;

/* The receptor that the reader pushes pieces into: 1 AttachStream and 2 AcceptValue
 * (not called by the reader), 3 NegotiateFormat, 4 SetDescription, 5 GetBuffer,
 * 6 CommitBuffer. */
typedef struct ISoundReceptor { const struct ISoundReceptorTable *table; } ISoundReceptor;
typedef struct ISoundReceptorTable {
  WAVREAD_BASE_OPERATIONS(ISoundReceptor);
  Status(WAVREAD_CALL *AttachStream)(ISoundReceptor *self, IHostStream *stream); /* 1 */
  Status(WAVREAD_CALL *AcceptValue)(ISoundReceptor *self, uint32_t value);       /* 2 */
  Status(WAVREAD_CALL *NegotiateFormat)(ISoundReceptor *self, uint32_t arg1, uint32_t *sampleRate,
                                        uint32_t arg3, uint32_t arg4, uint32_t *bitsPerSample,
                                        uint32_t arg6, Guid *transferFormatIds, uint32_t arg8,
                                        Guid *encodingId); /* 3 */
  Status(WAVREAD_CALL *SetDescription)(ISoundReceptor *self, SoundDescription *description); /* 4 */
  Status(WAVREAD_CALL *GetBuffer)(ISoundReceptor *self, uint32_t size, void **buffer,
                                  uint32_t *capacity); /* 5 */
  Status(WAVREAD_CALL *CommitBuffer)(ISoundReceptor *self, uint32_t word, uint32_t count); /* 6 */
} ISoundReceptorTable;

/* The receptor that is handed the stream view: 1 and 2 not called, 3 NegotiateFormat,
 * 4 SetDescription, 5 TakeStream (no reference comes with the view). */
typedef struct IStreamReceptor { const struct IStreamReceptorTable *table; } IStreamReceptor;
typedef struct IStreamReceptorTable {
  WAVREAD_BASE_OPERATIONS(IStreamReceptor);
  Status(WAVREAD_CALL *AttachStream)(IStreamReceptor *self, IHostStream *stream); /* 1 */
  Status(WAVREAD_CALL *AcceptValue)(IStreamReceptor *self, uint32_t value);       /* 2 */
  Status(WAVREAD_CALL *NegotiateFormat)(IStreamReceptor *self, uint32_t arg1, uint32_t *sampleRate,
                                        uint32_t arg3, uint32_t arg4, uint32_t *bitsPerSample,
                                        uint32_t arg6, Guid *transferFormatIds, uint32_t arg8,
                                        Guid *encodingId); /* 3 */
  Status(WAVREAD_CALL *SetDescription)(IStreamReceptor *self, SoundDescription *description); /* 4 */
  Status(WAVREAD_CALL *TakeStream)(IStreamReceptor *self, struct ISoundDataStream *stream); /* 5 */
} IStreamReceptorTable;

/* The module's stream view: the host stream's ten operations at their places, then
 * 11 SetInnerStream, 12 SetOwner, 13 and 14 (keep nothing), 15 StreamOp15. */
typedef struct ISoundDataStream { const struct ISoundDataStreamTable *table; } ISoundDataStream;
typedef struct ISoundDataStreamTable {
  WAVREAD_BASE_OPERATIONS(ISoundDataStream);
  Status(WAVREAD_CALL *Open)(ISoundDataStream *self, uint32_t first, uint32_t second);           /* 1 */
  Status(WAVREAD_CALL *Close)(ISoundDataStream *self);                                           /* 2 */
  Status(WAVREAD_CALL *Read)(ISoundDataStream *self, void *buffer, uint32_t count, uint32_t *delivered); /* 3 */
  Status(WAVREAD_CALL *StreamOp4)(ISoundDataStream *self, uint32_t a, uint32_t b, uint32_t c);   /* 4 */
  Status(WAVREAD_CALL *StreamOp5)(ISoundDataStream *self, uint32_t a, uint32_t b, uint32_t c);   /* 5 */
  Status(WAVREAD_CALL *GetPosition)(ISoundDataStream *self, uint32_t *position);                 /* 6 */
  Status(WAVREAD_CALL *SetPosition)(ISoundDataStream *self, uint32_t position);                  /* 7 */
  Status(WAVREAD_CALL *GetEnd)(ISoundDataStream *self, uint32_t *end);                           /* 8 */
  Status(WAVREAD_CALL *Flush)(ISoundDataStream *self);                                           /* 9 */
  Status(WAVREAD_CALL *StreamOp10)(ISoundDataStream *self, uint32_t a, uint32_t b);              /* 10 */
  Status(WAVREAD_CALL *SetInnerStream)(ISoundDataStream *self, IHostStream *stream);             /* 11 */
  Status(WAVREAD_CALL *SetOwner)(ISoundDataStream *self, void *owner);                           /* 12 */
  Status(WAVREAD_CALL *StreamOp13)(ISoundDataStream *self, uint32_t value);                      /* 13 */
  Status(WAVREAD_CALL *StreamOp14)(ISoundDataStream *self, uint32_t value);                      /* 14 */
  Status(WAVREAD_CALL *StreamOp15)(ISoundDataStream *self, uint32_t *value);                     /* 15 */
} ISoundDataStreamTable;

/* The class's registrar: 1 Register. */
typedef struct IRegistrar { const struct IRegistrarTable *table; } IRegistrar;
typedef struct IRegistrarTable {
  WAVREAD_BASE_OPERATIONS(IRegistrar);
  Status(WAVREAD_CALL *Register)(IRegistrar *self, IHostRegistry *registry, uint32_t registryContext); /* 1 */
} IRegistrarTable;

/* The class's reader. Operations 13 to 15 are the reader's own steps; a host calls
 * 1 to 12. */
typedef struct IWavReader { const struct IWavReaderTable *table; } IWavReader;
typedef struct IWavReaderTable {
  WAVREAD_BASE_OPERATIONS(IWavReader);
  Status(WAVREAD_CALL *GetReceptorKindCount)(IWavReader *self, int32_t *count);       /* 1 */
  Status(WAVREAD_CALL *GetReceptorKind)(IWavReader *self, uint32_t index, Guid *kind); /* 2 */
  Status(WAVREAD_CALL *SetSource)(IWavReader *self, IComponent *source);              /* 3 */
  Status(WAVREAD_CALL *SetAuxObject)(IWavReader *self, IComponent *object);           /* 4 */
  Status(WAVREAD_CALL *GetAuxObject)(IWavReader *self, IComponent **object);          /* 5 */
  Status(WAVREAD_CALL *GetDefaultAuxObject)(IWavReader *self, IComponent **object);   /* 6 */
  Status(WAVREAD_CALL *QueryValue)(IWavReader *self, uint32_t key, uint32_t *value);  /* 7 */
  Status(WAVREAD_CALL *PutValue)(IWavReader *self, uint32_t key, uint32_t value);     /* 8 */
  Status(WAVREAD_CALL *QueryState)(IWavReader *self, uint32_t *value);                /* 9 */
  Status(WAVREAD_CALL *QueryText)(IWavReader *self, uint32_t key, char *text, uint32_t *value); /* 10 */
  Status(WAVREAD_CALL *Perform)(IWavReader *self, uint32_t key);                      /* 11 */
  Status(WAVREAD_CALL *ReadSound)(IWavReader *self, void *receptor, const Guid *kind); /* 12 */
  Status(WAVREAD_CALL *ScanWaveChunks)(IWavReader *self, IHostStream *stream,
                                       SoundDescription *description); /* 13 */
  Status(WAVREAD_CALL *CreateDataView)(IWavReader *self, IComponent *source, ISoundDataStream **view,
                                       IHostStream **stream); /* 14 */
  Status(WAVREAD_CALL *TransferPiece)(IWavReader *self, ISoundDataStream *view, ISoundReceptor *receptor,
                                      uint32_t size, uint32_t *position); /* 15 */
} IWavReaderTable;

/* The class's writer frame. */
typedef struct IWavWriter { const struct IWavWriterTable *table; } IWavWriter;
typedef struct IWavWriterTable {
  WAVREAD_BASE_OPERATIONS(IWavWriter);
  Status(WAVREAD_CALL *GetReceptorKindCount)(IWavWriter *self, int32_t *count);       /* 1 */
  Status(WAVREAD_CALL *GetReceptorKind)(IWavWriter *self, uint32_t index, Guid *kind); /* 2 */
  Status(WAVREAD_CALL *SetSource)(IWavWriter *self, IWavReader *source);              /* 3 */
  Status(WAVREAD_CALL *SetAuxObject)(IWavWriter *self, IComponent *object);           /* 4 */
  Status(WAVREAD_CALL *GetAuxObject)(IWavWriter *self, IComponent **object);          /* 5 */
  Status(WAVREAD_CALL *GetDefaultAuxObject)(IWavWriter *self, IComponent **object);   /* 6 */
  Status(WAVREAD_CALL *QueryValue)(IWavWriter *self, uint32_t key, uint32_t *value);  /* 7 */
  Status(WAVREAD_CALL *QueryExtent)(IWavWriter *self, uint32_t *extent);              /* 8 */
  Status(WAVREAD_CALL *WriteTarget)(IWavWriter *self, uint32_t target);               /* 9 */
  Status(WAVREAD_CALL *WriteStream)(IWavWriter *self, IHostStream *stream);           /* 10 */
} IWavWriterTable;

/* ---- Ids -------------------------------------------------------------------- */

#define WAVREAD_GUID(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  { d1, d2, d3, { b0, b1, b2, b3, b4, b5, b6, b7 } }

/* {677F0AE0-9621-11CF-B738-00AA00427621} */
static const Guid kWavReaderClassId = WAVREAD_GUID(0x677F0AE0, 0x9621, 0x11CF, 0xB7, 0x38, 0x00, 0xAA, 0x00, 0x42, 0x76, 0x21);
/* {00000001-0000-0000-C000-000000000046}: the class's own catalogue entry */
static const Guid kClassEntryInterfaceId = WAVREAD_GUID(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
/* {AC3E7803-0002-8FE5-0000-080007160DC3} */
static const Guid kIRegistrarId = WAVREAD_GUID(0xAC3E7803, 0x0002, 0x8FE5, 0x00, 0x00, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0FA45856-33C1-11CF-B96E-080007160DC3} */
static const Guid kIFormatDescriptorId = WAVREAD_GUID(0x0FA45856, 0x33C1, 0x11CF, 0xB9, 0x6E, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {573C95EA-8C6B-11CF-8B95-080007160DC3} */
static const Guid kIWavReaderId = WAVREAD_GUID(0x573C95EA, 0x8C6B, 0x11CF, 0x8B, 0x95, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0D28C354-1AD0-11D0-A429-000502E85810} */
static const Guid kISoundDataStreamId = WAVREAD_GUID(0x0D28C354, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);
/* {B8B0D2C4-7356-11CF-895C-080007160DC3} */
static const Guid kIWavWriterId = WAVREAD_GUID(0xB8B0D2C4, 0x7356, 0x11CF, 0x89, 0x5C, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0D28C804-1AD0-11D0-A429-000502E85810}: ISoundReceptor, and the sound receptor kind */
static const Guid kSoundReceptorKind = WAVREAD_GUID(0x0D28C804, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);
/* {0D28AD06-1AD0-11D0-A429-000502E85810} */
static const Guid kStreamReceptorKind = WAVREAD_GUID(0x0D28AD06, 0x1AD0, 0x11D0, 0xA4, 0x29, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);
/* {F3C0E046-33C0-11CF-B96E-080007160DC3}: the host class of the three services */
static const Guid kHostServicesClassId = WAVREAD_GUID(0xF3C0E046, 0x33C0, 0x11CF, 0xB9, 0x6E, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {2253DDA6-CA88-11CF-AD29-080007160DC3} */
static const Guid kIHostStreamServiceId = WAVREAD_GUID(0x2253DDA6, 0xCA88, 0x11CF, 0xAD, 0x29, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {0DC991D2-CA88-11CF-AD29-080007160DC3} */
static const Guid kIFormatIdServiceId = WAVREAD_GUID(0x0DC991D2, 0xCA88, 0x11CF, 0xAD, 0x29, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {45F459C4-4B54-11CF-9244-080007160DC3} */
static const Guid kIHostAuxServiceId = WAVREAD_GUID(0x45F459C4, 0x4B54, 0x11CF, 0x92, 0x44, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3);
/* {6A5293A2-0810-11D0-B28A-000502E85810}: the reader's proposal of the whole file */
static const Guid kTransferProposalId = WAVREAD_GUID(0x6A5293A2, 0x0810, 0x11D0, 0xB2, 0x8A, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10);

#endif /* WAVREAD_MINIMAL_HOST_ABI_H */
