// The base operations of the module's own instance record (the shadow): the module's
// QueryInterface, AddRef and Release on its instance reach the host's instance
// through here. The QueryInterface answer is checked against the reference rule, and
// the module object it carries is handed to the module as the module's own pointer.
#include <string>

#include "check/call_scope.h"
#include "check/instance_records.h"
#include "check/object_ledger.h"
#include "host/component.h"

namespace wavread_check {
namespace {

using namespace wavread;

std::uint32_t WAVR_CALL shadowQueryInterface(void* self, const Guid* interfaceId, void** object) {
  InstanceRecord* const record = recordOfShadow(self);
  ModuleCall call(record, "QueryInterface");
  if (record->terminated.load()) {
    call.breach(Rule::TermWithLiveObjects,
                call.call() + " after TermReaderInstance: an object of the ended instance asked for " +
                    guidText(interfaceId) + "; refused",
                true, "QueryInterface after term");
    return kErrNotSupported;
  }
  const std::uint64_t stamp = lastGainStamp();
  void* const before = *object;
  void* answer = before;
  const Status status = record->host.baseTable->QueryInterface(record->hostBlock, interfaceId, &answer);
  if (status == kStatusOk) {
    if (answer == nullptr) {
      call.breach(Rule::NullObjectAnswer,
                  call.call() + " for " + guidText(interfaceId) +
                      " answered 0 with no object; the module would use it, so the call is refused",
                  true);
      return call.done(kErrNotSupported);
    }
    if (Shown* const shown = shownObject(answer)) {
      if (shown->hostRefs.load() == 0) {
        // The host holds no reference on what it answered (it gave back the one it
        // got, or never had one): the module's object may be gone already.
        call.breach(Rule::QueryInterfaceReference,
                    call.call() + " for " + guidText(interfaceId) + " answered " + shown->label() +
                        ", on which the host holds no reference (released before it was returned); refused",
                    true, "QueryInterface released");
        *object = nullptr;
        return call.done(kErrNotSupported);
      }
      if (shown->gained.load() <= stamp) {
        call.breach(Rule::QueryInterfaceReference,
                    call.call() + " for " + guidText(interfaceId) + " answered " + shown->label() +
                        " without a reference for the module (no DllGetInterface or AddRef in the call)",
                    false);
      } else {
        // The reference made for the answer passes from the host's count to the module.
        std::uint32_t held = shown->hostRefs.load();
        while (held > 0 && !shown->hostRefs.compare_exchange_weak(held, held - 1)) {
        }
      }
      answer = shown->raw;
    }
  }
  if (answer != before) *object = answer;
  return call.done(status, [&](Args& a) { a.guid("interfaceId", interfaceId).returned().pointer("object", *object); });
}

std::uint32_t WAVR_CALL shadowAddRef(void* self) {
  InstanceRecord* const record = recordOfShadow(self);
  record->moduleRefs.fetch_add(1);
  ModuleCall call(record, "AddRef", false);
  if (record->terminated.load()) return call.done(1);
  const std::uint32_t count = record->host.baseTable->AddRef(record->hostBlock);
  if (tracing()) call.trace(std::to_string(count), [](Args&) {});
  return count;
}

std::uint32_t WAVR_CALL shadowRelease(void* self) {
  InstanceRecord* const record = recordOfShadow(self);
  // Counted down before the host hears of it: the host may end the instance inside.
  record->moduleRefs.fetch_sub(1);
  ModuleCall call(record, "Release", false);
  if (record->terminated.load()) {
    retireIfDone(record);
    return 0;
  }
  const wavread::InstanceBaseTable* const table = record->host.baseTable;
  void* const block = record->hostBlock;
  const std::uint32_t count = table->Release(block);
  if (tracing()) call.trace(std::to_string(count), [](Args&) {});
  return count;
}

}  // namespace

extern const InstanceBaseTable kShadowBaseTable = {shadowQueryInterface, shadowAddRef, shadowRelease};

}  // namespace wavread_check
