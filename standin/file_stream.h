// FileStream: a host stream over a file. Small reads copy from a window of a map of
// the file that moves with them, larger ones (and all of them when the file cannot be
// mapped) are positioned reads, so what a stream holds stays bounded whatever the
// file's size; writing creates or truncates the file.
#pragma once

#include <cstdint>
#include <string>

#include "standin/byte_stream.h"

namespace standin {

class FileStream final : public ByteStream {
 public:
  // Not opened yet: Open(0, 2) reads the file, Open(2, 0) writes it.
  FileStream(CallWatch& watch, std::string path);
  // Reads the file already opened as `opened` (a descriptor, a HANDLE on Windows),
  // through a duplicate of its own, never by the name, which serves only in messages.
  // The caller keeps `opened` open until the stream is made.
  FileStream(CallWatch& watch, std::string name, std::intptr_t opened);

  const std::string& path() const { return path_; }
  // Whether the last small read came from a window of the map (false: positioned reads).
  bool mapped() const { return map_ != nullptr && !mapLost_; }

  // For tests of the fallback and for readers of many files at once (mapping from
  // several threads serialises in the kernel): every read a positioned read.
  void avoidMapping(bool avoid = true) { avoidMapping_ = avoid; }

  // Reads of this size and more are positioned reads, which beat a copy from a map
  // from about this size on (no page faults, no map to move); smaller ones come from
  // the window.
  static constexpr std::uint32_t kSmallestPositionedRead = 16u << 10;
  // The window's size (the most of the file a stream holds at once) and the alignment
  // of its start (Windows maps views from 64 KiB boundaries): a window always holds a
  // small read that starts in its first 64 KiB.
  static constexpr std::uint32_t kWindowSize = 16u << 20;
  static constexpr std::uint32_t kWindowAlignment = 64u << 10;

 private:
  ~FileStream() override;

  Status openBytesForReading() override;
  Status openBytesForWriting() override;
  void closeBytes() override;
  Status flushBytes() override;
  std::uint32_t copyBytes(std::uint32_t position, void* buffer, std::uint32_t count) override;
  std::uint32_t shownSize() const override { return shown_; }
  void directBytesLost() override { mapLost_ = true; }

  std::string path_;
  std::intptr_t opened_ = -1;  // -1: opened by the name
  bool avoidMapping_ = false;
  // Maps the window that holds [position, position + count) and copies from it;
  // returns false (nothing copied) when the file cannot be mapped.
  bool copyFromWindow(std::uint32_t position, void* buffer, std::uint32_t count);
  bool moveWindow(std::uint32_t start, std::uint32_t size);
  void dropWindow();
  std::uint32_t readAt(std::uint32_t position, void* buffer, std::uint32_t count);

  std::uint32_t shown_ = 0;
  const std::uint8_t* map_ = nullptr;  // the window, from the file's byte windowStart_
  std::uint32_t windowStart_ = 0;
  std::uint32_t windowSize_ = 0;
  bool mapLost_ = false;     // the file was cut short under the window, which now holds zeros
  bool mapRefused_ = false;  // the file cannot be mapped: positioned reads only
#if defined(_WIN32)
  void* file_ = nullptr;     // HANDLE; null when closed
  void* mapping_ = nullptr;  // HANDLE of the file mapping
#else
  int fd_ = -1;
#endif
};

}  // namespace standin
