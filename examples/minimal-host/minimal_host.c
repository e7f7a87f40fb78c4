/* A minimal host application for the WAVRead module, in plain C: everything a host
 * does to drive the module, in the order it does it, read top to bottom.
 *
 *   1. Load the library and resolve its exports.
 *   2. Walk the class catalogue and read the class's instance form.
 *   3. Make an instance: allocate the reported size, fill the 24-byte header (48 on
 *      64-bit targets), call the initialise callback.
 *   4. Obtain interfaces through DllGetInterface; register the class into a
 *      registry of our own.
 *   5. For each file: give the reader a source, read the sound to its end pushed into
 *      a sound receptor and through the stream view, in sample-data mode and in
 *      whole-file mode; then run the writer frame.
 *   6. Release everything and check that the module may be unloaded.
 *
 * The host's side is implemented here too: the allocator, the callback with its three
 * services (streams, format ids, the auxiliary object), a file stream, a source, a
 * sound receptor, a stream receptor and a registry.
 *
 * What it saw is printed in a stable text form, one fact per line:
 *   catalogue <class id> <version> <interface id> <version>
 *   registry <interface id> <key> <type> <value>
 *   file <path>
 *   field <name> <value>              the description as the receptor was told it
 *   delivery <name> status <hex> bytes <count> hash <FNV-1a 64>
 *   writer status <hex> open <n> flush <n> close <n>
 *   unload <hex>
 * and with --save DIR every delivery is also written to DIR/<file number>-<name>.raw.
 *
 * Usage: wavread_minimal_host [--module PATH] [--save DIR] FILE... */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L /* readlink, with the compiler's plain C11 */
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#include "wavread_abi.h"

/* ---- Checks ------------------------------------------------------------------ */

static int failures = 0;

/* A broken promise of the module is reported and counted; the run goes on, so that
 * one fault does not hide the next. */
static void check(int kept, const char *what) {
  if (kept) return;
  fprintf(stderr, "minimal host: %s\n", what);
  ++failures;
}

static int sameGuid(const Guid *a, const Guid *b) { return memcmp(a, b, sizeof(Guid)) == 0; }

static const Guid kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

static void printGuid(const Guid *g) {
  printf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)g->data1,
         (unsigned)g->data2, (unsigned)g->data3, g->data4[0], g->data4[1], g->data4[2],
         g->data4[3], g->data4[4], g->data4[5], g->data4[6], g->data4[7]);
}

/* ---- 1. The module ------------------------------------------------------------ */

typedef struct Module {
  void *library;
  DllGetClassInfoProc getClassInfo;
  DllGetClassFormProc getClassForm;
  DllGetInterfaceProc getInterface;
  DllCanUnloadNowProc canUnloadNow;
} Module;

static Module module;

/* Looks an export up by name. A symbol is an object pointer to the loader; it is
 * copied, not cast, into the function pointer. */
static int resolve(const char *name, void *procedure, size_t size) {
#if defined(_WIN32)
  FARPROC symbol = GetProcAddress((HMODULE)module.library, name);
#else
  void *symbol = dlsym(module.library, name);
#endif
  if (symbol == NULL) {
    fprintf(stderr, "minimal host: the module does not export %s\n", name);
    return 0;
  }
  memcpy(procedure, &symbol, size);
  return 1;
}

static int loadModule(const char *path) {
#if defined(_WIN32)
  module.library = (void *)LoadLibraryA(path);
#else
  module.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
  if (module.library == NULL) {
    fprintf(stderr, "minimal host: cannot load %s\n", path);
    return 0;
  }
  return resolve("DllGetClassInfo", &module.getClassInfo, sizeof module.getClassInfo) &&
         resolve("DllGetClassForm", &module.getClassForm, sizeof module.getClassForm) &&
         resolve("DllGetInterface", &module.getInterface, sizeof module.getInterface) &&
         resolve("DllCanUnloadNow", &module.canUnloadNow, sizeof module.canUnloadNow);
}

/* The host unloads the module only once no call into it is in progress: the module
 * may answer DllCanUnloadNow with 0 while its last Release is still returning. */
static void unloadModule(void) {
#if defined(_WIN32)
  FreeLibrary((HMODULE)module.library);
#else
  dlclose(module.library);
#endif
}

/* The module beside this executable, as the host keeps its plug-ins. */
static void moduleBesideExecutable(char *path, size_t size) {
#if defined(_WIN32)
  const char *name = "WAVRead.dll";
  DWORD length = GetModuleFileNameA(NULL, path, (DWORD)size);
#else
  const char *name = "WAVRead.so";
  ssize_t length = readlink("/proc/self/exe", path, size - 1);
  if (length < 0) length = 0;
#endif
  path[length] = '\0';
  char *slash = strrchr(path, '/');
  char *backslash = strrchr(path, '\\');
  if (backslash != NULL && (slash == NULL || backslash > slash)) slash = backslash;
  if (slash == NULL) {
    snprintf(path, size, "./%s", name);
    return;
  }
  snprintf(slash + 1, size - (size_t)(slash + 1 - path), "%s", name);
}

/* ---- The host's objects -------------------------------------------------------- */

/* Every object this host hands to the module starts with its table, then counts its
 * references and ends with the last one. The module sees only the table. */
