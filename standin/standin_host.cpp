// The stand-in host's setup.
#include "standin/standin_host.h"

#include <utility>

#include "host/ids.h"

namespace standin {

StandinHost::StandinHost()
    : allocator_(Ref<CountingAllocator>::adopt(new CountingAllocator(watch_))),
      auxObject_(Ref<AuxObject>::adopt(new AuxObject())),
      callback_(Ref<HostCallback>::adopt(new HostCallback(*this))) {}

StandinHost::~StandinHost() = default;

bool StandinHost::load(const std::string& modulePath, std::string* error) {
  if (!module_.load(modulePath, error)) return false;
  const Status status = module_.getClassForm(&wavread::kWavReaderClassId, &form_.instanceSize,
                                             &form_.initProc, &form_.termProc);
  if (status != wavread::kStatusOk) {
    if (error != nullptr) *error = "the module does not describe its class form";
    // A module without a class form is unloaded again, so a failed load leaves none behind.
    module_.unload();
    return false;
  }
  return true;
}

std::uint32_t StandinHost::addTarget(std::string path) {
  const std::lock_guard<std::mutex> lock(targetsMutex_);
  targets_.push_back(std::move(path));
  // The size after the push is the value: the first path gets 1, which leaves 0 free to mean no
  // target.
  return static_cast<std::uint32_t>(targets_.size());
}

const std::string* StandinHost::targetPath(std::uint32_t target) const {
  const std::lock_guard<std::mutex> lock(targetsMutex_);
  if (target == 0 || target > targets_.size()) return nullptr;
  // Usable after the lock is released, because push_back on a deque does not move existing
  // elements.
  return &targets_[target - 1];
}

Ref<HostInstance> StandinHost::createInstance(std::uint8_t fill, Status* initStatus) {
  return HostInstance::create(module_, form_, callback_.get(), allocator_.get(), watch_, fill,
                              initStatus);
}

}  // namespace standin
