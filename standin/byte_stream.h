// ByteStream: what every host stream of the stand-in host does alike, whatever holds
// its bytes: the position kept in user space, reads that answer kErrEndOfStream when
// they deliver short, and a watcher (if one is attached) asked before every
// operation. FileStream and MemoryStream supply the bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/host_stream.h"
#include "standin/call_watch.h"
#include "standin/guarded_map_copy.h"
#include "standin/host_object.h"

namespace standin {

// The first Open value that opens a stream for writing; any other value reads.
inline constexpr std::uint32_t kOpenForWriting = 2;

// What a file stream answers when its file cannot be opened, read or flushed.
using wavread::kErrFileAccess;

// The most a stream shows: positions are 32-bit, so a larger file shows its first
// 4 GiB - 1 bytes.
inline constexpr std::uint64_t kLargestShownSize = 0xFFFFFFFFu;

class ByteStream : public HostObject<wavread::IHostStream> {
 public:
  // Open(first, second): a first value of 2 opens for writing, any other for
  // reading. Opening an open stream closes it first. The position starts at 0.
  Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) final;
  Status WAVR_CALL Close() final;
  // Copies from the position; fewer bytes than asked answer kErrEndOfStream (a watcher
  // that asks to answer the read has the last word). A stream that is not open for reading answers kErrNotSupported.
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) final;
  Status WAVR_CALL StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) final;
  Status WAVR_CALL StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) final;
  // Position and end are answered from user space: no system call.
  Status WAVR_CALL GetPosition(std::uint32_t* position) final;
  // Any position is accepted; reading past the end delivers nothing.
  Status WAVR_CALL SetPosition(std::uint32_t position) final;
  Status WAVR_CALL GetEnd(std::uint32_t* end) final;
  Status WAVR_CALL Flush() final;
  Status WAVR_CALL StreamOp10(std::uint32_t a, std::uint32_t b) final;

  std::uint32_t position() const { return position_; }
  bool openForReading() const { return state_ == State::Reading; }
  bool openForWriting() const { return state_ == State::Writing; }

 protected:
  explicit ByteStream(CallWatch& watch) : watch_(watch) {}
  ~ByteStream() override = default;

  // Makes the bytes readable; returns 0 or the reason they are not. On success
  // shownSize() tells how many there are; it is asked once, right after the open.
  virtual Status openBytesForReading() = 0;
  virtual Status openBytesForWriting() = 0;
  // Gives back what the open took; called only for an open stream.
  virtual void closeBytes() = 0;
  virtual Status flushBytes() = 0;
  // Copies `count` bytes at `position` into `buffer`, all of them within shownSize();
  // returns how many could be copied.
  virtual std::uint32_t copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) = 0;
  virtual std::uint32_t shownSize() const = 0;

  // Open bytes that a read can copy from itself, without the call to copyBytes: plain
  // memory, or a window of a map of a file, which someone may cut short under it and so
  // is copied under the guard. A subclass names them from its open or its copyBytes (a
  // window that moved); a close forgets them.
  struct DirectBytes {
    const std::uint8_t* begin = nullptr;  // the byte at `first`
    std::uint32_t first = 0;              // the stream position of begin[0]
    std::uint32_t span = 0;               // how many bytes from `first` are there
    std::uint32_t largestCopy = 0;        // at most the span; larger copies (all of them
                                          // when 0) go through copyBytes
    bool guarded = false;
  };
  void setDirectBytes(DirectBytes direct) { direct_ = direct; }
  // A guarded copy found the file cut short under the map; from now on every copy
  // goes through copyBytes, which must no longer trust the map.
  virtual void directBytesLost() {}

 private:
  enum class State : std::uint8_t { Closed, Reading, Writing };

  // What every operation does first: with a watcher attached, gives it the log entry
  // that `entry` makes (only while it keeps a log) and asks it about the call. Without
  // one that is one load and the answer is null; otherwise it is the watcher's
  // decision, or null when that asks nothing of the call.
  template <class Entry>
  const CallDecision* enter(HostCall call, Entry entry) {
    if (quietCall()) [[likely]] return nullptr;
    return enterWatched(call, entry);
  }
  // Whether no watcher is attached. The busiest operations (Read, GetPosition,
  // SetPosition) then do their plain work and leave every other case to a watched twin
  // out of line, so that their common path saves no registers and makes no call of
  // its own.
  bool quietCall() const { return watch_.quiet(); }
  // The log entry and the watcher's decision, out of line: the entry's text and what
  // making it needs stay out of every operation's common path. The entries capture
  // their values by copy, so nothing of the caller's needs a place on its stack.
  template <class Entry>
  [[gnu::noinline]] const CallDecision* enterWatched(HostCall call, Entry entry) {
    if (watch_.logging()) watch_.record(entry());
    return watched(call);
  }
  // The rest of enter() once a watcher is attached.
  const CallDecision* watched(HostCall call);
  [[gnu::noinline]] Status watchedRead(void* buffer, std::uint32_t count, std::uint32_t* delivered);
  [[gnu::noinline]] Status watchedGetPosition(std::uint32_t* position);
  [[gnu::noinline]] Status watchedSetPosition(std::uint32_t position);
  // A read with nothing planned: what the watched read does for an empty decision.
  Status plainRead(void* buffer, std::uint32_t count, std::uint32_t* delivered);

  // Copies `count` bytes at `position`, all within the size shown: from the direct
  // bytes when they hold them all, otherwise (and once a guarded copy failed) by
  // copyBytes.
  std::uint32_t copy(std::uint32_t position, void* buffer, std::uint32_t count) {
    // A copy no larger than largestCopy (itself no larger than the span) lies within the
    // direct bytes when its offset is at most span - count; below `first` the offset
    // wraps past that. Without direct bytes largestCopy is 0.
    const std::uint32_t offset = position - direct_.first;
    if (count <= direct_.largestCopy && offset <= direct_.span - count) [[likely]] {
      if (!direct_.guarded) {
        std::memcpy(buffer, direct_.begin + offset, count);
        return count;
      }
      if (guardedMapCopy(buffer, direct_.begin + offset, count, direct_.begin, direct_.span)) return count;
      direct_ = {};
      directBytesLost();
    }
    return copyBytes(position, buffer, count);
  }

  CallWatch& watch_;
  CallDecision decision_;  // the last one watched() made
  State state_ = State::Closed;
  std::uint32_t position_ = 0;
  std::uint32_t size_ = 0;  // shownSize() as the last successful open left it
  DirectBytes direct_;
};

}  // namespace standin