typedef struct HostObject {
  const void *table;
  uint32_t refs;
  void (*end)(struct HostObject *self); /* frees what the object holds, then the object */
} HostObject;

static long liveHostObjects = 0;

static void startObject(HostObject *object, const void *table, void (*end)(HostObject *)) {
  object->table = table;
  object->refs = 1; /* the creator's */
  object->end = end;
  ++liveHostObjects;
}

static void endByFree(HostObject *self) { free(self); }
static void endInPlace(HostObject *self) { (void)self; } /* a static object */

/* The host's objects answer only their own tables. */
static Status objectQueryInterface(HostObject *self, const Guid *interfaceId, void **object) {
  (void)self;
  (void)interfaceId;
  *object = NULL;
  return kErrNoSuchInterface;
}
static uint32_t objectAddRef(HostObject *self) { return ++self->refs; }
static uint32_t objectRelease(HostObject *self) {
  check(self->refs > 0, "a host object was released more often than referenced");
  if (self->refs == 0) return 0;
  const uint32_t count = --self->refs;
  if (count == 0) {
    --liveHostObjects;
    self->end(self);
  }
  return count;
}

/* The base operations of one interface, with the interface's own pointer type. */
#define HOST_BASE_OPERATIONS(Interface)                                                  \
  static Status WAVREAD_CALL Interface##QueryInterface(Interface *self, const Guid *id,  \
                                                       void **object) {                 \
    return objectQueryInterface((HostObject *)self, id, object);                        \
  }                                                                                     \
  static uint32_t WAVREAD_CALL Interface##AddRef(Interface *self) {                     \
    return objectAddRef((HostObject *)self);                                            \
  }                                                                                     \
  static uint32_t WAVREAD_CALL Interface##Release(Interface *self) {                    \
    return objectRelease((HostObject *)self);                                           \
  }
#define HOST_BASE_SLOTS(Interface) Interface##QueryInterface, Interface##AddRef, Interface##Release

HOST_BASE_OPERATIONS(IComponent)
HOST_BASE_OPERATIONS(IHostAllocator)
HOST_BASE_OPERATIONS(IHostCallback)
HOST_BASE_OPERATIONS(IHostStream)
HOST_BASE_OPERATIONS(IHostStreamService)
HOST_BASE_OPERATIONS(IFormatIdService)
HOST_BASE_OPERATIONS(IHostAuxService)
HOST_BASE_OPERATIONS(IHostRegistry)
HOST_BASE_OPERATIONS(IHostDictionary)
HOST_BASE_OPERATIONS(ISoundReceptor)
HOST_BASE_OPERATIONS(IStreamReceptor)

/* ---- The allocator -------------------------------------------------------------- */

/* The module builds its interface objects in these blocks, so they must be aligned
 * at least to the pointer size, as malloc's are. */
static long liveBlocks = 0;

static void *WAVREAD_CALL allocatorAlloc(IHostAllocator *self, uint32_t size) {
  (void)self;
  void *block = malloc(size == 0 ? 1 : size);
  if (block != NULL) ++liveBlocks;
  return block;
}

static Status WAVREAD_CALL allocatorFree(IHostAllocator *self, void *block) {
  (void)self;
  if (block == NULL) return kStatusOk;
  --liveBlocks;
  free(block);
  return kStatusOk;
}

static const IHostAllocatorTable kAllocatorTable = {HOST_BASE_SLOTS(IHostAllocator), allocatorAlloc,
                                                    allocatorFree};
static HostObject allocator;

/* ---- Sources and streams --------------------------------------------------------- */

/* A source stands for a file; the module sees it only as a component and hands it to
 * the stream service. */
typedef struct FileSource {
  HostObject object;
  char path[1024];
} FileSource;

static const IComponentTable kSourceTable = {HOST_BASE_SLOTS(IComponent)};

static FileSource *newSource(const char *path) {
  FileSource *source = calloc(1, sizeof *source);
  startObject(&source->object, &kSourceTable, endByFree);
  snprintf(source->path, sizeof source->path, "%s", path);
  return source;
}

/* A file stream reads a source's file; a target stream (no path) keeps nothing, since
 * no operation of the table writes, and counts how the writer frame used it. */
typedef struct FileStream {
  HostObject object;
  const char *path; /* NULL: a target */
  FILE *file;
  uint32_t size;
  uint32_t position;
} FileStream;

typedef struct TargetUse {
  int opens, flushes, closes;
} TargetUse;
static TargetUse targetUse;

#define kOpenForWriting 2u

static Status WAVREAD_CALL streamOpen(IHostStream *self, uint32_t first, uint32_t second) {
  FileStream *stream = (FileStream *)self;
  (void)second;
  stream->position = 0;
  if (stream->path == NULL) {
    check(first == kOpenForWriting, "the writer did not open its target for writing");
    ++targetUse.opens;
    return kStatusOk;
  }
  if (stream->file != NULL) fclose(stream->file);
  stream->file = fopen(stream->path, "rb");
  if (stream->file == NULL) return kErrNotSupported;
  fseek(stream->file, 0, SEEK_END);
  stream->size = (uint32_t)ftell(stream->file);
  return kStatusOk;
}

static Status WAVREAD_CALL streamClose(IHostStream *self) {
  FileStream *stream = (FileStream *)self;
  if (stream->path == NULL) ++targetUse.closes;
  if (stream->file != NULL) fclose(stream->file);
  stream->file = NULL;
  return kStatusOk;
}

