// IHostStream: a host byte stream. Positions are unsigned 32-bit byte offsets from
// the first byte of the file.
#pragma once

#include "host/component.h"

namespace wavread {

class IHostStream : public IComponent {
 public:
  // Opens the stream; the two mode values are the host's.
  virtual Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) = 0;
  virtual Status WAVR_CALL Close() = 0;
  // Reads up to `count` bytes into `buffer` and stores how many came in `delivered`.
  // Fewer bytes than asked mean the end of the stream (kErrEndOfStream).
  virtual Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) = 0;
  virtual Status WAVR_CALL StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
  virtual Status WAVR_CALL StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
  // Stores the current position.
  virtual Status WAVR_CALL GetPosition(std::uint32_t* position) = 0;
  // Moves to an absolute position.
  virtual Status WAVR_CALL SetPosition(std::uint32_t position) = 0;
  // Stores the end of the stream.
  virtual Status WAVR_CALL GetEnd(std::uint32_t* end) = 0;
  virtual Status WAVR_CALL Flush() = 0;
  virtual Status WAVR_CALL StreamOp10(std::uint32_t a, std::uint32_t b) = 0;

 protected:
  ~IHostStream() = default;
};

}  // namespace wavread
