// The shared behaviour of the stand-in host's streams.
#include "standin/byte_stream.h"

#include <string>

namespace standin {

// Runs a host stream as a small state machine (Closed, Reading, Writing) over bytes that a
// subclass supplies through virtual hooks. Operations ask an attached watcher before they act.
// Read, GetPosition and SetPosition split into a quiet path and a watched twin, and the two must
// agree when nothing is planned. A successful Open fixes the size, reads then advance the position
// through copy, and Close drops the direct bytes.
const CallDecision* ByteStream::watched(HostCall call) {
  // Kept in a member because its address is returned; the next watched call overwrites it, so a
  // caller must be done with the pointer by then.
  decision_ = watch_.onCall(call);
  if (!decision_.failure && !decision_.shortRead && !decision_.answersRead)
    return nullptr;  // the plain work
  return &decision_;
}

Status WAVR_CALL ByteStream::Open(std::uint32_t first, std::uint32_t second) {
  if (const CallDecision* decision = enter(HostCall::StreamOpen, [first, second] {
        return "stream.Open(" + std::to_string(first) + "," + std::to_string(second) + ")";
      });
      decision != nullptr && decision->failure)
    return *decision->failure;
  // The earlier opening is given back before the new one is tried, so a failed reopen leaves the
  // stream Closed, not in its former state.
  if (state_ != State::Closed) {
    closeBytes();
    state_ = State::Closed;
  }
  // Cleared before the hook runs, because a subclass may name its direct bytes during its open;
  // clearing later would drop them.
  direct_ = {};
  position_ = 0;
  const bool writing = first == kOpenForWriting;
  const Status status = writing ? openBytesForWriting() : openBytesForReading();
  if (status == wavread::kStatusOk) {
    state_ = writing ? State::Writing : State::Reading;
    // Reads and GetEnd use this one value, so the end they see stays fixed until the next
    // successful open.
    size_ = shownSize();
  }
  return status;
}

Status WAVR_CALL ByteStream::Close() {
  // A planned failure returns with the stream still open and its bytes still held.
  if (const CallDecision* decision = enter(HostCall::StreamClose, [] { return "stream.Close"; });
      decision != nullptr && decision->failure)
    return *decision->failure;
  if (state_ != State::Closed) closeBytes();
  direct_ = {};
  state_ = State::Closed;
  return wavread::kStatusOk;
}

inline Status ByteStream::plainRead(void* buffer, std::uint32_t count, std::uint32_t* delivered) {
  if (state_ != State::Reading) {
    *delivered = 0;
    return wavread::kErrNotSupported;
  }
  const std::uint32_t size = size_;
  // With a size of 10 and a position of 8, a read of 4 finds 2 available, copies them, moves to 10
  // and answers kErrEndOfStream. A position past the end gives 0 here, where the bare unsigned
  // subtraction would wrap.
  const std::uint32_t available = position_ < size ? size - position_ : 0;
  const std::uint32_t wanted = count < available ? count : available;
  const std::uint32_t copied = wanted == 0 ? 0 : copy(position_, buffer, wanted);
  position_ += copied;
  *delivered = copied;
  // Tested before the end of the stream, since a failed copy also leaves copied below count and
  // would pass for a plain end. A read of 0 bytes answers kStatusOk even at the end.
  if (copied < wanted) return kErrFileAccess;
  return copied < count ? wavread::kErrEndOfStream : wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) {
  if (!quietCall()) [[unlikely]] return watchedRead(buffer, count, delivered);
  return plainRead(buffer, count, delivered);
}

Status ByteStream::watchedRead(void* buffer, std::uint32_t count, std::uint32_t* delivered) {
  const CallDecision* const watchedDecision = enterWatched(
      HostCall::StreamRead, [count] { return "stream.Read(" + std::to_string(count) + ")"; });
  if (watchedDecision == nullptr) return plainRead(buffer, count, delivered);
  const CallDecision& decision = *watchedDecision;
  // Only a failure on its own stops the read here. Together with shortRead or answersRead the
  // bytes are still copied and the position still moves.
  if (decision.failure && !decision.shortRead && !decision.answersRead) {
    *delivered = 0;
    return *decision.failure;
  }
  if (state_ != State::Reading) {
    *delivered = 0;
    return wavread::kErrNotSupported;
  }
  const std::uint32_t size = size_;
  const std::uint32_t available = position_ < size ? size - position_ : 0;
  // For a planned short read of 9 bytes, the limit is 4: with 100 available it delivers 4, with
  // only 3 left it delivers those 3.
  std::uint32_t wanted = count < available ? count : available;
  // A planned short read delivers half of what was asked.
  if (decision.shortRead && wanted > count / 2) wanted = count / 2;
  const std::uint32_t copied = wanted == 0 ? 0 : copy(position_, buffer, wanted);
  position_ += copied;
  *delivered = copied;
  // A planned failure together with a short read delivers the half and still fails.
  // Bytes within the size shown at the open that cannot be copied: the file changed
  // under the stream (it was cut short) or the device failed.
  Status status = decision.failure      ? *decision.failure
                  : copied < wanted     ? kErrFileAccess
                  : decision.shortRead || copied < count ? wavread::kErrEndOfStream
                                                         : wavread::kStatusOk;
  // The watcher may change the status and the count, but position_ has already moved by the bytes
  // really copied and keeps that value.
  if (decision.answersRead) watch_.answerRead(count, status, *delivered);
  return status;
}

// The three values serve only the log entry; the stream's state and position stay as they are.
Status WAVR_CALL ByteStream::StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (const CallDecision* decision = enter(HostCall::StreamOther, [a, b, c] {
        return "stream.StreamOp4(" + std::to_string(a) + "," + std::to_string(b) + "," +
               std::to_string(c) + ")";
      });
      decision != nullptr && decision->failure)
    return *decision->failure;
  return wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (const CallDecision* decision = enter(HostCall::StreamOther, [a, b, c] {
        return "stream.StreamOp5(" + std::to_string(a) + "," + std::to_string(b) + "," +
               std::to_string(c) + ")";
      });
      decision != nullptr && decision->failure)
    return *decision->failure;
  return wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::GetPosition(std::uint32_t* position) {
  if (!quietCall()) [[unlikely]] return watchedGetPosition(position);
  *position = position_;
  return wavread::kStatusOk;
}

Status ByteStream::watchedGetPosition(std::uint32_t* position) {
  if (const CallDecision* decision =
          enterWatched(HostCall::StreamGetPosition, [] { return "stream.GetPosition"; });
      decision != nullptr && decision->failure)
    return *decision->failure;
  *position = position_;
  return wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::SetPosition(std::uint32_t position) {
  if (!quietCall()) [[unlikely]] return watchedSetPosition(position);
  position_ = position;
  return wavread::kStatusOk;
}

Status ByteStream::watchedSetPosition(std::uint32_t position) {
  if (const CallDecision* decision = enterWatched(HostCall::StreamSetPosition, [position] {
        return "stream.SetPosition(" + std::to_string(position) + ")";
      });
      decision != nullptr && decision->failure)
    return *decision->failure;
  position_ = position;
  return wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::GetEnd(std::uint32_t* end) {
  if (const CallDecision* decision = enter(HostCall::StreamGetEnd, [] { return "stream.GetEnd"; });
      decision != nullptr && decision->failure)
    return *decision->failure;
  *end = state_ == State::Reading ? size_ : 0;
  return wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::Flush() {
  if (const CallDecision* decision = enter(HostCall::StreamFlush, [] { return "stream.Flush"; });
      decision != nullptr && decision->failure)
    return *decision->failure;
  // Outside writing the hook is not called, so flushing a closed or reading stream succeeds
  // without effect.
  return state_ == State::Writing ? flushBytes() : wavread::kStatusOk;
}

Status WAVR_CALL ByteStream::StreamOp10(std::uint32_t a, std::uint32_t b) {
  if (const CallDecision* decision = enter(HostCall::StreamOther, [a, b] {
        return "stream.StreamOp10(" + std::to_string(a) + "," + std::to_string(b) + ")";
      });
      decision != nullptr && decision->failure)
    return *decision->failure;
  return wavread::kStatusOk;
}

}  // namespace standin