/* Delivers from the position; fewer bytes than asked are the end of the stream. */
static Status WAVREAD_CALL streamRead(IHostStream *self, void *buffer, uint32_t count,
                                      uint32_t *delivered) {
  FileStream *stream = (FileStream *)self;
  *delivered = 0;
  if (stream->file == NULL) return kErrNotSupported;
  const uint32_t available = stream->position < stream->size ? stream->size - stream->position : 0;
  const uint32_t wanted = count < available ? count : available;
  size_t got = 0;
  if (wanted > 0 && fseek(stream->file, (long)stream->position, SEEK_SET) == 0)
    got = fread(buffer, 1, wanted, stream->file);
  stream->position += (uint32_t)got;
  *delivered = (uint32_t)got;
  return got < count ? kErrEndOfStream : kStatusOk;
}

static Status WAVREAD_CALL streamOp3Values(IHostStream *self, uint32_t a, uint32_t b, uint32_t c) {
  (void)self, (void)a, (void)b, (void)c;
  return kStatusOk;
}

static Status WAVREAD_CALL streamGetPosition(IHostStream *self, uint32_t *position) {
  *position = ((FileStream *)self)->position;
  return kStatusOk;
}

/* Any position is accepted; reading past the end delivers nothing. */
static Status WAVREAD_CALL streamSetPosition(IHostStream *self, uint32_t position) {
  ((FileStream *)self)->position = position;
  return kStatusOk;
}

static Status WAVREAD_CALL streamGetEnd(IHostStream *self, uint32_t *end) {
  *end = ((FileStream *)self)->size;
  return kStatusOk;
}

static Status WAVREAD_CALL streamFlush(IHostStream *self) {
  if (((FileStream *)self)->path == NULL) ++targetUse.flushes;
  return kStatusOk;
}

static Status WAVREAD_CALL streamOp10(IHostStream *self, uint32_t a, uint32_t b) {
  (void)self, (void)a, (void)b;
  return kStatusOk;
}

static const IHostStreamTable kStreamTable = {
    HOST_BASE_SLOTS(IHostStream), streamOpen,      streamClose,       streamRead,
    streamOp3Values,              streamOp3Values, streamGetPosition, streamSetPosition,
    streamGetEnd,                 streamFlush,     streamOp10};

static void endStream(HostObject *self) {
  FileStream *stream = (FileStream *)self;
  if (stream->file != NULL) fclose(stream->file);
  free(stream);
}

static IHostStream *newStream(const char *path) {
  FileStream *stream = calloc(1, sizeof *stream);
  startObject(&stream->object, &kStreamTable, endStream);
  stream->path = path;
  return (IHostStream *)stream;
}

/* ---- The three services ---------------------------------------------------------- */

/* The id this host gives the format name the reader asks for. */
#define kWaveFormatId 0x5741u
#define kWriterTarget 1u

static Status WAVREAD_CALL serviceNotServed(IHostStreamService *self) {
  (void)self;
  return kErrNotSupported;
}

/* The reader hands over the format spec it built: its fixed values are checked here. */
static Status WAVREAD_CALL serviceOpenSourceStream(IHostStreamService *self, IComponent *source,
                                                   StreamFormatSpec *spec, IHostStream **stream) {
  (void)self;
  check(spec->formatId == kWaveFormatId && spec->field4 == 0 && spec->field8 == 1 &&
            spec->field12 == 0xFFFFFFFFu && spec->field16 == 0x7FFFFFFFu,
        "OpenSourceStream received a format spec other than the looked-up id, 0, 1, 0xFFFFFFFF, 0x7FFFFFFF");
  if (source == NULL || source->table != &kSourceTable) return kErrNotSupported;
  *stream = newStream(((FileSource *)source)->path);
  return kStatusOk;
}

static Status WAVREAD_CALL serviceOpenTargetStream(IHostStreamService *self, uint32_t target,
                                                   IHostStream **stream) {
  (void)self;
  if (target != kWriterTarget) return kErrNotSupported;
  *stream = newStream(NULL);
  return kStatusOk;
}

static const IHostStreamServiceTable kStreamServiceTable = {
    HOST_BASE_SLOTS(IHostStreamService), serviceNotServed, serviceNotServed, serviceNotServed,
    serviceNotServed, serviceNotServed, serviceNotServed, serviceOpenSourceStream,
    serviceOpenTargetStream};

static Status WAVREAD_CALL formatIdsLookup(IFormatIdService *self, const char *name,
                                           StreamFormatSpec *spec) {
  (void)self;
  if (strcmp(name, "kQelCfFormat_WAV") != 0) return kErrNotSupported;
  spec->formatId = kWaveFormatId;
  return kStatusOk;
}

static const IFormatIdServiceTable kFormatIdTable = {HOST_BASE_SLOTS(IFormatIdService),
                                                     formatIdsLookup};

/* The auxiliary object: the host's own business; the writer keeps one. */
static const IComponentTable kAuxObjectTable = {HOST_BASE_SLOTS(IComponent)};
static HostObject auxObject;

static Status WAVREAD_CALL auxObtain(IHostAuxService *self, IComponent **object) {
  (void)self;
  objectAddRef(&auxObject);
  *object = (IComponent *)&auxObject;
  return kStatusOk;
}

