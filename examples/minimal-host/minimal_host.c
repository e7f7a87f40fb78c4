/* A minimal host application for the WAVRead module, in plain C: everything a host
 * does to drive the module, in the order it does it, read top to bottom.
 *
 *   1. Load the library and resolve its exports.
 *   2. Walk the class catalogue and read the class's instance form.
 *   3. Make an instance: allocate the reported size, fill the 24-byte header (48 on
 *      64-bit targets), call the initialise callback.
 *   4. Obtain interfaces through DllGetInterface; register the class into a
 *      registry of our own.
 *   5. Call every operation of every table of the module once, each with a result
 *      that only that operation gives (checkEveryOperation).
 *   6. For each file: give the reader a source, read the sound to its end pushed into
 *      a sound receptor and through the stream view, in sample-data mode and in
 *      whole-file mode, checking modeFlags after each; then run the writer frame.
 *   7. Release everything and check that the module may be unloaded.
 *
 * Every table, record, id and status code comes from the kit's C header
 * (wavread/wavread.h), which declares the interface in C: this file builds as C99 or
 * later and as C++.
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
 * Usage: wavread_minimal_host [--module PATH] [--save DIR] FILE...
 *
 * Built with WAVR_EXAMPLE_LINKED defined, the host links the module implicitly (on
 * Windows through the import library WAVRead.lib) instead of loading it: the system's
 * loader finds the module, and --module does not apply. */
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

#if defined(WAVR_EXAMPLE_LINKED) && !defined(WAVR_IMPORT_PROTOTYPES)
#define WAVR_IMPORT_PROTOTYPES /* WAVRead::linked defines it too */
#endif
#include <wavread/wavread.h>

/* ---- Checks ------------------------------------------------------------------ */

static int failures = 0;

/* A broken promise of the module is reported and counted; the run goes on, so that
 * one fault does not hide the next. */
static void check(int kept, const char *what) {
  if (kept) return;
  fprintf(stderr, "minimal host: %s\n", what);
  ++failures;
}

static int sameGuid(const wavr_Guid *a, const wavr_Guid *b) { return memcmp(a, b, sizeof(wavr_Guid)) == 0; }

static void printGuid(const wavr_Guid *g) {
  printf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)g->data1,
         (unsigned)g->data2, (unsigned)g->data3, g->data4[0], g->data4[1], g->data4[2],
         g->data4[3], g->data4[4], g->data4[5], g->data4[6], g->data4[7]);
}

/* ---- 1. The module ------------------------------------------------------------ */

typedef struct Module {
  void *library;
  wavr_DllGetClassInfoProc getClassInfo;
  wavr_DllGetClassFormProc getClassForm;
  wavr_DllGetInterfaceProc getInterface;
  wavr_DllCanUnloadNowProc canUnloadNow;
  wavr_DllGetClassObjectProc getClassObject;
} Module;

static Module module;

#if defined(WAVR_EXAMPLE_LINKED)
/* The exports as the linker bound them. DllCanUnloadNow and DllGetClassObject may be
 * combaseapi.h's declarations, which return HRESULT: the same 32 bits, another C type. */
static int loadModule(const char *path) {
  (void)path;
  module.getClassInfo = DllGetClassInfo;
  module.getClassForm = DllGetClassForm;
  module.getInterface = DllGetInterface;
  module.canUnloadNow = (wavr_DllCanUnloadNowProc)DllCanUnloadNow;
  module.getClassObject = (wavr_DllGetClassObjectProc)DllGetClassObject;
  return 1;
}

/* A module linked implicitly stays until the process ends. */
static void unloadModule(void) {}
#else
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
         resolve("DllCanUnloadNow", &module.canUnloadNow, sizeof module.canUnloadNow) &&
         resolve("DllGetClassObject", &module.getClassObject, sizeof module.getClassObject);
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
#endif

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
static wavr_Status objectQueryInterface(HostObject *self, const wavr_Guid *interfaceId, void **object) {
  (void)self;
  (void)interfaceId;
  *object = NULL;
  return WAVR_ERR_NO_SUCH_INTERFACE;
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
  static wavr_Status WAVR_CALL Interface##QueryInterface(Interface *self, const wavr_Guid *id,  \
                                                       void **object) {                 \
    return objectQueryInterface((HostObject *)self, id, object);                        \
  }                                                                                     \
  static uint32_t WAVR_CALL Interface##AddRef(Interface *self) {                     \
    return objectAddRef((HostObject *)self);                                            \
  }                                                                                     \
  static uint32_t WAVR_CALL Interface##Release(Interface *self) {                    \
    return objectRelease((HostObject *)self);                                           \
  }
#define HOST_BASE_SLOTS(Interface) Interface##QueryInterface, Interface##AddRef, Interface##Release

HOST_BASE_OPERATIONS(wavr_IComponent)
HOST_BASE_OPERATIONS(wavr_IHostAllocator)
HOST_BASE_OPERATIONS(wavr_IHostCallback)
HOST_BASE_OPERATIONS(wavr_IHostStream)
HOST_BASE_OPERATIONS(wavr_IHostStreamService)
HOST_BASE_OPERATIONS(wavr_IFormatIdService)
HOST_BASE_OPERATIONS(wavr_IHostAuxService)
HOST_BASE_OPERATIONS(wavr_IHostRegistry)
HOST_BASE_OPERATIONS(wavr_IHostDictionary)
HOST_BASE_OPERATIONS(wavr_ISoundReceptor)
HOST_BASE_OPERATIONS(wavr_IStreamReceptor)

/* ---- The allocator -------------------------------------------------------------- */

/* The module builds its interface objects in these blocks, so they must be aligned
 * at least to the pointer size, as malloc's are. */
static long liveBlocks = 0;

static void *WAVR_CALL allocatorAlloc(wavr_IHostAllocator *self, uint32_t size) {
  (void)self;
  void *block = malloc(size == 0 ? 1 : size);
  if (block != NULL) ++liveBlocks;
  return block;
}

static wavr_Status WAVR_CALL allocatorFree(wavr_IHostAllocator *self, void *block) {
  (void)self;
  if (block == NULL) return WAVR_STATUS_OK;
  --liveBlocks;
  free(block);
  return WAVR_STATUS_OK;
}

static const wavr_IHostAllocatorTable kAllocatorTable = {HOST_BASE_SLOTS(wavr_IHostAllocator), allocatorAlloc,
                                                    allocatorFree};
static HostObject allocator;

/* ---- Sources and streams --------------------------------------------------------- */

/* A source stands for a file; the module sees it only as a component and hands it to
 * the stream service. */
typedef struct FileSource {
  HostObject object;
  char path[1024];
} FileSource;

static const wavr_IComponentTable kSourceTable = {HOST_BASE_SLOTS(wavr_IComponent)};

