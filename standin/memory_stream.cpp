// The memory stream.
#include "standin/memory_stream.h"

#include <cstring>
#include <utility>

namespace standin {

// Shows a shared byte vector as a stream whose visible size is set at opening and returns to zero
// at closing.
MemoryStream::MemoryStream(CallWatch& watch, SharedBytes bytes)
    : ByteStream(watch), bytes_(std::move(bytes)) {}

Status MemoryStream::openBytesForReading() {
  const std::uint64_t size = bytes_ ? bytes_->size() : 0;
  // Clamped before the cast: 5 GiB would otherwise be cut to 1 GiB.
  shown_ = static_cast<std::uint32_t>(size < kLargestShownSize ? size : kLargestShownSize);
  if (shown_ != 0) setDirectBytes({bytes_->data(), 0, shown_, shown_, false});
  return wavread::kStatusOk;
}

Status MemoryStream::openBytesForWriting() {
  shown_ = 0;
  return wavread::kStatusOk;
}

// No range check here: position + count must stay within the shown bytes.
std::uint32_t MemoryStream::copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) {
  std::memcpy(buffer, bytes_->data() + position, count);
  return count;
}

}  // namespace standin