static const IHostAuxServiceTable kAuxServiceTable = {HOST_BASE_SLOTS(IHostAuxService), auxObtain};

static void *newService(const void *table) {
  HostObject *service = calloc(1, sizeof *service);
  startObject(service, table, endByFree);
  return service;
}

/* The callback makes a new service object on every request, with a reference for
 * the caller. */
static Status WAVREAD_CALL callbackCreateInstance(IHostCallback *self, const Guid *classId,
                                                  const Guid *interfaceId, void **object) {
  (void)self;
  if (!sameGuid(classId, &kHostServicesClassId)) return kErrNoSuchClass;
  if (sameGuid(interfaceId, &kIHostStreamServiceId))
    *object = newService(&kStreamServiceTable);
  else if (sameGuid(interfaceId, &kIFormatIdServiceId))
    *object = newService(&kFormatIdTable);
  else if (sameGuid(interfaceId, &kIHostAuxServiceId))
    *object = newService(&kAuxServiceTable);
  else
    return kErrNoSuchInterface;
  return kStatusOk;
}

static const IHostCallbackTable kCallbackTable = {HOST_BASE_SLOTS(IHostCallback), callbackCreateInstance};
static HostObject callback;

/* ---- The registry ----------------------------------------------------------------- */

#define kMaxEntries 8
#define kMaxValues 16

typedef struct RegistryValue {
  char key[64];
  uint32_t typeCode;
  uint32_t size;
  uint8_t bytes[256];
  uint32_t byteCount;
} RegistryValue;

typedef struct Dictionary {
  HostObject object;
  Guid classId, interfaceId;
  RegistryValue values[kMaxValues];
  int valueCount;
} Dictionary;

/* Copies the value before it returns: the module may point to a temporary. */
static Status WAVREAD_CALL dictionaryPut(IHostDictionary *self, uint32_t typeCode,
                                         const void *valueData, uint32_t valueSize,
                                         const char *keyName) {
  Dictionary *dictionary = (Dictionary *)self;
  const uint32_t count = typeCode == kEntryTypeText ? (uint32_t)strlen(valueData) : valueSize;
  if (dictionary->valueCount == kMaxValues || count > sizeof dictionary->values[0].bytes ||
      strlen(keyName) >= sizeof dictionary->values[0].key)
    return kErrOutOfMemory;
  RegistryValue *value = &dictionary->values[dictionary->valueCount++];
  snprintf(value->key, sizeof value->key, "%s", keyName);
  value->typeCode = typeCode;
  value->size = valueSize;
  memcpy(value->bytes, valueData, count);
  value->byteCount = count;
  return kStatusOk;
}

static Status WAVREAD_CALL dictionaryNotServed(IHostDictionary *self) {
  (void)self;
  return kErrNotSupported;
}

static const IHostDictionaryTable kDictionaryTable = {HOST_BASE_SLOTS(IHostDictionary),
                                                      dictionaryNotServed, dictionaryNotServed,
                                                      dictionaryNotServed, dictionaryPut};

typedef struct Registry {
  HostObject object;
  Dictionary *entries[kMaxEntries];
  int entryCount;
} Registry;

static Status WAVREAD_CALL registryNotServed(IHostRegistry *self) {
  (void)self;
  return kErrNotSupported;
}

/* The registry keeps its dictionaries: none comes with a reference. */
static Status WAVREAD_CALL registryGetEntryDictionary(IHostRegistry *self, uint32_t context,
                                                      const Guid *classId, const Guid *interfaceId,
                                                      IHostDictionary **dictionary) {
  Registry *registry = (Registry *)self;
  (void)context;
  for (int i = 0; i < registry->entryCount; ++i) {
    Dictionary *entry = registry->entries[i];
    if (sameGuid(&entry->classId, classId) && sameGuid(&entry->interfaceId, interfaceId)) {
      *dictionary = (IHostDictionary *)entry;
      return kStatusOk;
    }
  }
  if (registry->entryCount == kMaxEntries) return kErrOutOfMemory;
  Dictionary *entry = calloc(1, sizeof *entry);
  startObject(&entry->object, &kDictionaryTable, endByFree);
  entry->classId = *classId;
  entry->interfaceId = *interfaceId;
  registry->entries[registry->entryCount++] = entry;
  *dictionary = (IHostDictionary *)entry;
  return kStatusOk;
}

static const IHostRegistryTable kRegistryTable = {
    HOST_BASE_SLOTS(IHostRegistry), registryNotServed, registryNotServed, registryNotServed,
    registryNotServed, registryGetEntryDictionary};

static void endRegistry(HostObject *self) {
  Registry *registry = (Registry *)self;
  for (int i = 0; i < registry->entryCount; ++i) objectRelease(&registry->entries[i]->object);
  free(registry);
}

/* Texts as they are, blocks as the GUIDs they hold, a flag as its byte. */
static void printRegistry(const Registry *registry) {
  for (int i = 0; i < registry->entryCount; ++i) {
    const Dictionary *entry = registry->entries[i];
    for (int v = 0; v < entry->valueCount; ++v) {
      const RegistryValue *value = &entry->values[v];
      printf("registry ");
      printGuid(&entry->interfaceId);
      if (value->typeCode == kEntryTypeText) {
        printf(" %s text %.*s\n", value->key, (int)value->byteCount, (const char *)value->bytes);
      } else if (value->typeCode == kEntryTypeBlock) {
        printf(" %s block", value->key);
        for (uint32_t at = 0; at + sizeof(Guid) <= value->byteCount; at += sizeof(Guid)) {
          Guid guid;
          memcpy(&guid, value->bytes + at, sizeof guid);
          printf(at == 0 ? " " : ",");
          printGuid(&guid);
        }
        printf("\n");
      } else {
        printf(" %s flag %u\n", value->key, value->byteCount > 0 ? value->bytes[0] : 0u);
      }
    }
  }
}

