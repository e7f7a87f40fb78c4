// An ordered record of host calls ("stream.Open(2,0)", "allocator.Free"), kept only
// while enabled, so that tests can assert the order in which the module calls the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

class CallLog {
 public:
  void enable(bool on = true) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  // Callers that build an entry from values check enabled() first, so that a host
  // call costs no text while the log is off.
  void record(std::string_view entry) {
    if (enabled_) entries_.emplace_back(entry);
  }
  const std::vector<std::string>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  bool enabled_ = false;
  std::vector<std::string> entries_;
};

}  // namespace standin
