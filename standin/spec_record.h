// SpecRecord: the 20 bytes of every format spec a host service was handed, in call
// order. Services of one host add to it from any thread, so adding takes a lock;
// the entries are read once the threads that add have finished.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace standin {

using FormatSpecBytes = std::array<std::uint8_t, 20>;

class SpecRecord {
 public:
  void add(const FormatSpecBytes& bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(bytes);
  }
  std::size_t size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }
  const FormatSpecBytes& operator[](std::size_t index) const { return entries_[index]; }

 private:
  mutable std::mutex mutex_;
  std::vector<FormatSpecBytes> entries_;
};

}  // namespace standin