/* ---- Receptors ---------------------------------------------------------------------- */

/* What one delivery brought: the bytes counted and hashed (FNV-1a, 64 bits), and
 * written to a file when the host saves them. */
typedef struct Delivery {
  uint64_t bytes;
  uint64_t hash;
  FILE *save;
} Delivery;

static void startDelivery(Delivery *delivery, FILE *save) {
  delivery->bytes = 0;
  delivery->hash = 0xCBF29CE484222325ull;
  delivery->save = save;
}

static void deliver(Delivery *delivery, const uint8_t *bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    delivery->hash ^= bytes[i];
    delivery->hash *= 0x100000001B3ull;
  }
  delivery->bytes += count;
  if (delivery->save != NULL) fwrite(bytes, 1, count, delivery->save);
}

/* Sample-data mode: the receptor answers the null transfer format. Whole-file mode:
 * it leaves the reader's proposal in place. */
static void answerMode(int wholeFile, Guid *transferFormatIds) {
  if (!wholeFile) transferFormatIds[0] = kNullGuid;
}

typedef struct SoundReceptor {
  HostObject object;
  int wholeFile;
  int described;
  SoundDescription description; /* as it read at SetDescription */
  uint32_t capacity;
  uint8_t *buffer;
  Delivery *delivery;
} SoundReceptor;

static Status WAVREAD_CALL soundAttachStream(ISoundReceptor *self, IHostStream *stream) {
  (void)self, (void)stream;
  return kStatusOk;
}

static Status WAVREAD_CALL soundAcceptValue(ISoundReceptor *self, uint32_t value) {
  (void)self, (void)value;
  return kStatusOk;
}

static Status WAVREAD_CALL soundNegotiateFormat(ISoundReceptor *self, uint32_t arg1, uint32_t *sampleRate,
                                                uint32_t arg3, uint32_t arg4, uint32_t *bitsPerSample,
                                                uint32_t arg6, Guid *transferFormatIds, uint32_t arg8,
                                                Guid *encodingId) {
  (void)arg1, (void)sampleRate, (void)arg3, (void)arg4, (void)bitsPerSample, (void)arg6, (void)arg8,
      (void)encodingId;
  answerMode(((SoundReceptor *)self)->wholeFile, transferFormatIds);
  return kStatusOk;
}

static Status WAVREAD_CALL soundSetDescription(ISoundReceptor *self, SoundDescription *description) {
  SoundReceptor *receptor = (SoundReceptor *)self;
  receptor->description = *description;
  ++receptor->described;
  return kStatusOk;
}

/* The reader asks with the length of the sample data; the receptor's capacity alone
 * decides how large a piece is. */
static Status WAVREAD_CALL soundGetBuffer(ISoundReceptor *self, uint32_t size, void **buffer,
                                          uint32_t *capacity) {
  SoundReceptor *receptor = (SoundReceptor *)self;
  (void)size;
  *buffer = receptor->buffer;
  *capacity = receptor->capacity;
  return kStatusOk;
}

static Status WAVREAD_CALL soundCommitBuffer(ISoundReceptor *self, uint32_t word, uint32_t count) {
  SoundReceptor *receptor = (SoundReceptor *)self;
  (void)word;
  check(count <= receptor->capacity, "a commit larger than the lent buffer");
  if (count <= receptor->capacity) deliver(receptor->delivery, receptor->buffer, count);
  return kStatusOk;
}

static const ISoundReceptorTable kSoundReceptorTable = {
    HOST_BASE_SLOTS(ISoundReceptor), soundAttachStream, soundAcceptValue, soundNegotiateFormat,
    soundSetDescription,             soundGetBuffer,    soundCommitBuffer};

static void endSoundReceptor(HostObject *self) {
  free(((SoundReceptor *)self)->buffer);
  free(self);
}

static SoundReceptor *newSoundReceptor(int wholeFile, uint32_t capacity, Delivery *delivery) {
  SoundReceptor *receptor = calloc(1, sizeof *receptor);
  startObject(&receptor->object, &kSoundReceptorTable, endSoundReceptor);
  receptor->wholeFile = wholeFile;
  receptor->capacity = capacity;
  receptor->buffer = malloc(capacity);
  receptor->delivery = delivery;
  return receptor;
}

typedef struct StreamReceptor {
  HostObject object;
  int wholeFile;
  int described;
  ISoundDataStream *view; /* kept with a reference of our own */
} StreamReceptor;

static Status WAVREAD_CALL streamReceptorAttachStream(IStreamReceptor *self, IHostStream *stream) {
  (void)self, (void)stream;
  return kStatusOk;
}

static Status WAVREAD_CALL streamReceptorAcceptValue(IStreamReceptor *self, uint32_t value) {
  (void)self, (void)value;
  return kStatusOk;
}

