// The common part of every interface object of the module: the table, the owning
// instance and the reference count, in this order, then the interface's own fields.
// The base operations, the factory and the end of an object are written here once.
//
// The reference rule: an object with refCount n holds n + 1 references on its
// instance, one per reference held on the object and one for its existence, so the
// instance outlives every interface object made for it.
#pragma once

#include <cstdint>
#include <new>

#include "module/framework/host_memory.h"
#include "module/framework/instance_header.h"
#include "module/framework/live_objects.h"
#include "host/component.h"

namespace wavread {

// Makes a new interface object for `instance`; the object comes with refCount 1,
// owned by the caller. On failure `object` receives null.
using InterfaceFactory = Status(WAVR_CALL*)(ReaderInstance* instance, void** object);

// Interface: the abstract table the object implements. Self: the object's own class,
// which may define `Status Construct()` (the interface's constructor step, run once
// the common fields are set and the instance references taken) and a destructor that
// releases what the object holds.
template <class Interface, class Self>
class InterfaceObject : public Interface {
 public:
  static Status WAVR_CALL Create(ReaderInstance* instance, void** object) {
    void* block = AllocFromHost(sizeof(Self), headerOf(instance).hostAllocator);
    if (block == nullptr) {
      *object = nullptr;
      return kErrOutOfMemory;
    }
    Self* self = new (block) Self(instance);
    instanceAddRef(instance);  // the caller's reference on the object
    instanceAddRef(instance);  // the object's existence
    countObjectBorn();
    const Status status = self->Construct();
    if (status != kStatusOk) {
      self->Release();
      *object = nullptr;
      return status;
    }
    *object = static_cast<Interface*>(self);
    return kStatusOk;
  }

  // Passed to the instance unchanged, whatever the id: the host answers it.
  Status WAVR_CALL QueryInterface(const Guid* interfaceId, void** object) final {
    return instanceQueryInterface(instance_, interfaceId, object);
  }

  std::uint32_t WAVR_CALL AddRef() final {
    instanceAddRef(instance_);
    return ++refCount_;
  }

  std::uint32_t WAVR_CALL Release() final {
    ReaderInstance* const instance = instance_;
    const std::uint32_t count = --refCount_;
    if (count == 0) {
      // The instance is still alive here: the object holds two references on it
      // until the two calls below.
      IHostAllocator* const allocator = headerOf(instance).hostAllocator;
      Self* const self = static_cast<Self*>(this);
      self->Self::~Self();  // Self is the dynamic type: no table lookup needed
      FreeToHost(self, allocator);
      countObjectEnded();
      instanceRelease(instance);  // the object's existence
    }
    instanceRelease(instance);  // the reference this call gives back
    return count;
  }

 protected:
  explicit InterfaceObject(ReaderInstance* instance) : instance_(instance), refCount_(1) {}
  ~InterfaceObject() = default;

  // An object lives in a block of the host's allocator and ends in Release, never by
  // delete. The deleting destructor that an open class's virtual destructor brings
  // calls this one, which keeps the C++ run time's operator delete out of the module.
  static void operator delete(void*) { __builtin_trap(); }

  // The default constructor step: nothing to do, success.
  Status Construct() { return kStatusOk; }

  ReaderInstance* instance() const { return instance_; }
  InstanceHeader& header() const { return headerOf(instance_); }

 private:
  ReaderInstance* instance_;
  std::uint32_t refCount_;
};

}  // namespace wavread
