// The layer's exported entry points: the same five as the module's, answering what
// the module answers, and the instance callbacks that the class form hands out in
// place of the module's own.
#include <cstdint>
#include <cstring>
#include <string>

#include "check/call_scope.h"
#include "check/host_block.h"
#include "check/instance_records.h"
#include "check/object_ledger.h"
#include "check/real_module.h"
#include "check/receptor_kind.h"
#include "check/report.h"
#include "host/exports.h"
#include "host/ids.h"

#if defined(_WIN32)
#define WAVR_EXPORT  // the export list names them
#else
// Puts the five exports in the dynamic symbol table even when the rest of the layer is built with
// hidden visibility.
#define WAVR_EXPORT __attribute__((visibility("default")))
#endif

using namespace wavread;
using namespace wavread_check;

namespace {

Status WAVR_CALL checkedInit(void* instance);
void WAVR_CALL checkedTerm(void* instance);

// Said when the layer is unloaded: the objects the host never gave back, and a line
// that sums up what the report holds.
struct AtUnload {
  // Runs when atUnload is destroyed. The live objects are listed first and each is reported, then
  // the sum is written, and only then is anything freed. With objects still alive the destructor
  // stops before the freeing, so the module stays loaded and the records stay valid for whoever
  // still calls through them.
  ~AtUnload() {
    const std::vector<std::string> live = liveObjects();
    for (const std::string& line : live)
      reportViolation(Rule::LiveObject, "unload", line + ", when the layer was unloaded", false, line);
    // Read after the loop, so that the live objects just reported are counted in the sum. With
    // nothing reported, no summary line is written.
    const std::uint32_t reported = violationsReported();
    if (reported > 0) {
      writeReportLine("{\"event\":\"summary\",\"rule\":null,\"violations\":" + std::to_string(reported) +
                      ",\"repeats\":" + std::to_string(violationsRepeated()) + ",\"live\":" +
                      std::to_string(live.size()) + ",\"message\":" +
                      jsonString(std::to_string(reported) + (reported == 1 ? " violation" : " violations") +
                                 " reported, " + std::to_string(violationsRepeated()) + " repeats not shown, " +
                                 std::to_string(live.size()) + (live.size() == 1 ? " object" : " objects") +
                                 " left alive") +
                      "}");
    }
    if (!live.empty()) return;  // what the host still holds keeps the layer's records
#if !defined(_WIN32)
    // The system unloads a Windows module itself; FreeLibrary in DllMain is not safe.
    unloadRealModule();
#endif
    // Reached only when the host holds nothing. The report is closed last, after every line above
    // has gone out.
    freeLedger();
    freeRecords();
    freeReported();
    forgetReceptorKinds();
    closeReport();
  }
} atUnload;

// Names the call an object came from, for showToHost. DllGetInterface passes the c_str() of this
// temporary string, and that pointer is good only until the full expression ends.
std::string madeBy(const Guid* interfaceId) {
  return std::string("DllGetInterface(") + kindName(moduleKindOf(interfaceId)) + ")";
}

// Stands in for the module's own init. The checks run in an order that matters: the block's size
// before its header is copied, and all of them before a record exists, so a refused block leaves
// no record behind. The module then initialises record->shadow instead of the host's block, and
// bodyToHost follows.
Status WAVR_CALL checkedInit(void* instance) {
  HostCall call(nullptr, "InitReaderInstance");
  const RealModule* real = realModule();
  if (real == nullptr) return kErrNotSupported;
  if (!call.needs(instance, "instance")) return kErrNotSupported;
  // A block shorter than the class form, where the process can tell: refused before
  // a byte past the host's block is read.
  const BlockSize given = blockSizeOf(instance, real->instanceSize);
  // Judged only when the size is known: if the form asks for 96 bytes, a block known to have 64 is
  // refused, one of exactly 96 passes, and one of unknown size goes on to the header checks.
  if (given.known && given.bytes < real->instanceSize) {
    call.breach(Rule::InstanceBlock,
                "InitReaderInstance on a block of " + std::to_string(given.bytes) + " bytes (as " + given.whoSays +
                    " says), smaller than the " + std::to_string(real->instanceSize) +
                    " bytes that DllGetClassForm gives; refused",
                true);
    return kErrNotSupported;
  }
  InstanceHeader header;  // copied out: the block may be misaligned
  std::memcpy(&header, instance, sizeof header);
  // The table pointer is tested first, since the three slots are read through it.
  const bool tableFilled = header.baseTable != nullptr && header.baseTable->QueryInterface != nullptr &&
                           header.baseTable->AddRef != nullptr && header.baseTable->Release != nullptr;
  // The message names the first thing that is missing, in the order base table, hostCallback,
  // hostAllocator: a header with neither of the last two is reported as having "no hostCallback".
  if (!tableFilled || header.hostCallback == nullptr || header.hostAllocator == nullptr) {
    call.breach(Rule::InstanceHeader,
                std::string("InitReaderInstance on an instance whose header has ") +
                    (!tableFilled ? "no base table" : header.hostCallback == nullptr ? "no hostCallback" : "no hostAllocator") +
                    "; refused",
                true);
    return kErrNotSupported;
  }
  // The module's record holds pointers and 32-bit fields at their natural places: a
  // block off the pointer's alignment is refused, as the module's own reads of it
  // would be undefined (and fault on targets that trap them).
  if (reinterpret_cast<std::uintptr_t>(instance) % alignof(void*) != 0) {
    call.breach(Rule::InstanceBlock,
                "InitReaderInstance on a block at " + pointerText(instance) + ", not aligned to " +
                    std::to_string(alignof(void*)) + " bytes; refused",
                true);
    return kErrNotSupported;
  }
  InstanceRecord* const record = recordInstance(instance, real->instanceSize);
  // Without a record there is no shadow to initialise, so the module's init is not called at all.
  if (record == nullptr) return call.done(kErrOutOfMemory);
  const Status status = real->init(record->shadow);
  // Done whatever status init gave, not just on success.
  bodyToHost(record);
  return call.done(status, [&](Args& a) { a.pointer("instance", instance).returned().object("record", record->label()); });
}

// Ends an instance that checkedInit recorded. Having no status to return, it can tell the host of
// a refusal only through the report.
void WAVR_CALL checkedTerm(void* instance) {
  HostCall call(nullptr, "TermReaderInstance");
  const RealModule* real = realModule();
  if (real == nullptr || !call.needs(instance, "instance")) return;
  InstanceRecord* const record = findInstance(instance);
  if (record == nullptr) {
    // The module would end a block it never initialised (or ended already): refused.
    const bool ended = wasTerminated(instance);
    call.breach(Rule::TermWithoutInit,
                "TermReaderInstance on the block at " + pointerText(instance) +
                    (ended ? ", an instance that TermReaderInstance ended already"
                           : ", which InitReaderInstance has not initialised") +
                    "; refused",
                true);
    return;
  }
  // Read before the module's term runs, which may itself let references go. The breach is reported
  // but does not stop the call. The two counts may differ: with 0 objects held by the host and 2
  // references held by the module's objects, the rule is still broken.
  const std::int32_t held = record->moduleRefs.load();
  if (held > 0) {
    const std::uint32_t hostHeld = liveObjectsOf(record);
    call.breach(Rule::TermWithLiveObjects,
                "TermReaderInstance on " + record->label() + " while its interface objects live (" +
                    std::to_string(hostHeld) + " still referenced by the host; the module's objects hold " +
                    std::to_string(held) + " references on the instance); they keep the layer's copy of it",
                false, record->label());
  }
  // The record is needed by the first two calls, so terminateInstance comes last. The trace after
  // it uses the host's pointer and no longer touches the record.
  real->term(record->shadow);
  bodyToHost(record);
  terminateInstance(record);
  if (tracing()) call.trace("done", [&](Args& a) { a.pointer("instance", instance); });
}

}  // namespace