static Status WAVREAD_CALL streamReceptorNegotiateFormat(IStreamReceptor *self, uint32_t arg1,
                                                         uint32_t *sampleRate, uint32_t arg3,
                                                         uint32_t arg4, uint32_t *bitsPerSample,
                                                         uint32_t arg6, Guid *transferFormatIds,
                                                         uint32_t arg8, Guid *encodingId) {
  (void)arg1, (void)sampleRate, (void)arg3, (void)arg4, (void)bitsPerSample, (void)arg6, (void)arg8,
      (void)encodingId;
  answerMode(((StreamReceptor *)self)->wholeFile, transferFormatIds);
  return kStatusOk;
}

static Status WAVREAD_CALL streamReceptorSetDescription(IStreamReceptor *self,
                                                        SoundDescription *description) {
  (void)description;
  ++((StreamReceptor *)self)->described;
  return kStatusOk;
}

/* No reference comes with the view: the receptor takes its own to keep it. */
static Status WAVREAD_CALL streamReceptorTakeStream(IStreamReceptor *self, ISoundDataStream *view) {
  StreamReceptor *receptor = (StreamReceptor *)self;
  view->table->AddRef(view);
  if (receptor->view != NULL) receptor->view->table->Release(receptor->view);
  receptor->view = view;
  return kStatusOk;
}

static const IStreamReceptorTable kStreamReceptorTable = {
    HOST_BASE_SLOTS(IStreamReceptor), streamReceptorAttachStream, streamReceptorAcceptValue,
    streamReceptorNegotiateFormat, streamReceptorSetDescription, streamReceptorTakeStream};

static void endStreamReceptor(HostObject *self) {
  StreamReceptor *receptor = (StreamReceptor *)self;
  if (receptor->view != NULL) receptor->view->table->Release(receptor->view);
  free(receptor);
}

static StreamReceptor *newStreamReceptor(int wholeFile) {
  StreamReceptor *receptor = calloc(1, sizeof *receptor);
  startObject(&receptor->object, &kStreamReceptorTable, endStreamReceptor);
  receptor->wholeFile = wholeFile;
  return receptor;
}

/* ---- 3. Instances ---------------------------------------------------------------------- */

/* The host's record of an instance, reached through the header's second word. */
typedef struct HostInstance {
  void *block;
  uint32_t refs;
  TermInstanceProc term;
} HostInstance;

static HostInstance *ownerOf(void *block) {
  return (HostInstance *)((InstanceHeader *)block)->hostWord1;
}

/* The module asks its instance for sibling interfaces; the host answers through
 * DllGetInterface, which makes a new interface object. */
static Status WAVREAD_CALL instanceQueryInterface(void *block, const Guid *interfaceId, void **object) {
  return module.getInterface(block, &kWavReaderClassId, interfaceId, object);
}

static uint32_t WAVREAD_CALL instanceAddRef(void *block) { return ++ownerOf(block)->refs; }

/* Every interface object holds references on its instance, so the instance ends only
 * after the last of them: then the terminate callback runs and the block goes. */
static uint32_t WAVREAD_CALL instanceRelease(void *block) {
  HostInstance *instance = ownerOf(block);
  const uint32_t count = --instance->refs;
  if (count == 0) {
    instance->term(block);
    free(block);
    free(instance);
  }
  return count;
}

static const InstanceBaseTable kInstanceTable = {instanceQueryInterface, instanceAddRef, instanceRelease};

typedef struct ClassForm {
  uint32_t instanceSize;
  InitInstanceProc init;
  TermInstanceProc term;
} ClassForm;

static ClassForm classForm;

static HostInstance *newInstance(void) {
  HostInstance *instance = calloc(1, sizeof *instance);
  instance->block = calloc(1, classForm.instanceSize);
  instance->refs = 1; /* the host's */
  instance->term = classForm.term;
  InstanceHeader *header = instance->block;
  header->baseTable = &kInstanceTable;
  header->hostWord1 = instance;
  header->hostCallback = (IHostCallback *)&callback;
  header->hostAllocator = (IHostAllocator *)&allocator;
  check(classForm.init(instance->block) == kStatusOk, "the initialise callback failed");
  return instance;
}

static void *getInterface(HostInstance *instance, const Guid *interfaceId) {
  void *object = NULL;
  const Status status = module.getInterface(instance->block, &kWavReaderClassId, interfaceId, &object);
  check(status == kStatusOk && object != NULL, "DllGetInterface failed");
  return status == kStatusOk ? object : NULL;
}

/* ---- 2. The catalogue -------------------------------------------------------------------- */

static void walkCatalogue(void) {
  ClassInfoEntry *entries = NULL;
  check(module.getClassInfo((IHostAllocator *)&allocator, &entries) == kStatusOk && entries != NULL,
        "DllGetClassInfo failed");
  if (entries == NULL) return;
  int sawClass = 0, sawReader = 0;
  for (const ClassInfoEntry *entry = entries;
       !(sameGuid(&entry->classId, &kNullGuid) && sameGuid(&entry->interfaceId, &kNullGuid)); ++entry) {
    printf("catalogue ");
    printGuid(&entry->classId);
    printf(" %u ", (unsigned)entry->classVersion);
    printGuid(&entry->interfaceId);
    printf(" %u\n", (unsigned)entry->interfaceVersion);
    if (sameGuid(&entry->classId, &kWavReaderClassId)) {
      sawClass |= sameGuid(&entry->interfaceId, &kClassEntryInterfaceId);
      sawReader |= sameGuid(&entry->interfaceId, &kIWavReaderId);
    }
  }
  check(sawClass && sawReader, "the catalogue lists neither the class nor its reader");
  /* The array is the caller's, allocated with the allocator it was given. */
  allocatorFree((IHostAllocator *)&allocator, entries);

  check(module.getClassForm(&kWavReaderClassId, &classForm.instanceSize, &classForm.init,
                            &classForm.term) == kStatusOk,
        "DllGetClassForm failed");
  check(classForm.instanceSize == sizeof(ReaderInstanceLayout),
        "the instance size differs from the layout this host knows");
}

