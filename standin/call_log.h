// An ordered record of host calls ("stream.Open(2,0)", "allocator.Free"), kept only
// while enabled, so that tests can assert the order in which the module calls the host.
#pragma once

#include <string>
#include <vector>

namespace standin {

class CallLog {
 public:
  void enable(bool on = true) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void record(std::string entry) {
    if (enabled_) entries_.push_back(std::move(entry));
  }
  const std::vector<std::string>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  bool enabled_ = false;
  std::vector<std::string> entries_;
};

}  // namespace standin
