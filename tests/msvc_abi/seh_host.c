/* A host that guards each call into the module with __try/__except, as hosts guard
 * their plug-ins, and whose own callback raises a structured exception while the
 * module is inside ReadSound: in the receptor's GetBuffer or CommitBuffer, in the
 * source stream's Read, or in TakeStream. The host catches it, then takes the source
 * back and releases the reader and the instance, none of which may crash; afterwards a fresh instance reads the
 * file to its end, as the module is still whole. One line per case:
 *   raise <where> caught <0|1> released
 *   after read status <hex> bytes <n>
 * Exit status 0 when every case was caught and released and the last read succeeded.
 * Usage: wavread_seh_host FILE [MODULE] (default: WAVRead.dll beside the program).
 *
 * The example host's objects serve as they are: its source is included here with its
 * main renamed, and the raising parts are copies of its tables with one slot
 * replaced. */
#define main exampleHostMain
#include "minimal_host.c"
#undef main

#include <stdint.h>

__declspec(dllimport) void __stdcall RaiseException(uint32_t code, uint32_t flags, uint32_t count,
                                                    const uintptr_t *arguments);

#define kHostException 0xE0575601u

enum RaisePoint { kGetBuffer, kCommitBuffer, kStreamRead, kTakeStream, kRaisePoints };
static const char *const kRaisePointNames[kRaisePoints] = {"GetBuffer", "CommitBuffer", "stream-Read",
                                                           "TakeStream"};
static int armed = -1; /* the raise point of the running case, -1 for none */
static int raised = 0;

static void raiseIfArmed(int point) {
  if (armed != point) return;
  armed = -1;
  raised = 1;
  RaiseException(kHostException, 0, 0, NULL);
}

static wavr_Status WAVR_CALL raisingGetBuffer(wavr_ISoundReceptor *self, uint32_t size, void **buffer,
                                            uint32_t *capacity) {
  raiseIfArmed(kGetBuffer);
  return soundGetBuffer(self, size, buffer, capacity);
}
static wavr_Status WAVR_CALL raisingCommitBuffer(wavr_ISoundReceptor *self, uint32_t word, uint32_t count) {
  raiseIfArmed(kCommitBuffer);
  return soundCommitBuffer(self, word, count);
}
static wavr_Status WAVR_CALL raisingTakeStream(wavr_IStreamReceptor *self, wavr_ISoundDataStream *view) {
  raiseIfArmed(kTakeStream);
  return streamReceptorTakeStream(self, view);
}
static wavr_Status WAVR_CALL raisingStreamRead(wavr_IHostStream *self, void *buffer, uint32_t count,
                                             uint32_t *delivered) {
  /* The scan reads first; the raise comes with a read of the sample data. */
  static int reads = 0;
  if (++reads > 3) raiseIfArmed(kStreamRead);
  return streamRead(self, buffer, count, delivered);
}

static wavr_ISoundReceptorTable raisingSoundTable;
static wavr_IStreamReceptorTable raisingStreamReceptorTable;
static wavr_IHostStreamTable raisingStreamTable;
static wavr_IHostStreamServiceTable raisingServiceTable;
static wavr_IHostCallbackTable raisingCallbackTable;

/* Source streams come out of the stream service with the raising table. */
static wavr_Status WAVR_CALL raisingOpenSourceStream(wavr_IHostStreamService *self, wavr_IComponent *source,
                                                   wavr_StreamFormatSpec *spec, wavr_IHostStream **stream) {
  const wavr_Status status = serviceOpenSourceStream(self, source, spec, stream);
  if (status == WAVR_STATUS_OK) ((HostObject *)*stream)->table = &raisingStreamTable;
  return status;
}
static wavr_Status WAVR_CALL raisingCreateInstance(wavr_IHostCallback *self, const wavr_Guid *classId,
                                                 const wavr_Guid *interfaceId, void **object) {
  const wavr_Status status = callbackCreateInstance(self, classId, interfaceId, object);
  if (status == WAVR_STATUS_OK && sameGuid(interfaceId, &wavr_kIHostStreamServiceId))
    ((HostObject *)*object)->table = &raisingServiceTable;
  return status;
}

/* One ReadSound after another until the road ends or the host's exception arrives. */
static int readUntilRaised(wavr_IWavReader *reader, wavr_IReceptor *receptor, const wavr_Guid *kind) {
  int caught = 0;
  wavr_Status status = WAVR_STATUS_CONTINUE;
  for (long calls = 0; status == WAVR_STATUS_CONTINUE && !caught && calls < 1000000L; ++calls) {
    __try {
      status = reader->table->ReadSound(reader, receptor, kind);
    } __except (_exception_code() == kHostException ? 1 : 0) { /* the vendor's GetExceptionCode() */
      caught = 1;
    }
  }
  return caught;
}

