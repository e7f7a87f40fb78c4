// The host's sources: objects that stand for a file's bytes. The stream service
// turns a source into a host stream; the module sees a source only as a component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_stream.h"
#include "standin/host_object.h"
#include "standin/memory_stream.h"

namespace standin {

class StandinHost;

class HostSource : public HostObject<wavread::IComponent> {
 public:
  // The host's own source behind `component`, or null when the component is anything
  // else (the module's objects, a C host's): known by its address among the sources
  // alive, never by asking the object, whose table may carry no C++ type information.
  static HostSource* of(wavread::IComponent* component);

  // Makes a new, not yet opened stream over the source's bytes, with a reference for
  // the caller.
  virtual Status openStream(StandinHost& host, wavread::IHostStream** stream) = 0;
  // What the source stands for, for messages.
  virtual std::string name() const = 0;

 protected:
  HostSource();
  ~HostSource() override;
};

// A file on disk, read through a FileStream.
class FileSource final : public HostSource {
 public:
  explicit FileSource(std::string path);
  Status openStream(StandinHost& host, wavread::IHostStream** stream) override;
  // The streams made from now on read with positioned reads instead of mapping the
  // file: cheaper for a reader that looks at a few header bytes of many files, since
  // mapping and unmapping cost more than such reads and serialise between threads.
  void avoidMapping(bool avoid = true) { avoidMapping_ = avoid; }
  std::string name() const override { return path_; }
  const std::string& path() const { return path_; }

 private:
  ~FileSource() override = default;
  std::string path_;
  bool avoidMapping_ = false;
};

// Bytes in memory, read through a MemoryStream; the streams share the bytes.
class MemorySource final : public HostSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes);
  explicit MemorySource(SharedBytes bytes);
  Status openStream(StandinHost& host, wavread::IHostStream** stream) override;
  std::string name() const override;
  const SharedBytes& bytes() const { return bytes_; }

 private:
  ~MemorySource() override = default;
  SharedBytes bytes_;
};

}  // namespace standin
