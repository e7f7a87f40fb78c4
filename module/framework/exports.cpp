// The module's exported entry points. Each answers from the class catalogue through
// WalkClassCatalogue; the only state behind them is the live-object count.
#include <cstring>

#include "module/framework/class_catalogue.h"
#include "module/framework/live_objects.h"
#include "host/c_header_check.h"  // the C++ declarations agree with the C header
#include "host/ids.h"

#if defined(_WIN32)
#define WAVR_EXPORT  // the export list names them
#else
#define WAVR_EXPORT __attribute__((visibility("default")))
#endif

using namespace wavread;

namespace {

struct ClassInfoFill {
  std::uint32_t count;
  ClassInfoEntry* cursor;
};

void writeEntry(ClassInfoFill& fill, const Guid* classId, std::uint32_t classVersion,
                const Guid& interfaceId, std::uint32_t interfaceVersion) {
  ++fill.count;
  if (fill.cursor == nullptr) return;
  std::memcpy(&fill.cursor->classId, classId, sizeof(Guid));
  fill.cursor->classVersion = classVersion;
  std::memcpy(&fill.cursor->interfaceId, &interfaceId, sizeof(Guid));
  fill.cursor->interfaceVersion = interfaceVersion;
  ++fill.cursor;
}

Status fillClassEntry(const Guid* classId, std::uint32_t classVersion, std::uint32_t,
                      InitInstanceProc, TermInstanceProc, void* context) {
  writeEntry(*static_cast<ClassInfoFill*>(context), classId, classVersion,
             kClassEntryInterfaceId, kInterfaceVersion);
  return kStatusOk;
}

Status fillInterfaceEntry(const Guid* classId, std::uint32_t classVersion, const Guid* interfaceId,
                          std::uint32_t interfaceVersion, InterfaceFactory, void* context) {
  writeEntry(*static_cast<ClassInfoFill*>(context), classId, classVersion, *interfaceId,
             interfaceVersion);
  return kStatusOk;
}

struct ClassForm {
  std::uint32_t* instanceSize;
  InitInstanceProc* initProc;
  TermInstanceProc* termProc;
};

Status writeClassForm(const Guid*, std::uint32_t, std::uint32_t instanceSize,
                      InitInstanceProc initProc, TermInstanceProc termProc, void* context) {
  const ClassForm& form = *static_cast<ClassForm*>(context);
  *form.instanceSize = instanceSize;
  *form.initProc = initProc;
  *form.termProc = termProc;
  return 1;  // found: ends the walk
}

struct FactorySearch {
  const Guid* wanted;
  InterfaceFactory factory;
};

Status matchInterface(const Guid*, std::uint32_t, const Guid* interfaceId, std::uint32_t,
                      InterfaceFactory factory, void* context) {
  FactorySearch& search = *static_cast<FactorySearch*>(context);
  if (!sameGuid(*interfaceId, *search.wanted)) return 0;
  search.factory = factory;
  return 1;
}

}  // namespace

extern "C" {

// The library's entry point on Windows; it has nothing to set up or tear down.
WAVR_EXPORT int WAVR_CALL DllMain(void*, std::uint32_t, void*) { return 1; }

// Hands the host the catalogue array, allocated with `allocator`, terminated by an
// entry with zero ids. The block is the caller's.
WAVR_EXPORT Status WAVR_CALL DllGetClassInfo(IHostAllocator* allocator, ClassInfoEntry** entries) {
  ClassInfoFill fill{0, nullptr};
  WalkClassCatalogue(nullptr, fillClassEntry, fillInterfaceEntry, &fill);
  const std::uint32_t bytes = fill.count * sizeof(ClassInfoEntry) + sizeof(ClassInfoEntry);
  auto* block = static_cast<ClassInfoEntry*>(allocator->Alloc(bytes));
  *entries = block;
  if (block == nullptr) return kErrOutOfMemory;
  fill = {0, block};
  WalkClassCatalogue(nullptr, fillClassEntry, fillInterfaceEntry, &fill);
  // The terminator's version words carry no meaning; zero keeps uninitialised
  // allocator bytes from reaching the host.
  std::memset(fill.cursor, 0, sizeof(ClassInfoEntry));
  return kStatusOk;
}

// The instance form: size and callbacks, for this class or a null class id.
WAVR_EXPORT Status WAVR_CALL DllGetClassForm(const Guid* classId, std::uint32_t* instanceSize,
                                             InitInstanceProc* initProc, TermInstanceProc* termProc) {
  ClassForm form{instanceSize, initProc, termProc};
  const bool found = WalkClassCatalogue(classId, writeClassForm, nullptr, &form) != kStatusOk;
  return found ? kStatusOk : kErrNoSuchClass;
}

// Makes a new interface object of `instance` for `interfaceId`.
WAVR_EXPORT Status WAVR_CALL DllGetInterface(void* instance, const Guid* classId,
                                             const Guid* interfaceId, void** object) {
  FactorySearch search{interfaceId, nullptr};
  WalkClassCatalogue(classId, nullptr, matchInterface, &search);
  if (search.factory == nullptr) return kErrNoSuchInterface;
  return search.factory(static_cast<ReaderInstance*>(instance), object);
}

// The count drops inside an object's last Release, before that call has returned:
// the host unloads the module only once no call into it is in progress.
WAVR_EXPORT Status WAVR_CALL DllCanUnloadNow() {
  return liveObjectCount() == 0 ? kStatusOk : kErrStillInUse;
}

// The standard component-object entry point is not served.
WAVR_EXPORT Status WAVR_CALL DllGetClassObject(const Guid*, const Guid*, void**) {
  return kErrNoSuchClass;
}

}  // extern "C"