extern "C" {

#if defined(_WIN32)
// The library's entry point: the module is loaded later, on the first export call.
WAVR_EXPORT int WAVR_CALL DllMain(void*, std::uint32_t, void*) { return 1; }
#else
// Outside Windows the loader does not call this by itself, so it is an ordinary export that a host
// may call. It passes the call on, and answers 1 when there is no module or the module has no
// DllMain.
WAVR_EXPORT int WAVR_CALL DllMain(void* moduleInstance, std::uint32_t reason, void* reserved) {
  const RealModule* real = realModule();
  return real != nullptr && real->dllMain != nullptr ? real->dllMain(moduleInstance, reason, reserved) : 1;
}
#endif

WAVR_EXPORT Status WAVR_CALL DllGetClassInfo(IHostAllocator* allocator, ClassInfoEntry** entries) {
  HostCall call(nullptr, "DllGetClassInfo");
  const RealModule* real = realModule();
  if (real == nullptr) return kErrNotSupported;
  if (!call.needs(allocator, "allocator") || !call.needs(entries, "entries")) return kErrNotSupported;
  // The module gets a wrapper of the allocator, so its Alloc and Free calls pass through the layer
  // too. No instance exists yet, hence the null. The entries come back just as the module wrote
  // them.
  const Status status = real->getClassInfo(
      static_cast<IHostAllocator*>(lendToModule(allocator, Kind::Allocator, nullptr)), entries);
  return call.done(status, [&](Args& a) { a.pointer("allocator", allocator).returned().pointer("entries", *entries); });
}

// Gives the host the module's size but the layer's own callbacks. That swap is what brings every
// later init and term through checkedInit and checkedTerm, which call the module's functions
// themselves.
WAVR_EXPORT Status WAVR_CALL DllGetClassForm(const Guid* classId, std::uint32_t* instanceSize,
                                             InitInstanceProc* initProc, TermInstanceProc* termProc) {
  HostCall call(nullptr, "DllGetClassForm");
  const RealModule* real = realModule();
  if (real == nullptr) return kErrNoSuchClass;
  if (!call.needs(instanceSize, "instanceSize") || !call.needs(initProc, "initProc") || !call.needs(termProc, "termProc"))
    return kErrNotSupported;
  // The module answers into locals, so the host's three variables change only on success, and the
  // module's own callbacks never reach the host.
  std::uint32_t size = 0;
  InitInstanceProc init = nullptr;
  TermInstanceProc term = nullptr;
  const Status status = real->getClassForm(classId, &size, &init, &term);
  if (status == kStatusOk) {
    *instanceSize = size;
    *initProc = checkedInit;
    *termProc = checkedTerm;
  }
  return call.done(status, [&](Args& a) { a.guid("classId", classId).returned().number("instanceSize", size); });
}

WAVR_EXPORT Status WAVR_CALL DllGetInterface(void* instance, const Guid* classId, const Guid* interfaceId,
                                             void** object) {
  // Looked up before the HostCall is made, since the call is opened on the record. It stays null
  // for a null instance and for a block that has no record; the two are told apart further down.
  InstanceRecord* const record = instance != nullptr ? findInstance(instance) : nullptr;
  HostCall call(record, "DllGetInterface");
  const RealModule* real = realModule();
  if (real == nullptr) return kErrNoSuchInterface;
  // The interface id must be present because both the refusal text below and the choice of wrapper
  // are made from it.
  if (!call.admitted() || !call.needs(object, "object") || !call.needs(interfaceId, "interfaceId") ||
      !call.needs(instance, "instance"))
    return kErrNotSupported;
  if (record == nullptr) {
    const bool ended = wasTerminated(instance);
    call.breach(ended ? Rule::InterfaceAfterTerm : Rule::InterfaceBeforeInit,
                "DllGetInterface for " + std::string(kindName(moduleKindOf(interfaceId))) + " on the block at " +
                    pointerText(instance) +
                    (ended ? ", an instance that TermReaderInstance ended" : ", which InitReaderInstance has not initialised") +
                    "; refused",
                true);
    return kErrNotSupported;
  }
  // The module writes into a copy that starts with the host's own value, so an untouched variable
  // can be told from a written one. If the module fails without writing, the host's variable stays
  // as it was; if it fails and stores null, the null is passed on; if it succeeds, the host gets
  // what showToHost returns.
  void* const before = *object;
  void* answer = before;
  const Status status = real->getInterface(record->shadow, classId, interfaceId, &answer);
  if (answer != before)
    *object = status == kStatusOk
                  ? showToHost(answer, moduleKindOf(interfaceId), record, true, madeBy(interfaceId).c_str())
                  : answer;
  return call.done(status, [&](Args& a) {
    a.object("instance", record->label()).guid("classId", classId).guid("interfaceId", interfaceId).returned().pointer("object", *object);
  });
}

// Passes the module's answer on unchanged. With no module there is nothing to keep loaded, so the
// answer is kStatusOk.
WAVR_EXPORT Status WAVR_CALL DllCanUnloadNow() {
  HostCall call(nullptr, "DllCanUnloadNow");
  const RealModule* real = realModule();
  if (real == nullptr) return kStatusOk;
  const Status status = real->canUnloadNow();
  // The module says only that it is in use, so the line adds which objects the host holds, joined
  // by "; ". An empty list means that the remaining references are held inside the module.
  if (status == kErrStillInUse) {
    std::string list;
    for (const std::string& line : liveObjects()) list += (list.empty() ? "" : "; ") + line;
    writeReportLine("{\"event\":\"summary\",\"rule\":null,\"call\":\"module.DllCanUnloadNow\",\"message\":" +
                    jsonString("DllCanUnloadNow answers kErrStillInUse; objects the host holds: " +
                               (list.empty() ? std::string("none (the module's own objects hold the rest)") : list)) +
                    "}");
  }
  return call.done(status);
}

// Passed straight through: the arguments are not checked here, and the object goes to the host as
// the module stored it, with no wrapper.
WAVR_EXPORT Status WAVR_CALL DllGetClassObject(const Guid* classId, const Guid* interfaceId, void** object) {
  HostCall call(nullptr, "DllGetClassObject");
  const RealModule* real = realModule();
  if (real == nullptr) return kErrNoSuchClass;
  return call.done(real->getClassObject(classId, interfaceId, object));
}

}  // extern "C"
