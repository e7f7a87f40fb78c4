// The host's instances of the module's class.
#include "standin/host_instance.h"

#include <cstring>
#include <new>

#include "host/ids.h"
#include "standin/host_object.h"

namespace standin {
namespace {

// Makes module instances in two pieces: the raw block the module sees and the HostInstance that
// counts its references. The header's hostWord1 points back to the HostInstance, so calls through
// kBaseTable reach the same counts as direct ones. The count starts at one for the creator, and
// the Release that brings it to zero ends both pieces.
HostInstance& owner(void* self) {
  return *static_cast<HostInstance*>(static_cast<wavread::InstanceHeader*>(self)->hostWord1);
}

Status WAVR_CALL instanceQueryInterface(void* self, const Guid* interfaceId, void** object) {
  return owner(self).QueryInterface(interfaceId, object);
}
std::uint32_t WAVR_CALL instanceAddRef(void* self) { return owner(self).AddRef(); }
std::uint32_t WAVR_CALL instanceRelease(void* self) { return owner(self).Release(); }

const wavread::InstanceBaseTable kBaseTable = {instanceQueryInterface, instanceAddRef, instanceRelease};

}  // namespace

const Guid* HostInstance::classId() { return &wavread::kWavReaderClassId; }

Ref<HostInstance> HostInstance::create(const LoadedModule& module, const ClassForm& form,
                                       wavread::IHostCallback* callback,
                                       wavread::IHostAllocator* allocator, CallWatch& watch,
                                       std::uint8_t fill, Status* initStatus) {
  auto* instance = new HostInstance(module, form, watch);
  instance->block_ = ::operator new(form.instanceSize, std::align_val_t{16});
  std::memset(instance->block_, fill, form.instanceSize);
  wavread::InstanceHeader& header = instance->header();
  // The header is complete before initProc runs, so the module can already use the base table,
  // callback and allocator there.
  header.baseTable = &kBaseTable;
  header.hostWord1 = instance;
  header.hostCallback = callback;
  header.hostAllocator = allocator;
  const Status status = form.initProc(instance->block_);
  // A failing status does not undo the instance: it is still returned, and termProc runs at its
  // last Release.
  if (initStatus != nullptr) *initStatus = status;
  return Ref<HostInstance>::adopt(instance);
}

Status HostInstance::QueryInterface(const Guid* interfaceId, void** object) {
  watch_.record("instance.QueryInterface");
  return module_.getInterface(block_, classId(), interfaceId, object);
}

std::uint32_t HostInstance::AddRef() {
  watch_.record("instance.AddRef");
  ++addRefCalls_;
  return ++refs_;
}

std::uint32_t HostInstance::Release() {
  // Checked before the decrement, since the unsigned count would wrap from 0 to 4294967295.
  if (refs_ == 0) hostFault("Release on an instance without references");
  watch_.record("instance.Release");
  ++releaseCalls_;
  const std::uint32_t count = --refs_;
  if (count == 0) {
    // termProc needs the block, and block_ is a member, so the object goes last.
    form_.termProc(block_);
    ::operator delete(block_, std::align_val_t{16});
    delete this;
  }
  return count;
}

}  // namespace standin