/* The host goes on with its own work on the stack that the abandoned calls used: 16
 * frames of 1 KiB each (no frame so large that it would need the vendor's stack probe),
 * filled with a pattern, so that nothing the module left pointing there reads as it was. */
static __declspec(noinline) void useTheStack(int depth) {
  volatile unsigned char area[1024];
  for (size_t i = 0; i < sizeof area; ++i) area[i] = 0xA5;
  if (depth > 0) useTheStack(depth - 1);
  area[0] = area[1];
}

static void raiseCase(const char *path, int point) {
  HostInstance *instance = newInstance();
  wavr_IWavReader *reader = (wavr_IWavReader *)getInterface(instance, &wavr_kIWavReaderId);
  FileSource *source = newSource(path);
  reader->table->SetSource(reader, (wavr_IComponent *)source);
  Delivery delivery;
  startDelivery(&delivery, NULL);
  raised = 0;
  armed = point;
  int caught;
  if (point == kTakeStream) {
    StreamReceptor *receptor = newStreamReceptor(0);
    receptor->object.table = &raisingStreamReceptorTable;
    caught = readUntilRaised(reader, (wavr_IReceptor *)receptor, &wavr_kStreamReceptorKind);
  } else {
    SoundReceptor *receptor = newSoundReceptor(0, 512, &delivery);
    receptor->object.table = &raisingSoundTable;
    caught = readUntilRaised(reader, (wavr_IReceptor *)receptor, &wavr_kSoundReceptorKind);
  }
  armed = -1;
  useTheStack(16);
  /* What a host does after a plug-in's call was abandoned: it takes the source back and
   * lets go of the reader and the instance. The receptor and the source may stay
   * referenced by the abandoned call. */
  reader->table->SetSource(reader, NULL);
  reader->table->Release(reader);
  instanceRelease(instance->block);
  printf("raise %s caught %d released\n", kRaisePointNames[point], caught && raised);
  fflush(stdout); /* each case's line stands even if a later one crashes */
  check(caught && raised, "the host's exception was not caught around ReadSound");
}

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: wavread_seh_host FILE [MODULE]\n");
    return 2;
  }
  raisingSoundTable = kSoundReceptorTable;
  raisingSoundTable.GetBuffer = raisingGetBuffer;
  raisingSoundTable.CommitBuffer = raisingCommitBuffer;
  raisingStreamReceptorTable = kStreamReceptorTable;
  raisingStreamReceptorTable.TakeStream = raisingTakeStream;
  raisingStreamTable = kStreamTable;
  raisingStreamTable.Read = raisingStreamRead;
  raisingServiceTable = kStreamServiceTable;
  raisingServiceTable.OpenSourceStream = raisingOpenSourceStream;
  raisingCallbackTable = kCallbackTable;
  raisingCallbackTable.CreateInstance = raisingCreateInstance;

  char modulePath[1024];
  moduleBesideExecutable(modulePath, sizeof modulePath);
  if (argc == 3) snprintf(modulePath, sizeof modulePath, "%s", argv[2]); /* the checking layer, say */
  startObject(&allocator, &kAllocatorTable, endInPlace);
  startObject(&callback, &raisingCallbackTable, endInPlace);
  startObject(&auxObject, &kAuxObjectTable, endInPlace);
  startObject(&otherObject, &kAuxObjectTable, endInPlace);
  if (!loadModule(modulePath)) return 3;
  walkCatalogue();
  for (int point = 0; point < kRaisePoints; ++point) raiseCase(argv[1], point);

  /* The module is still whole: a fresh instance reads the file to its end. */
  HostInstance *instance = newInstance();
  wavr_IWavReader *reader = (wavr_IWavReader *)getInterface(instance, &wavr_kIWavReaderId);
  FileSource *source = newSource(argv[1]);
  reader->table->SetSource(reader, (wavr_IComponent *)source);
  Delivery delivery;
  startDelivery(&delivery, NULL);
  SoundReceptor *receptor = newSoundReceptor(0, 4096, &delivery);
  const wavr_Status status = readPushed(reader, receptor);
  printf("after read status ");
  printStatus(status);
  printf(" bytes %llu\n", (unsigned long long)delivery.bytes);
  check(status == WAVR_STATUS_OK && delivery.bytes > 0, "a fresh instance did not read the file after the exceptions");
  reader->table->SetSource(reader, NULL);
  objectRelease(&receptor->object);
  objectRelease(&source->object);
  reader->table->Release(reader);
  instanceRelease(instance->block);
  return failures == 0 ? 0 : 1;
}
