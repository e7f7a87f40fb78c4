// The stand-in host: what the host application gives the module, in one place. It
// loads the module, reads its class form, makes instances, and owns the allocator,
// the callback with its services, and the place where a watcher attaches
// (standin/call_watch.h) that every host object shares.
//
// Threads. A real host reads several files at once, each instance on one thread at a
// time, with one allocator and one callback for all of them. So may this one: after
// load(), createInstance(), the allocator, the callback (and the services it makes),
// the auxiliary object, the attached watcher, the records of format specs,
// addTarget and targetPath may be used from several threads at once. Everything else
// is one thread's at a time: an instance and the module's interfaces of it, and every
// source, stream and receptor (make them per thread). load() runs before the threads
// start; what is read by reference (the allocator's requestSizes, the entries of the
// format-spec records) is read after they have joined.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "standin/aux_service.h"
#include "standin/call_watch.h"
#include "standin/host_allocator.h"
#include "standin/host_callback.h"
#include "standin/host_instance.h"
#include "standin/module_loader.h"
#include "standin/ref.h"
#include "standin/spec_record.h"

namespace standin {

class StandinHost {
 public:
  StandinHost();
  ~StandinHost();
  StandinHost(const StandinHost&) = delete;
  StandinHost& operator=(const StandinHost&) = delete;

  // Loads the module and reads its class form. On failure says why in `error`.
  bool load(const std::string& modulePath, std::string* error);
  LoadedModule& module() { return module_; }
  const ClassForm& classForm() const { return form_; }

  // A new instance of the module's class; `fill` is written over the whole block
  // before the header, to show what initialisation touches.
  Ref<HostInstance> createInstance(std::uint8_t fill = 0, Status* initStatus = nullptr);

  // Where a watcher attaches, before the module is loaded.
  CallWatch& watch() { return watch_; }
  CountingAllocator& allocator() { return *allocator_; }
  HostCallback& callback() { return *callback_; }
  AuxObject& auxObject() { return *auxObject_; }

  // The 20 bytes of every format spec the services were handed, as they arrived, in
  // call order: LookupFormatId's (before it fills the id) and OpenSourceStream's.
  using FormatSpecBytes = standin::FormatSpecBytes;
  SpecRecord& specsAtLookup() { return specsAtLookup_; }
  SpecRecord& specsAtOpen() { return specsAtOpen_; }

  // Write targets: the host maps a 32-bit target value to a path it chose. addTarget
  // registers a path and returns its value (never 0); targetPath answers null for a
  // value the host never handed out.
  std::uint32_t addTarget(std::string path);
  const std::string* targetPath(std::uint32_t target) const;

 private:
  CallWatch watch_;
  LoadedModule module_;
  ClassForm form_;
  Ref<CountingAllocator> allocator_;
  Ref<AuxObject> auxObject_;
  Ref<HostCallback> callback_;
  mutable std::mutex targetsMutex_;
  std::deque<std::string> targets_;  // target value n is targets_[n - 1]; never moved
  SpecRecord specsAtLookup_;
  SpecRecord specsAtOpen_;
};

}  // namespace standin