/* ---- 4 and 5. Registering and reading --------------------------------------------------- */

static void registerClass(HostInstance *instance) {
  IRegistrar *registrar = getInterface(instance, &kIRegistrarId);
  if (registrar == NULL) return;
  Registry *registry = calloc(1, sizeof *registry);
  startObject(&registry->object, &kRegistryTable, endRegistry);
  check(registrar->table->Register(registrar, (IHostRegistry *)registry, 0) == kStatusOk,
        "Register failed");
  printRegistry(registry);
  objectRelease(&registry->object);
  registrar->table->Release(registrar);
}

static void printStatus(Status status) { printf("0x%08X", (unsigned)status); }

/* The description as wavhost info --json names its fields; the extension area has
 * no length of its own, and a new instance starts with it zeroed. */
static void printDescription(const SoundDescription *d, const ReaderInstanceLayout *state) {
  printf("field dataOffset %u\n", (unsigned)d->dataOffset);
  printf("field dataLength %u\n", (unsigned)d->dataLength);
  printf("field soundStart %u\n", (unsigned)d->soundStart);
  printf("field soundEnd %u\n", (unsigned)d->soundEnd);
  printf("field frameCount %u\n", (unsigned)d->frameCount);
  printf("field sampleRate %u\n", (unsigned)d->sampleRate);
  printf("field bytesPerSecond %u\n", (unsigned)d->bytesPerSecond);
  printf("field bitsPerSample %u\n", (unsigned)d->bitsPerSample);
  printf("field bytesPerSample %u\n", (unsigned)d->bytesPerSample);
  printf("field channelCount %u\n", (unsigned)d->channelCount);
  printf("field blockAlign %u\n", (unsigned)d->blockAlign);
  printf("field encodingId ");
  printGuid(&d->encodingId);
  printf("\nfield transferFormatId ");
  printGuid(&d->transferFormatId);
  size_t length = sizeof d->formatExtension;
  while (length > 0 && d->formatExtension[length - 1] == 0) --length;
  printf("\nfield formatExtension ");
  for (size_t i = 0; i < length; ++i) printf("%02X", d->formatExtension[i]);
  printf("\nfield fileDataOffset %u\n", (unsigned)state->fileDataOffset);
  printf("field fileDataLength %u\n", (unsigned)state->fileDataLength);
  printf("field compressionId ");
  printGuid(&state->compressionId);
  printf("\n");
}

static void printDelivery(const char *name, Status status, const Delivery *delivery) {
  printf("delivery %s status ", name);
  printStatus(status);
  printf(" bytes %lu hash %08lX%08lX\n", (unsigned long)delivery->bytes,
         (unsigned long)(delivery->hash >> 32), (unsigned long)(delivery->hash & 0xFFFFFFFFu));
}

static FILE *openSave(const char *folder, int fileNumber, const char *name) {
  if (folder == NULL) return NULL;
  char path[1200];
  snprintf(path, sizeof path, "%s/%d-%s.raw", folder, fileNumber, name);
  FILE *file = fopen(path, "wb");
  check(file != NULL, "cannot write a saved delivery");
  return file;
}

/* The pushed road: every ReadSound moves one piece, kStatusContinue while more
 * remains, 0 after the last. The first call also prepares the receptor. */
static Status readPushed(IWavReader *reader, SoundReceptor *receptor) {
  Status status = kStatusContinue;
  for (long calls = 0; status == kStatusContinue && calls < 100000000L; ++calls)
    status = reader->table->ReadSound(reader, receptor, &kSoundReceptorKind);
  return status;
}

/* The stream road: one ReadSound hands the receptor the view, which then reads at its
 * own pace until a read delivers less than it asked. */
static Status readThroughView(IWavReader *reader, StreamReceptor *receptor, Delivery *delivery) {
  Status status = reader->table->ReadSound(reader, receptor, &kStreamReceptorKind);
  if (status != kStatusOk) return status;
  ISoundDataStream *view = receptor->view;
  check(view != NULL && receptor->described == 1, "no described view was handed over");
  if (view == NULL) return kErrStreamNotSet;
  uint32_t position = 0xFFFFFFFFu;
  check(view->table->GetPosition(view, &position) == kStatusOk && position == 0,
        "the view was not handed over at position 0");
  uint8_t buffer[777];
  for (;;) {
    uint32_t delivered = 0;
    status = view->table->Read(view, buffer, sizeof buffer, &delivered);
    deliver(delivery, buffer, delivered);
    if (status != kStatusOk || delivered < sizeof buffer) break;
  }
  return status == kErrEndOfStream ? kStatusOk : status;
}

