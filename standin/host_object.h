// The base of every object the stand-in host hands to the module: it counts its
// references, ends itself with the last one, and is counted among the live host
// objects so that a test can tell whether every reference the module took came back.
// The counts are atomic: a host object that a real host shares between threads (the
// allocator, the callback, the auxiliary object) is referenced from all of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/component.h"

namespace standin {

using wavread::Guid;
using wavread::Status;

// Host objects alive right now, of every kind.
std::uint32_t liveHostObjects();
void countHostObject(int delta);

// Stops the process with a message: the stand-in host's way to report a broken
// reference rule (a release below zero) as loudly as a crash.
[[noreturn]] inline void hostFault(const char* what) {
  std::fprintf(stderr, "stand-in host: %s\n", what);
  std::abort();
}

template <class Interface>
class HostObject : public Interface {
 public:
  HostObject() { countHostObject(+1); }
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  // Host objects answer only their own tables; other ids are refused.
  Status WAVR_CALL QueryInterface(const Guid*, void** object) override {
    if (object != nullptr) *object = nullptr;
    return wavread::kErrNoSuchInterface;
  }
  std::uint32_t WAVR_CALL AddRef() override {
    addRefCalls_.fetch_add(1, std::memory_order_relaxed);
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  std::uint32_t WAVR_CALL Release() override {
    releaseCalls_.fetch_add(1, std::memory_order_relaxed);
    // acq_rel: whatever other holders did with the object happens before its end.
    const std::uint32_t before = refs_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 0) hostFault("Release on a host object without references");
    const std::uint32_t count = before - 1;
    if (count == 0) delete this;
    return count;
  }

  std::uint32_t refs() const { return refs_.load(); }
  std::uint32_t addRefCalls() const { return addRefCalls_.load(); }
  std::uint32_t releaseCalls() const { return releaseCalls_.load(); }

 protected:
  virtual ~HostObject() { countHostObject(-1); }

 private:
  std::atomic<std::uint32_t> refs_{1};  // the creator's
  std::atomic<std::uint32_t> addRefCalls_{0};
  std::atomic<std::uint32_t> releaseCalls_{0};
};

}  // namespace standin