static FileSource *newSource(const char *path) {
  FileSource *source = (FileSource *)calloc(1, sizeof *source);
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

static wavr_Status WAVR_CALL streamOpen(wavr_IHostStream *self, uint32_t first, uint32_t second) {
  FileStream *stream = (FileStream *)self;
  (void)second;
  stream->position = 0;
  if (stream->path == NULL) {
    check(first == kOpenForWriting, "the writer did not open its target for writing");
    ++targetUse.opens;
    return WAVR_STATUS_OK;
  }
  if (stream->file != NULL) fclose(stream->file);
  stream->file = fopen(stream->path, "rb");
  if (stream->file == NULL) return WAVR_ERR_NOT_SUPPORTED;
  fseek(stream->file, 0, SEEK_END);
  stream->size = (uint32_t)ftell(stream->file);
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamClose(wavr_IHostStream *self) {
  FileStream *stream = (FileStream *)self;
  if (stream->path == NULL) ++targetUse.closes;
  if (stream->file != NULL) fclose(stream->file);
  stream->file = NULL;
  return WAVR_STATUS_OK;
}

/* Delivers from the position; fewer bytes than asked are the end of the stream. */
static wavr_Status WAVR_CALL streamRead(wavr_IHostStream *self, void *buffer, uint32_t count,
                                      uint32_t *delivered) {
  FileStream *stream = (FileStream *)self;
  *delivered = 0;
  if (stream->file == NULL) return WAVR_ERR_NOT_SUPPORTED;
  const uint32_t available = stream->position < stream->size ? stream->size - stream->position : 0;
  const uint32_t wanted = count < available ? count : available;
  size_t got = 0;
  if (wanted > 0 && fseek(stream->file, (long)stream->position, SEEK_SET) == 0)
    got = fread(buffer, 1, wanted, stream->file);
  stream->position += (uint32_t)got;
  *delivered = (uint32_t)got;
  return got < count ? WAVR_ERR_END_OF_STREAM : WAVR_STATUS_OK;
}

/* The operations the host keeps to itself answer with a status of their own and note
 * what they were given: only the view passes them on, and the every-operation check
 * tells from these which slot it reached. */
typedef struct PassedOn {
  int operation; /* 4, 5 or 10 */
  uint32_t a, b, c;
} PassedOn;
static PassedOn passedOn;
#define kPassedOnStatus(operation) (0x20000000u + (operation))

static wavr_Status passOnOperation(int operation, uint32_t a, uint32_t b, uint32_t c) {
  passedOn.operation = operation;
  passedOn.a = a, passedOn.b = b, passedOn.c = c;
  return kPassedOnStatus(operation);
}

static wavr_Status WAVR_CALL streamOp4(wavr_IHostStream *self, uint32_t a, uint32_t b, uint32_t c) {
  (void)self;
  return passOnOperation(4, a, b, c);
}

static wavr_Status WAVR_CALL streamOp5(wavr_IHostStream *self, uint32_t a, uint32_t b, uint32_t c) {
  (void)self;
  return passOnOperation(5, a, b, c);
}

static wavr_Status WAVR_CALL streamGetPosition(wavr_IHostStream *self, uint32_t *position) {
  *position = ((FileStream *)self)->position;
  return WAVR_STATUS_OK;
}

/* Any position is accepted; reading past the end delivers nothing. */
static wavr_Status WAVR_CALL streamSetPosition(wavr_IHostStream *self, uint32_t position) {
  ((FileStream *)self)->position = position;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamGetEnd(wavr_IHostStream *self, uint32_t *end) {
  *end = ((FileStream *)self)->size;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamFlush(wavr_IHostStream *self) {
  if (((FileStream *)self)->path == NULL) ++targetUse.flushes;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamOp10(wavr_IHostStream *self, uint32_t a, uint32_t b) {
  (void)self;
  return passOnOperation(10, a, b, 0);
}

static const wavr_IHostStreamTable kStreamTable = {
    HOST_BASE_SLOTS(wavr_IHostStream), streamOpen,  streamClose,       streamRead,
    streamOp4,                         streamOp5,   streamGetPosition, streamSetPosition,
    streamGetEnd,                      streamFlush, streamOp10};

static void endStream(HostObject *self) {
  FileStream *stream = (FileStream *)self;
  if (stream->file != NULL) fclose(stream->file);
  free(stream);
}

static wavr_IHostStream *newStream(const char *path) {
  FileStream *stream = (FileStream *)calloc(1, sizeof *stream);
  startObject(&stream->object, &kStreamTable, endStream);
  stream->path = path;
  return (wavr_IHostStream *)stream;
}

/* ---- The three services ---------------------------------------------------------- */

/* The id this host gives the format name the reader asks for. */
#define kWaveFormatId 0x5741u
#define kWriterTarget 1u

static wavr_Status WAVR_CALL serviceNotServed(wavr_IHostStreamService *self) {
  (void)self;
  return WAVR_ERR_NOT_SUPPORTED;
}

/* The reader hands over the format spec it built: its fixed values are checked here. */
static wavr_Status WAVR_CALL serviceOpenSourceStream(wavr_IHostStreamService *self, wavr_IComponent *source,
                                                   wavr_StreamFormatSpec *spec, wavr_IHostStream **stream) {
  (void)self;
  check(spec->formatId == kWaveFormatId && spec->field4 == 0 && spec->field8 == 1 &&
            spec->field12 == 0xFFFFFFFFu && spec->field16 == 0x7FFFFFFFu,
        "OpenSourceStream received a format spec other than the looked-up id, 0, 1, 0xFFFFFFFF, 0x7FFFFFFF");
  if (source == NULL || source->table != &kSourceTable) return WAVR_ERR_NOT_SUPPORTED;
  *stream = newStream(((FileSource *)source)->path);
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL serviceOpenTargetStream(wavr_IHostStreamService *self, uint32_t target,
                                                   wavr_IHostStream **stream) {
  (void)self;
  if (target != kWriterTarget) return WAVR_ERR_NOT_SUPPORTED;
  *stream = newStream(NULL);
  return WAVR_STATUS_OK;
}

static const wavr_IHostStreamServiceTable kStreamServiceTable = {
    HOST_BASE_SLOTS(wavr_IHostStreamService), serviceNotServed, serviceNotServed, serviceNotServed,
    serviceNotServed, serviceNotServed, serviceNotServed, serviceOpenSourceStream,
    serviceOpenTargetStream};

static wavr_Status WAVR_CALL formatIdsLookup(wavr_IFormatIdService *self, const char *name,
                                           wavr_StreamFormatSpec *spec) {
  (void)self;
  if (strcmp(name, "kQelCfFormat_WAV") != 0) return WAVR_ERR_NOT_SUPPORTED;
  spec->formatId = kWaveFormatId;
  return WAVR_STATUS_OK;
}

static const wavr_IFormatIdServiceTable kFormatIdTable = {HOST_BASE_SLOTS(wavr_IFormatIdService),
                                                     formatIdsLookup};

/* The auxiliary object: the host's own business; the writer keeps one. */
static const wavr_IComponentTable kAuxObjectTable = {HOST_BASE_SLOTS(wavr_IComponent)};
static HostObject auxObject;
static int auxObtains = 0; /* Obtain calls, so that a fresh object can be told from a kept one */
/* Another object, which the host gives a writer in place of the auxiliary one. */
static HostObject otherObject;

static wavr_Status WAVR_CALL auxObtain(wavr_IHostAuxService *self, wavr_IComponent **object) {
  (void)self;
  ++auxObtains;
  objectAddRef(&auxObject);
  *object = (wavr_IComponent *)&auxObject;
  return WAVR_STATUS_OK;
}

static const wavr_IHostAuxServiceTable kAuxServiceTable = {HOST_BASE_SLOTS(wavr_IHostAuxService), auxObtain};

static void *newService(const void *table) {
  HostObject *service = (HostObject *)calloc(1, sizeof *service);
  startObject(service, table, endByFree);
  return service;
}

/* The callback makes a new service object on every request, with a reference for
 * the caller. */
static wavr_Status WAVR_CALL callbackCreateInstance(wavr_IHostCallback *self, const wavr_Guid *classId,
                                                  const wavr_Guid *interfaceId, void **object) {
  (void)self;
  if (!sameGuid(classId, &wavr_kHostServicesClassId)) return WAVR_ERR_NO_SUCH_CLASS;
  if (sameGuid(interfaceId, &wavr_kIHostStreamServiceId))
    *object = newService(&kStreamServiceTable);
  else if (sameGuid(interfaceId, &wavr_kIFormatIdServiceId))
    *object = newService(&kFormatIdTable);
  else if (sameGuid(interfaceId, &wavr_kIHostAuxServiceId))
    *object = newService(&kAuxServiceTable);
  else
    return WAVR_ERR_NO_SUCH_INTERFACE;
  return WAVR_STATUS_OK;
}

static const wavr_IHostCallbackTable kCallbackTable = {HOST_BASE_SLOTS(wavr_IHostCallback), callbackCreateInstance};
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
  wavr_Guid classId, interfaceId;
  RegistryValue values[kMaxValues];
  int valueCount;
} Dictionary;

/* Copies the value before it returns: the module may point to a temporary. */
static wavr_Status WAVR_CALL dictionaryPut(wavr_IHostDictionary *self, uint32_t typeCode,
                                         const void *valueData, uint32_t valueSize,
                                         const char *keyName) {
  Dictionary *dictionary = (Dictionary *)self;
  const uint32_t count = typeCode == WAVR_ENTRY_TYPE_TEXT ? (uint32_t)strlen((const char *)valueData) : valueSize;
  if (dictionary->valueCount == kMaxValues || count > sizeof dictionary->values[0].bytes ||
      strlen(keyName) >= sizeof dictionary->values[0].key)
    return WAVR_ERR_OUT_OF_MEMORY;
  RegistryValue *value = &dictionary->values[dictionary->valueCount++];
  snprintf(value->key, sizeof value->key, "%s", keyName);
  value->typeCode = typeCode;
  value->size = valueSize;
  memcpy(value->bytes, valueData, count);
  value->byteCount = count;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL dictionaryNotServed(wavr_IHostDictionary *self) {
  (void)self;
  return WAVR_ERR_NOT_SUPPORTED;
}

static const wavr_IHostDictionaryTable kDictionaryTable = {HOST_BASE_SLOTS(wavr_IHostDictionary),
                                                      dictionaryNotServed, dictionaryNotServed,
                                                      dictionaryNotServed, dictionaryPut};

typedef struct Registry {
  HostObject object;
  Dictionary *entries[kMaxEntries];
  int entryCount;
} Registry;

static wavr_Status WAVR_CALL registryNotServed(wavr_IHostRegistry *self) {
  (void)self;
  return WAVR_ERR_NOT_SUPPORTED;
}

/* The registry keeps its dictionaries: none comes with a reference. */
static wavr_Status WAVR_CALL registryGetEntryDictionary(wavr_IHostRegistry *self, uint32_t context,
                                                      const wavr_Guid *classId, const wavr_Guid *interfaceId,
                                                      wavr_IHostDictionary **dictionary) {
  Registry *registry = (Registry *)self;
  (void)context;
  for (int i = 0; i < registry->entryCount; ++i) {
    Dictionary *entry = registry->entries[i];
    if (sameGuid(&entry->classId, classId) && sameGuid(&entry->interfaceId, interfaceId)) {
      *dictionary = (wavr_IHostDictionary *)entry;
      return WAVR_STATUS_OK;
    }
  }
  if (registry->entryCount == kMaxEntries) return WAVR_ERR_OUT_OF_MEMORY;
  Dictionary *entry = (Dictionary *)calloc(1, sizeof *entry);
  startObject(&entry->object, &kDictionaryTable, endByFree);
  entry->classId = *classId;
  entry->interfaceId = *interfaceId;
  registry->entries[registry->entryCount++] = entry;
  *dictionary = (wavr_IHostDictionary *)entry;
  return WAVR_STATUS_OK;
}

static const wavr_IHostRegistryTable kRegistryTable = {
    HOST_BASE_SLOTS(wavr_IHostRegistry), registryNotServed, registryNotServed, registryNotServed,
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
      if (value->typeCode == WAVR_ENTRY_TYPE_TEXT) {
        printf(" %s text %.*s\n", value->key, (int)value->byteCount, (const char *)value->bytes);
      } else if (value->typeCode == WAVR_ENTRY_TYPE_BLOCK) {
        printf(" %s block", value->key);
        for (uint32_t at = 0; at + sizeof(wavr_Guid) <= value->byteCount; at += sizeof(wavr_Guid)) {
          wavr_Guid guid;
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
static void answerMode(int wholeFile, wavr_Guid *transferFormatIds) {
  if (!wholeFile) transferFormatIds[0] = wavr_kNullGuid;
}

typedef struct SoundReceptor {
  HostObject object;
  int wholeFile;
  int described;
  wavr_SoundDescription description; /* as it read at SetDescription */
  uint32_t capacity;
  uint8_t *buffer;
  Delivery *delivery;
} SoundReceptor;

static wavr_Status WAVR_CALL soundAttachStream(wavr_ISoundReceptor *self, wavr_IHostStream *stream) {
  (void)self, (void)stream;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL soundAcceptValue(wavr_ISoundReceptor *self, uint32_t value) {
  (void)self, (void)value;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL soundNegotiateFormat(wavr_ISoundReceptor *self, uint32_t arg1, uint32_t *sampleRate,
                                                uint32_t arg3, uint32_t arg4, uint32_t *bitsPerSample,
                                                uint32_t arg6, wavr_Guid *transferFormatIds, uint32_t arg8,
                                                wavr_Guid *encodingId) {
  (void)arg1, (void)sampleRate, (void)arg3, (void)arg4, (void)bitsPerSample, (void)arg6, (void)arg8,
      (void)encodingId;
  answerMode(((SoundReceptor *)self)->wholeFile, transferFormatIds);
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL soundSetDescription(wavr_ISoundReceptor *self, wavr_SoundDescription *description) {
  SoundReceptor *receptor = (SoundReceptor *)self;
  receptor->description = *description;
  ++receptor->described;
  return WAVR_STATUS_OK;
}

/* The reader asks with the length of the sample data; the receptor's capacity alone
 * decides how large a piece is. */
static wavr_Status WAVR_CALL soundGetBuffer(wavr_ISoundReceptor *self, uint32_t size, void **buffer,
                                          uint32_t *capacity) {
  SoundReceptor *receptor = (SoundReceptor *)self;
  (void)size;
  *buffer = receptor->buffer;
  *capacity = receptor->capacity;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL soundCommitBuffer(wavr_ISoundReceptor *self, uint32_t word, uint32_t count) {
  SoundReceptor *receptor = (SoundReceptor *)self;
  (void)word;
  check(count <= receptor->capacity, "a commit larger than the lent buffer");
  if (count <= receptor->capacity) deliver(receptor->delivery, receptor->buffer, count);
  return WAVR_STATUS_OK;
}

static const wavr_ISoundReceptorTable kSoundReceptorTable = {
    HOST_BASE_SLOTS(wavr_ISoundReceptor), soundAttachStream, soundAcceptValue, soundNegotiateFormat,
    soundSetDescription,             soundGetBuffer,    soundCommitBuffer};

static void endSoundReceptor(HostObject *self) {
  free(((SoundReceptor *)self)->buffer);
  free(self);
}

static SoundReceptor *newSoundReceptor(int wholeFile, uint32_t capacity, Delivery *delivery) {
  SoundReceptor *receptor = (SoundReceptor *)calloc(1, sizeof *receptor);
  startObject(&receptor->object, &kSoundReceptorTable, endSoundReceptor);
  receptor->wholeFile = wholeFile;
  receptor->capacity = capacity;
  receptor->buffer = (uint8_t *)malloc(capacity);
  receptor->delivery = delivery;
  return receptor;
}

typedef struct StreamReceptor {
  HostObject object;
  int wholeFile;
  int described;
  wavr_ISoundDataStream *view; /* kept with a reference of our own */
} StreamReceptor;

static wavr_Status WAVR_CALL streamReceptorAttachStream(wavr_IStreamReceptor *self, wavr_IHostStream *stream) {
  (void)self, (void)stream;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamReceptorAcceptValue(wavr_IStreamReceptor *self, uint32_t value) {
  (void)self, (void)value;
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamReceptorNegotiateFormat(wavr_IStreamReceptor *self, uint32_t arg1,
                                                         uint32_t *sampleRate, uint32_t arg3,
                                                         uint32_t arg4, uint32_t *bitsPerSample,
                                                         uint32_t arg6, wavr_Guid *transferFormatIds,
                                                         uint32_t arg8, wavr_Guid *encodingId) {
  (void)arg1, (void)sampleRate, (void)arg3, (void)arg4, (void)bitsPerSample, (void)arg6, (void)arg8,
      (void)encodingId;
  answerMode(((StreamReceptor *)self)->wholeFile, transferFormatIds);
  return WAVR_STATUS_OK;
}

static wavr_Status WAVR_CALL streamReceptorSetDescription(wavr_IStreamReceptor *self,
                                                        wavr_SoundDescription *description) {
  (void)description;
  ++((StreamReceptor *)self)->described;
  return WAVR_STATUS_OK;
}

/* No reference comes with the view: the receptor takes its own to keep it. */
static wavr_Status WAVR_CALL streamReceptorTakeStream(wavr_IStreamReceptor *self, wavr_ISoundDataStream *view) {
  StreamReceptor *receptor = (StreamReceptor *)self;
  view->table->AddRef(view);
  if (receptor->view != NULL) receptor->view->table->Release(receptor->view);
  receptor->view = view;
  return WAVR_STATUS_OK;
}

static const wavr_IStreamReceptorTable kStreamReceptorTable = {
    HOST_BASE_SLOTS(wavr_IStreamReceptor), streamReceptorAttachStream, streamReceptorAcceptValue,
    streamReceptorNegotiateFormat, streamReceptorSetDescription, streamReceptorTakeStream};

static void endStreamReceptor(HostObject *self) {
  StreamReceptor *receptor = (StreamReceptor *)self;
  if (receptor->view != NULL) receptor->view->table->Release(receptor->view);
  free(receptor);
}

static StreamReceptor *newStreamReceptor(int wholeFile) {
  StreamReceptor *receptor = (StreamReceptor *)calloc(1, sizeof *receptor);
  startObject(&receptor->object, &kStreamReceptorTable, endStreamReceptor);
  receptor->wholeFile = wholeFile;
  return receptor;
}

/* ---- 3. Instances ---------------------------------------------------------------------- */

#define kModePattern 0xA5A50000u

/* The host's record of an instance, reached through the header's second word. */
typedef struct HostInstance {
  void *block;
  uint32_t refs;
  wavr_TermInstanceProc term;
} HostInstance;

static HostInstance *ownerOf(void *block) {
  return (HostInstance *)((wavr_InstanceHeader *)block)->hostWord1;
}

/* The module asks its instance for sibling interfaces; the host answers through
 * DllGetInterface, which makes a new interface object. */
static wavr_Status WAVR_CALL instanceQueryInterface(void *block, const wavr_Guid *interfaceId, void **object) {
  return module.getInterface(block, &wavr_kWavReaderClassId, interfaceId, object);
}

static uint32_t WAVR_CALL instanceAddRef(void *block) { return ++ownerOf(block)->refs; }

/* Every interface object holds references on its instance, so the instance ends only
 * after the last of them: then the terminate callback runs and the block goes. */
static uint32_t WAVR_CALL instanceRelease(void *block) {
  HostInstance *instance = ownerOf(block);
  const uint32_t count = --instance->refs;
  if (count == 0) {
    instance->term(block);
    free(block);
    free(instance);
  }
  return count;
}

static const wavr_InstanceBaseTable kInstanceTable = {instanceQueryInterface, instanceAddRef, instanceRelease};

typedef struct ClassForm {
  uint32_t instanceSize;
  wavr_InitInstanceProc init;
  wavr_TermInstanceProc term;
} ClassForm;

static ClassForm classForm;

static HostInstance *newInstance(void) {
  HostInstance *instance = (HostInstance *)calloc(1, sizeof *instance);
  instance->block = calloc(1, classForm.instanceSize);
  /* The module owns only the whole-file bit of modeFlags: the others stay as the host
   * left them, so they carry a pattern here that every check of the word expects. */
  ((wavr_ReaderInstance *)instance->block)->modeFlags = kModePattern;
  instance->refs = 1; /* the host's */
  instance->term = classForm.term;
  wavr_InstanceHeader *header = (wavr_InstanceHeader *)instance->block;
  header->baseTable = &kInstanceTable;
  header->hostWord1 = instance;
  header->hostCallback = (wavr_IHostCallback *)&callback;
  header->hostAllocator = (wavr_IHostAllocator *)&allocator;
  check(classForm.init(instance->block) == WAVR_STATUS_OK, "the initialise callback failed");
  return instance;
}

static void *getInterface(HostInstance *instance, const wavr_Guid *interfaceId) {
  void *object = NULL;
  const wavr_Status status = module.getInterface(instance->block, &wavr_kWavReaderClassId, interfaceId, &object);
  check(status == WAVR_STATUS_OK && object != NULL, "DllGetInterface failed");
  return status == WAVR_STATUS_OK ? object : NULL;
}

/* ---- 2. The catalogue -------------------------------------------------------------------- */

static void walkCatalogue(void) {
  wavr_ClassInfoEntry *entries = NULL;
  check(module.getClassInfo((wavr_IHostAllocator *)&allocator, &entries) == WAVR_STATUS_OK && entries != NULL,
        "DllGetClassInfo failed");
  if (entries == NULL) return;
  int sawClass = 0, sawReader = 0;
  for (const wavr_ClassInfoEntry *entry = entries;
       !(sameGuid(&entry->classId, &wavr_kNullGuid) && sameGuid(&entry->interfaceId, &wavr_kNullGuid)); ++entry) {
    printf("catalogue ");
    printGuid(&entry->classId);
    printf(" %u ", (unsigned)entry->classVersion);
    printGuid(&entry->interfaceId);
    printf(" %u\n", (unsigned)entry->interfaceVersion);
    if (sameGuid(&entry->classId, &wavr_kWavReaderClassId)) {
      sawClass |= sameGuid(&entry->interfaceId, &wavr_kClassEntryInterfaceId);
      sawReader |= sameGuid(&entry->interfaceId, &wavr_kIWavReaderId);
    }
  }
  check(sawClass && sawReader, "the catalogue lists neither the class nor its reader");
  /* The array is the caller's, allocated with the allocator it was given. */
  allocatorFree((wavr_IHostAllocator *)&allocator, entries);

  check(module.getClassForm(&wavr_kWavReaderClassId, &classForm.instanceSize, &classForm.init,
                            &classForm.term) == WAVR_STATUS_OK,
        "DllGetClassForm failed");
  check(classForm.instanceSize == sizeof(wavr_ReaderInstance),
        "the instance size differs from the layout this host knows");
}

/* ---- 4 to 6. Registering and reading ---------------------------------------------------- */

static void registerClass(HostInstance *instance) {
  wavr_IRegistrar *registrar = (wavr_IRegistrar *)getInterface(instance, &wavr_kIRegistrarId);
  if (registrar == NULL) return;
  Registry *registry = (Registry *)calloc(1, sizeof *registry);
  startObject(&registry->object, &kRegistryTable, endRegistry);
  check(registrar->table->Register(registrar, (wavr_IHostRegistry *)registry, 0) == WAVR_STATUS_OK,
        "Register failed");
  printRegistry(registry);
  objectRelease(&registry->object);
  registrar->table->Release(registrar);
}

static void printStatus(wavr_Status status) { printf("0x%08X", (unsigned)status); }

/* The description as wavhost info --json names its fields; the extension area has
 * no length of its own, and a new instance starts with it zeroed. */
static void printDescription(const wavr_SoundDescription *d, const wavr_ReaderInstance *state) {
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

static void printDelivery(const char *name, wavr_Status status, const Delivery *delivery) {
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

/* The pushed road: every ReadSound moves one piece, WAVR_STATUS_CONTINUE while more
 * remains, 0 after the last. The first call also prepares the receptor. */
static wavr_Status readPushed(wavr_IWavReader *reader, SoundReceptor *receptor) {
  wavr_Status status = WAVR_STATUS_CONTINUE;
  for (long calls = 0; status == WAVR_STATUS_CONTINUE && calls < 100000000L; ++calls)
    status = reader->table->ReadSound(reader, (wavr_IReceptor *)receptor, &wavr_kSoundReceptorKind);
  return status;
}

/* The stream road: one ReadSound hands the receptor the view, which then reads at its
 * own pace until a read delivers less than it asked. */
static wavr_Status readThroughView(wavr_IWavReader *reader, StreamReceptor *receptor, Delivery *delivery) {
  wavr_Status status = reader->table->ReadSound(reader, (wavr_IReceptor *)receptor, &wavr_kStreamReceptorKind);
  if (status != WAVR_STATUS_OK) return status;
  wavr_ISoundDataStream *view = receptor->view;
  check(view != NULL && receptor->described == 1, "no described view was handed over");
  if (view == NULL) return WAVR_ERR_STREAM_NOT_SET;
  uint32_t position = 0xFFFFFFFFu;
  check(view->table->GetPosition(view, &position) == WAVR_STATUS_OK && position == 0,
        "the view was not handed over at position 0");
  uint8_t buffer[777];
  for (;;) {
    uint32_t delivered = 0;
    status = view->table->Read(view, buffer, sizeof buffer, &delivered);
    deliver(delivery, buffer, delivered);
    if (status != WAVR_STATUS_OK || delivered < sizeof buffer) break;
  }
  return status == WAVR_ERR_END_OF_STREAM ? WAVR_STATUS_OK : status;
}

/* The writer lets the reader deliver into the class's own receptor with a target
 * stream attached. That receptor lends no buffer, so the delivery ends at its first
 * piece with the receptor's refusal; the frame around it still opens and closes the
 * target, and flushes it only when a delivery completes. */
static void runWriterFrame(HostInstance *instance, wavr_IWavReader *reader) {
  wavr_IWavWriter *writer = (wavr_IWavWriter *)getInterface(instance, &wavr_kIWavWriterId);
  if (writer == NULL) return;
  check(writer->table->SetSource(writer, reader) == WAVR_STATUS_OK, "the writer refused the reader");
  wavr_IComponent *aux = NULL;
  check(writer->table->GetAuxObject(writer, &aux) == WAVR_STATUS_OK && aux == (wavr_IComponent *)&auxObject,
        "the writer's auxiliary object is not the host's");
  if (aux != NULL) aux->table->Release(aux);
  memset(&targetUse, 0, sizeof targetUse);
  const wavr_Status status = writer->table->WriteTarget(writer, kWriterTarget);
  printf("writer status ");
  printStatus(status);
  printf(" open %d flush %d close %d\n", targetUse.opens, targetUse.flushes, targetUse.closes);
  writer->table->Release(writer);
}

/* ---- Every operation of every table --------------------------------------------------- */

/* Each operation of the module's tables is called once through this host's own
 * declarations, with a result that only that operation gives: an operation that moved
 * to another slot, or a table that the module lays out otherwise, shows as a failed
 * check. The file at `path` is a WAV file that the reading roads read too. */
static void checkEveryOperation(const char *path) {
  HostInstance *instance = newInstance();
  const wavr_ReaderInstance *state = (const wavr_ReaderInstance *)instance->block;
  char what[160];

  /* The exports not on the reading road. */
  void *untouched = &otherObject, *object = untouched;
  check(module.getClassObject(&wavr_kWavReaderClassId, &wavr_kIWavReaderId, &object) == WAVR_ERR_NO_SUCH_CLASS &&
            object == untouched,
        "DllGetClassObject served a class or wrote its output");
  ClassForm form = {0, NULL, NULL};
  check(module.getClassForm(NULL, &form.instanceSize, &form.init, &form.term) == WAVR_STATUS_OK &&
            form.instanceSize == classForm.instanceSize && form.init == classForm.init,
        "DllGetClassForm refused the null class id");
  check(module.getClassForm(&wavr_kIWavReaderId, &form.instanceSize, &form.init, &form.term) == WAVR_ERR_NO_SUCH_CLASS,
        "DllGetClassForm answered a foreign class id");
  check(module.getInterface(instance->block, &wavr_kWavReaderClassId, &wavr_kClassEntryInterfaceId, &object) ==
                WAVR_ERR_NO_SUCH_INTERFACE &&
            object == untouched,
        "DllGetInterface served the catalogue entry's class-factory id");

  /* The base operations of each of the six interfaces, obtained with the null class id
   * as the module's own requests come; QueryInterface goes through the instance. */
  const wavr_Guid *const ids[] = {&wavr_kIRegistrarId, &wavr_kIFormatDescriptorId, &wavr_kIWavReaderId,
                                  &wavr_kISoundDataStreamId, &wavr_kIWavWriterId, &wavr_kISoundReceptorId};
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
    wavr_IComponent *component = NULL;
    snprintf(what, sizeof what, "the base operations of interface %u of the catalogue", (unsigned)i + 1);
    check(module.getInterface(instance->block, NULL, ids[i], (void **)&component) == WAVR_STATUS_OK && component,
          what);
    if (component == NULL) continue;
    check(component->table->AddRef(component) == 2 && component->table->Release(component) == 1, what);
    wavr_IWavReader *reader = NULL;
    int32_t count = 0;
    check(component->table->QueryInterface(component, &wavr_kIWavReaderId, (void **)&reader) == WAVR_STATUS_OK &&
              reader != NULL && reader->table->GetReceptorKindCount(reader, &count) == WAVR_STATUS_OK && count == 2,
          what);
    if (reader != NULL) reader->table->Release(reader);
    check(component->table->Release(component) == 0, what);
  }

  /* IWavReader: 1 to 11 answer fixed values; 12 is the reading road; 13 to 15 are the
   * reader's own steps, called here the way ReadSound calls them. */
  wavr_IWavReader *reader = (wavr_IWavReader *)getInterface(instance, &wavr_kIWavReaderId);
  FileSource *source = newSource(path);
  if (reader != NULL) {
    int32_t count = 0;
    check(reader->table->GetReceptorKindCount(reader, &count) == WAVR_STATUS_OK && count == 2,
          "IWavReader GetReceptorKindCount is not 2");
    wavr_Guid kind = wavr_kNullGuid;
    check(reader->table->GetReceptorKind(reader, 1, &kind) == WAVR_STATUS_OK &&
              sameGuid(&kind, &wavr_kStreamReceptorKind),
          "IWavReader GetReceptorKind(1) is not the stream receptor kind");
    check(reader->table->GetReceptorKind(reader, 2, &kind) == WAVR_ERR_NOT_SUPPORTED &&
              sameGuid(&kind, &wavr_kStreamReceptorKind),
          "IWavReader GetReceptorKind(2) did not refuse, or wrote");
    check(reader->table->SetSource(reader, (wavr_IComponent *)source) == WAVR_STATUS_OK && source->object.refs == 2,
          "IWavReader SetSource did not keep the source with a reference");
    check(reader->table->SetAuxObject(reader, (wavr_IComponent *)&otherObject) == WAVR_STATUS_OK &&
              otherObject.refs == 1,
          "IWavReader SetAuxObject kept the object");
    wavr_IComponent *aux = NULL;
    int obtains = auxObtains;
    check(reader->table->GetAuxObject(reader, &aux) == WAVR_STATUS_OK && aux == (wavr_IComponent *)&auxObject &&
              auxObtains == obtains + 1,
          "IWavReader GetAuxObject is not a fresh object of the host's service");
    if (aux != NULL) aux->table->Release(aux);
    aux = NULL;
    check(reader->table->GetDefaultAuxObject(reader, &aux) == WAVR_STATUS_OK &&
              aux == (wavr_IComponent *)&auxObject && auxObtains == obtains + 2,
          "IWavReader GetDefaultAuxObject is not a fresh object of the host's service");
    if (aux != NULL) aux->table->Release(aux);
    uint32_t value = 0xDEADBEEFu;
    check(reader->table->QueryValue(reader, 7, &value) == WAVR_ERR_NOT_SUPPORTED && value == 0,
          "IWavReader QueryValue did not clear the value and refuse");
    check(reader->table->PutValue(reader, 7, 0xDEADBEEFu) == WAVR_STATUS_OK, "IWavReader PutValue did not accept");
    value = 0xDEADBEEFu;
    check(reader->table->QueryState(reader, &value) == WAVR_ERR_NOT_SUPPORTED && value == 0,
          "IWavReader QueryState did not clear the value and refuse");
    char text[4] = {'x', 'y', 'z', 0};
    value = 0xDEADBEEFu;
    check(reader->table->QueryText(reader, 3, text, &value) == WAVR_ERR_NOT_SUPPORTED && text[0] == 0 &&
              text[1] == 'y' && value == 0,
          "IWavReader QueryText did not empty the text, clear the value and refuse");
    check(reader->table->Perform(reader, 5) == WAVR_ERR_NOT_SUPPORTED, "IWavReader Perform did not refuse");

    /* 12, once, so that the instance holds the file's placement. */
    Delivery delivery;
    startDelivery(&delivery, NULL);
    SoundReceptor *receptor = newSoundReceptor(0, 64, &delivery);
    check(readPushed(reader, receptor) == WAVR_STATUS_OK, "IWavReader ReadSound did not read the file");

    /* 13: the scan on a stream of this host's own, and with nothing to scan. */
    wavr_SoundDescription scanned;
    memset(&scanned, 0xEE, sizeof scanned);
    check(reader->table->ScanWaveChunks(reader, NULL, NULL) == WAVR_STATUS_OK,
          "IWavReader ScanWaveChunks without a stream did not answer 0");
    wavr_IHostStream *stream = newStream(path);
    stream->table->Open(stream, 0, 2);
    check(reader->table->ScanWaveChunks(reader, stream, &scanned) == WAVR_STATUS_OK &&
              scanned.dataOffset == state->fileDataOffset && scanned.dataLength == state->fileDataLength &&
              scanned.sampleRate == receptor->description.sampleRate && scanned.reservedB == 0,
          "IWavReader ScanWaveChunks did not describe the file as the reading road did");
    stream->table->Release(stream);

    /* 14: a view over a new host stream of the source, both referenced for us. */
    wavr_ISoundDataStream *view = NULL;
    wavr_IHostStream *inner = NULL;
    check(reader->table->CreateDataView(reader, (wavr_IComponent *)source, &view, &inner) == WAVR_STATUS_OK &&
              view != NULL && inner != NULL,
          "IWavReader CreateDataView made no view and stream");
    if (view != NULL && inner != NULL) {
      /* 15: one piece of the sample data into a receptor that lends 64 bytes. */
      view->table->Open(view, 0, 2);
      uint32_t position = 0;
      const uint64_t before = delivery.bytes;
      const uint32_t expected = state->fileDataLength < 64 ? state->fileDataLength : 64;
      const wavr_Status status =
          reader->table->TransferPiece(reader, view, (wavr_ISoundReceptor *)receptor, state->fileDataLength, &position);
      check((status == WAVR_STATUS_OK || status == WAVR_ERR_END_OF_STREAM) && position == expected &&
                delivery.bytes == before + expected,
            "IWavReader TransferPiece did not push one piece and advance the position");
      view->table->Close(view);
    }
    if (view != NULL) view->table->Release(view);
    if (inner != NULL) inner->table->Release(inner);
    objectRelease(&receptor->object);
    reader->table->SetSource(reader, NULL);
    reader->table->Release(reader);
  }

  /* ISoundDataStream: without an inner stream 1 to 10 refuse, 11 to 15 answer; with one
   * the pass-through operations reach this host's stream with the caller's values. */
  wavr_ISoundDataStream *view = (wavr_ISoundDataStream *)getInterface(instance, &wavr_kISoundDataStreamId);
  if (view != NULL) {
    uint32_t value = 0;
    const wavr_Status refusals[] = {
        view->table->Open(view, 0, 2),           view->table->Close(view),
        view->table->Read(view, &value, 1, &value),
        view->table->StreamOp4(view, 1, 2, 3),   view->table->StreamOp5(view, 1, 2, 3),
        view->table->GetPosition(view, &value),  view->table->SetPosition(view, 0),
        view->table->GetEnd(view, &value),       view->table->Flush(view),
        view->table->StreamOp10(view, 1, 2)};
    for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; ++i) {
      snprintf(what, sizeof what, "ISoundDataStream operation %u without an inner stream", (unsigned)i + 1);
      check(refusals[i] == WAVR_ERR_STREAM_NOT_SET, what);
    }
    check(view->table->SetOwner(view, &otherObject) == WAVR_STATUS_OK &&
              view->table->StreamOp13(view, 13) == WAVR_STATUS_OK &&
              view->table->StreamOp14(view, 14) == WAVR_STATUS_OK,
          "ISoundDataStream SetOwner, StreamOp13 or StreamOp14 did not answer 0");
    value = 0;
    check(view->table->StreamOp15(view, &value) == WAVR_STATUS_OK && value == 0x10000u &&
              view->table->StreamOp15(view, NULL) == WAVR_ERR_NOT_SUPPORTED,
          "ISoundDataStream StreamOp15 did not store 0x10000, or took a null address");

    wavr_IHostStream *stream = newStream(path);
    check(view->table->SetInnerStream(view, stream) == WAVR_STATUS_OK && ((HostObject *)stream)->refs == 2,
          "ISoundDataStream SetInnerStream did not keep the stream with a reference");
    passedOn.operation = 0;
    check(view->table->StreamOp4(view, 41, 42, 43) == kPassedOnStatus(4) && passedOn.operation == 4 &&
              passedOn.a == 41 && passedOn.b == 42 && passedOn.c == 43,
          "ISoundDataStream StreamOp4 did not reach the inner stream's");
    check(view->table->StreamOp5(view, 51, 52, 53) == kPassedOnStatus(5) && passedOn.operation == 5 &&
              passedOn.a == 51 && passedOn.b == 52 && passedOn.c == 53,
          "ISoundDataStream StreamOp5 did not reach the inner stream's");
    check(view->table->StreamOp10(view, 101, 102) == kPassedOnStatus(10) && passedOn.operation == 10 &&
              passedOn.a == 101 && passedOn.b == 102,
          "ISoundDataStream StreamOp10 did not reach the inner stream's");
    /* The instance still holds the file's placement from the read above (sample-data
     * mode): the view ends at the data length and counts from the first sample byte. */
    FileStream *file = (FileStream *)stream;
    check(view->table->Open(view, 0, 2) == WAVR_STATUS_OK && file->file != NULL,
          "ISoundDataStream Open did not open the inner stream");
    uint32_t end = 0;
    check(view->table->GetEnd(view, &end) == WAVR_STATUS_OK && end == state->fileDataLength,
          "ISoundDataStream GetEnd is not the data length");
    check(view->table->SetPosition(view, 1) == WAVR_STATUS_OK && file->position == state->fileDataOffset + 1,
          "ISoundDataStream SetPosition did not move the inner stream past the data offset");
    check(view->table->SetPosition(view, 3) == WAVR_STATUS_OK && file->position == state->fileDataOffset + 3,
          "ISoundDataStream SetPosition did not move the inner stream");
    value = 0;
    check(view->table->GetPosition(view, &value) == WAVR_STATUS_OK && value == 3,
          "ISoundDataStream GetPosition is not counted from the first sample byte");
    uint8_t bytes[8];
    uint32_t delivered = 0;
    view->table->SetPosition(view, end);
    check(view->table->Read(view, bytes, sizeof bytes, &delivered) == WAVR_STATUS_OK && delivered == 0,
          "ISoundDataStream Read at the end of the view did not answer 0 with 0 bytes");
    const int flushes = targetUse.flushes;
    file->path = NULL; /* counted as a target from here: Flush is seen */
    check(view->table->Flush(view) == WAVR_STATUS_OK && targetUse.flushes == flushes + 1,
          "ISoundDataStream Flush did not reach the inner stream's");
    file->path = path;
    check(view->table->Close(view) == WAVR_STATUS_OK && file->file == NULL,
          "ISoundDataStream Close did not close the inner stream");
    stream->table->Release(stream);
    view->table->Release(view);
  }

  /* IWavWriter. */
  wavr_IWavWriter *writer = (wavr_IWavWriter *)getInterface(instance, &wavr_kIWavWriterId);
  reader = (wavr_IWavReader *)getInterface(instance, &wavr_kIWavReaderId);
  if (writer != NULL && reader != NULL) {
    int32_t count = 0;
    check(writer->table->GetReceptorKindCount(writer, &count) == WAVR_STATUS_OK && count == 1,
          "IWavWriter GetReceptorKindCount is not 1");
    wavr_Guid kind = wavr_kNullGuid;
    check(writer->table->GetReceptorKind(writer, 0, &kind) == WAVR_STATUS_OK &&
              sameGuid(&kind, &wavr_kSoundReceptorKind) &&
              writer->table->GetReceptorKind(writer, 1, &kind) == WAVR_ERR_NOT_SUPPORTED,
          "IWavWriter GetReceptorKind is not the sound receptor kind at 0 alone");
    uint32_t extent = 0x12345678u;
    check(writer->table->QueryExtent(writer, &extent) == WAVR_ERR_NOT_SUPPORTED && extent == 0x12345678u,
          "IWavWriter QueryExtent without a source did not refuse, or wrote");
    check(writer->table->SetSource(writer, NULL) == WAVR_ERR_NOT_SUPPORTED &&
              writer->table->SetSource(writer, reader) == WAVR_STATUS_OK,
          "IWavWriter SetSource did not refuse null and accept the reader");
    check(writer->table->QueryExtent(writer, &extent) == WAVR_STATUS_OK && extent == 0xFFFFFFFFu,
          "IWavWriter QueryExtent with a source is not 0xFFFFFFFF");
    check(writer->table->SetAuxObject(writer, (wavr_IComponent *)&otherObject) == WAVR_STATUS_OK &&
              otherObject.refs == 2,
          "IWavWriter SetAuxObject did not keep the object with a reference");
    wavr_IComponent *aux = NULL;
    check(writer->table->GetAuxObject(writer, &aux) == WAVR_STATUS_OK && aux == (wavr_IComponent *)&otherObject,
          "IWavWriter GetAuxObject is not the object set with SetAuxObject");
    if (aux != NULL) aux->table->Release(aux);
    aux = NULL;
    const int obtains = auxObtains;
    check(writer->table->GetDefaultAuxObject(writer, &aux) == WAVR_STATUS_OK &&
              aux == (wavr_IComponent *)&auxObject && auxObtains == obtains + 1,
          "IWavWriter GetDefaultAuxObject is not a fresh object of the host's service");
    if (aux != NULL) aux->table->Release(aux);
    uint32_t value = 0xDEADBEEFu;
    check(writer->table->QueryValue(writer, 7, &value) == WAVR_ERR_NOT_SUPPORTED && value == 0,
          "IWavWriter QueryValue did not clear the value and refuse");
    reader->table->SetSource(reader, (wavr_IComponent *)source);
    memset(&targetUse, 0, sizeof targetUse);
    const wavr_Status written = writer->table->WriteTarget(writer, kWriterTarget);
    check(targetUse.opens == 1 && targetUse.closes == 1, "IWavWriter WriteTarget did not open and close a target");
    wavr_IHostStream *target = newStream(NULL);
    memset(&targetUse, 0, sizeof targetUse);
    check(writer->table->WriteStream(writer, target) == written && targetUse.opens == 0 && targetUse.closes == 0 &&
              ((HostObject *)target)->refs == 1,
          "IWavWriter WriteStream did not deliver as WriteTarget does, into the stream it was given");
    target->table->Release(target);
    reader->table->SetSource(reader, NULL);
  }
  if (writer != NULL) writer->table->Release(writer);
  check(otherObject.refs == 1, "the writer did not give back the object it kept");
  if (reader != NULL) reader->table->Release(reader);

  /* The class's own ISoundReceptor accepts everything, writes nothing back and lends
   * no buffer. */
  wavr_ISoundReceptor *own = (wavr_ISoundReceptor *)getInterface(instance, &wavr_kISoundReceptorId);
  if (own != NULL) {
    wavr_IHostStream *stream = newStream(path);
    check(own->table->AttachStream(own, stream) == WAVR_STATUS_OK && ((HostObject *)stream)->refs == 1,
          "the class's receptor AttachStream did not answer 0, or kept the stream");
    stream->table->Release(stream);
    check(own->table->AcceptValue(own, 7) == WAVR_STATUS_OK, "the class's receptor AcceptValue did not answer 0");
    uint32_t rate = 11, bits = 12;
    wavr_Guid formats[2] = {wavr_kTransferProposalId, wavr_kNullGuid}, encoding = wavr_kCompressedWaveId;
    check(own->table->NegotiateFormat(own, 1, &rate, 0, 1, &bits, 2, formats, 1, &encoding) == WAVR_STATUS_OK &&
              rate == 11 && bits == 12 && sameGuid(&formats[0], &wavr_kTransferProposalId) &&
              sameGuid(&encoding, &wavr_kCompressedWaveId),
          "the class's receptor NegotiateFormat did not answer 0, or wrote back");
    wavr_SoundDescription description;
    memset(&description, 0x5A, sizeof description);
    check(own->table->SetDescription(own, &description) == WAVR_STATUS_OK && description.dataOffset == 0x5A5A5A5Au,
          "the class's receptor SetDescription did not answer 0, or wrote");
    void *buffer = &otherObject;
    uint32_t capacity = 77;
    check(own->table->GetBuffer(own, 100, &buffer, &capacity) == WAVR_ERR_NOT_SUPPORTED,
          "the class's receptor GetBuffer lent a buffer");
    check(own->table->CommitBuffer(own, 0, 5) == WAVR_STATUS_OK, "the class's receptor CommitBuffer did not answer 0");
    own->table->Release(own);
  }

  objectRelease(&source->object);
  instanceRelease(instance->block);
}

static void readFile(const char *path, int fileNumber, const char *saveFolder) {
  printf("file %s\n", path);
  HostInstance *instance = newInstance();
  wavr_IWavReader *reader = (wavr_IWavReader *)getInterface(instance, &wavr_kIWavReaderId);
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
    check(reader->table->SetSource(reader, (wavr_IComponent *)source) == WAVR_STATUS_OK, "SetSource failed");
    Delivery delivery;
    startDelivery(&delivery, openSave(saveFolder, fileNumber, kDeliveries[i].name));
    wavr_Status status;
    if (kDeliveries[i].stream) {
      StreamReceptor *receptor = newStreamReceptor(kDeliveries[i].wholeFile);
      status = readThroughView(reader, receptor, &delivery);
      objectRelease(&receptor->object);
    } else {
      SoundReceptor *receptor = newSoundReceptor(kDeliveries[i].wholeFile, kDeliveries[i].piece, &delivery);
      status = readPushed(reader, receptor);
      if (i == 0 && receptor->described == 1)
        printDescription(&receptor->description, (const wavr_ReaderInstance *)instance->block);
      check(receptor->described == 1, "the sound receptor was not described once");
      objectRelease(&receptor->object);
    }
    if (delivery.save != NULL) fclose(delivery.save);
    printDelivery(kDeliveries[i].name, status, &delivery);
    /* The receptor's answer chose the mode, and the reader keeps it in the instance. */
    const uint32_t modeFlags = ((const wavr_ReaderInstance *)instance->block)->modeFlags;
    check(modeFlags == (kModePattern | (kDeliveries[i].wholeFile ? WAVR_MODE_WHOLE_FILE : 0u)),
          kDeliveries[i].wholeFile ? "modeFlags after a whole-file preparation is not the pattern with bit 0x2"
                                   : "modeFlags after a sample-data preparation is not the pattern alone");
  }

  runWriterFrame(instance, reader);
  check(reader->table->SetSource(reader, NULL) == WAVR_STATUS_OK, "SetSource(null) failed");
  check(source->object.refs == 1, "the reader kept a reference on its source");
  objectRelease(&source->object);
  reader->table->Release(reader);
  instanceRelease(instance->block); /* the host's own reference: the instance ends */
}

/* ---- 7. Putting it together ----------------------------------------------------------------- */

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
#if defined(WAVR_EXAMPLE_LINKED)
  if (modulePath != NULL) {
    fprintf(stderr, "wavread_minimal_host: this host links the module; --module does not apply\n");
    return 2;
  }
#endif
  if (modulePath == NULL) {
    moduleBesideExecutable(defaultModule, sizeof defaultModule);
    modulePath = defaultModule;
  }

  startObject(&allocator, &kAllocatorTable, endInPlace);
  startObject(&callback, &kCallbackTable, endInPlace);
  startObject(&auxObject, &kAuxObjectTable, endInPlace);
  startObject(&otherObject, &kAuxObjectTable, endInPlace);
  if (!loadModule(modulePath)) return 3;

  walkCatalogue();
  HostInstance *instance = newInstance();
  registerClass(instance);
  instanceRelease(instance->block);
  checkEveryOperation(argv[first]);
  for (int i = first; i < argc; ++i) readFile(argv[i], i - first + 1, saveFolder);

  /* Every interface object is gone once its last reference is, and so is every
   * block the module took. */
  const wavr_Status unload = module.canUnloadNow();
  printf("unload ");
  printStatus(unload);
  printf("\n");
  check(unload == WAVR_STATUS_OK, "DllCanUnloadNow refused after everything was released");
  check(liveBlocks == 0, "the module left blocks of the host's allocator");
  objectRelease(&otherObject);
  objectRelease(&auxObject);
  objectRelease(&callback);
  objectRelease(&allocator);
  check(liveHostObjects == 0, "the module left references on host objects");
  unloadModule();
  return failures == 0 ? 0 : 1;
}