/* The writer lets the reader deliver into the class's own receptor with a target
 * stream attached. That receptor lends no buffer, so the delivery ends at its first
 * piece with the receptor's refusal; the frame around it still opens and closes the
 * target, and flushes it only when a delivery completes. */
static void runWriterFrame(HostInstance *instance, IWavReader *reader) {
  IWavWriter *writer = getInterface(instance, &kIWavWriterId);
  if (writer == NULL) return;
  check(writer->table->SetSource(writer, reader) == kStatusOk, "the writer refused the reader");
  IComponent *aux = NULL;
  check(writer->table->GetAuxObject(writer, &aux) == kStatusOk && aux == (IComponent *)&auxObject,
        "the writer's auxiliary object is not the host's");
  if (aux != NULL) aux->table->Release(aux);
  targetUse = (TargetUse){0, 0, 0};
  const Status status = writer->table->WriteTarget(writer, kWriterTarget);
  printf("writer status ");
  printStatus(status);
  printf(" open %d flush %d close %d\n", targetUse.opens, targetUse.flushes, targetUse.closes);
  writer->table->Release(writer);
}

static void readFile(const char *path, int fileNumber, const char *saveFolder) {
  printf("file %s\n", path);
  HostInstance *instance = newInstance();
  IWavReader *reader = getInterface(instance, &kIWavReaderId);
  if (reader == NULL) {
    instanceRelease(instance->block);
    return;
  }
  FileSource *source = newSource(path);

  static const struct {
    const char *name;
    int wholeFile;
    int stream;
    uint32_t piece;
  } kDeliveries[] = {{"pushed", 0, 0, 4096},
                     {"pushed-whole-file", 1, 0, 1000},
                     {"stream", 0, 1, 0},
                     {"stream-whole-file", 1, 1, 0}};
  for (size_t i = 0; i < sizeof kDeliveries / sizeof kDeliveries[0]; ++i) {
    /* A source set afresh drops whatever the reader held: each road starts with a
     * new scan and a new negotiation. */
    check(reader->table->SetSource(reader, (IComponent *)source) == kStatusOk, "SetSource failed");
    Delivery delivery;
    startDelivery(&delivery, openSave(saveFolder, fileNumber, kDeliveries[i].name));
    Status status;
    if (kDeliveries[i].stream) {
      StreamReceptor *receptor = newStreamReceptor(kDeliveries[i].wholeFile);
      status = readThroughView(reader, receptor, &delivery);
      objectRelease(&receptor->object);
    } else {
      SoundReceptor *receptor = newSoundReceptor(kDeliveries[i].wholeFile, kDeliveries[i].piece, &delivery);
      status = readPushed(reader, receptor);
      if (i == 0 && receptor->described == 1)
        printDescription(&receptor->description, (const ReaderInstanceLayout *)instance->block);
      check(receptor->described == 1, "the sound receptor was not described once");
      objectRelease(&receptor->object);
    }
    if (delivery.save != NULL) fclose(delivery.save);
    printDelivery(kDeliveries[i].name, status, &delivery);
  }

  runWriterFrame(instance, reader);
  check(reader->table->SetSource(reader, NULL) == kStatusOk, "SetSource(null) failed");
  check(source->object.refs == 1, "the reader kept a reference on its source");
  objectRelease(&source->object);
  reader->table->Release(reader);
  instanceRelease(instance->block); /* the host's own reference: the instance ends */
}

/* ---- 6. Putting it together ----------------------------------------------------------------- */

int main(int argc, char **argv) {
  char defaultModule[1024];
  const char *modulePath = NULL;
  const char *saveFolder = NULL;
  int first = 1;
  while (first + 1 < argc && argv[first][0] == '-') {
    if (strcmp(argv[first], "--module") == 0)
      modulePath = argv[first + 1];
    else if (strcmp(argv[first], "--save") == 0)
      saveFolder = argv[first + 1];
    else
      break;
    first += 2;
  }
  if (first >= argc || argv[first][0] == '-') {
    fprintf(stderr, "usage: wavread_minimal_host [--module PATH] [--save DIR] FILE...\n");
    return 2;
  }
  if (modulePath == NULL) {
    moduleBesideExecutable(defaultModule, sizeof defaultModule);
    modulePath = defaultModule;
  }

  startObject(&allocator, &kAllocatorTable, endInPlace);
  startObject(&callback, &kCallbackTable, endInPlace);
  startObject(&auxObject, &kAuxObjectTable, endInPlace);
  if (!loadModule(modulePath)) return 3;

  walkCatalogue();
  HostInstance *instance = newInstance();
  registerClass(instance);
  instanceRelease(instance->block);
  for (int i = first; i < argc; ++i) readFile(argv[i], i - first + 1, saveFolder);

  /* Every interface object is gone once its last reference is, and so is every
   * block the module took. */
  const Status unload = module.canUnloadNow();
  printf("unload ");
  printStatus(unload);
  printf("\n");
  check(unload == kStatusOk, "DllCanUnloadNow refused after everything was released");
  check(liveBlocks == 0, "the module left blocks of the host's allocator");
  objectRelease(&auxObject);
  objectRelease(&callback);
  objectRelease(&allocator);
  check(liveHostObjects == 0, "the module left references on host objects");
  unloadModule();
  return failures == 0 ? 0 : 1;
}
