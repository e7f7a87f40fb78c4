// MemoryStream: a host stream over bytes held in memory, with the same behaviour,
// watcher hooks and counters as the file stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "standin/byte_stream.h"

namespace standin {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class MemoryStream final : public ByteStream {
 public:
  // Not opened yet. Reading shows the bytes (at most their first 4 GiB - 1); writing
  // shows nothing, since no operation writes.
  MemoryStream(CallWatch& watch, SharedBytes bytes);

 private:
  ~MemoryStream() override = default;

  Status openBytesForReading() override;
  Status openBytesForWriting() override;
  void closeBytes() override { shown_ = 0; }
  Status flushBytes() override { return wavread::kStatusOk; }
  std::uint32_t copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) override;
  std::uint32_t shownSize() const override { return shown_; }

  SharedBytes bytes_;
  std::uint32_t shown_ = 0;
};

}  // namespace standin
