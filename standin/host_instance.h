// An instance of the module's class, made as the host makes one: a block of the size
// the class form gives, a header with the instance's base operations, hostCallback and
// hostAllocator, then the class's initialise callback. The instance answers
// QueryInterface through DllGetInterface and, when its last reference goes, runs the
// terminate callback and frees the block. An instance is used by one thread at a
// time (its counts are plain), as a host calls each instance of the class.
#pragma once

#include <cstdint>

#include "host/host_allocator.h"
#include "host/host_callback.h"
#include "host/records.h"
#include "standin/call_watch.h"
#include "standin/module_loader.h"
#include "standin/ref.h"

namespace standin {

using wavread::Guid;
using wavread::Status;

struct ClassForm {
  std::uint32_t instanceSize = 0;
  wavread::InitInstanceProc initProc = nullptr;
  wavread::TermInstanceProc termProc = nullptr;
};

class HostInstance {
 public:
  // Makes the block (every byte set to `fill` before the header is written), fills the
  // header and runs the initialise callback, whose status lands in `initStatus`. The
  // result holds the creator's reference.
  static Ref<HostInstance> create(const LoadedModule& module, const ClassForm& form,
                                  wavread::IHostCallback* callback,
                                  wavread::IHostAllocator* allocator, CallWatch& watch,
                                  std::uint8_t fill = 0, Status* initStatus = nullptr);

  // The block the module sees as its instance.
  void* block() const { return block_; }
  std::uint8_t* bytes() const { return static_cast<std::uint8_t*>(block_); }
  wavread::InstanceHeader& header() const { return *static_cast<wavread::InstanceHeader*>(block_); }

  // The instance's base operations, also reached through the header's table.
  Status QueryInterface(const Guid* interfaceId, void** object);
  std::uint32_t AddRef();
  std::uint32_t Release();

  // An interface of the instance, as the host obtains one: through DllGetInterface.
  template <class T>
  Status get(const Guid& interfaceId, Ref<T>& object) {
    return module_.getInterface(block_, classId(), &interfaceId, object.putVoid());
  }

  std::uint32_t refs() const { return refs_; }
  std::uint32_t addRefCalls() const { return addRefCalls_; }
  std::uint32_t releaseCalls() const { return releaseCalls_; }

 private:
  HostInstance(const LoadedModule& module, const ClassForm& form, CallWatch& watch)
      : module_(module), form_(form), watch_(watch) {}
  static const Guid* classId();

  const LoadedModule& module_;
  ClassForm form_;
  CallWatch& watch_;
  void* block_ = nullptr;
  std::uint32_t refs_ = 1;
  std::uint32_t addRefCalls_ = 0;
  std::uint32_t releaseCalls_ = 0;
};

}  // namespace standin
