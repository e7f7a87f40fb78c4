// FileStream: a host stream over a file. Reading maps the file and copies from the
// map (falling back to positioned reads when the file cannot be mapped); writing
// creates or truncates the file.
#pragma once

#include <cstdint>
#include <string>

#include "standin/byte_stream.h"

namespace standin {

class FileStream final : public ByteStream {
 public:
  // Not opened yet: Open(0, 2) reads the file, Open(2, 0) writes it.
  FileStream(FaultPlan& faults, CallLog& log, std::string path);
  // Reads the file already opened as `opened` (a descriptor, a HANDLE on Windows),
  // through a duplicate of its own, never by the name, which serves only in messages.
  // The caller keeps `opened` open until the stream is made.
  FileStream(FaultPlan& faults, CallLog& log, std::string name, std::intptr_t opened);

  const std::string& path() const { return path_; }
  // Whether the bytes being read come from a map (false: positioned reads).
  bool mapped() const { return map_ != nullptr && !mapLost_; }

  // For tests of the fallback: read with positioned reads even when mapping works.
  void avoidMapping(bool avoid = true) { avoidMapping_ = avoid; }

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
  std::uint32_t shown_ = 0;
  const std::uint8_t* map_ = nullptr;
  bool mapLost_ = false;  // the file was cut short under the map, which now holds zeros
#if defined(_WIN32)
  void* file_ = nullptr;     // HANDLE; null when closed
  void* mapping_ = nullptr;  // HANDLE of the file mapping
#else
  int fd_ = -1;
#endif
};

}  // namespace standin
