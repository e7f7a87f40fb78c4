// A source over a file the host opened already: every stream made from it reads that
// very file through a duplicate of the descriptor (HANDLE on Windows), whatever
// happens to the file's name meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "standin/byte_stream.h"
#include "standin/sources.h"

namespace standin {

class OpenedFileSource final : public HostSource {
 public:
  // Keeps a duplicate of `opened` of its own; `name` serves in messages only. Check
  // valid() after making it.
  OpenedFileSource(std::intptr_t opened, std::string name);
  bool valid() const { return opened_ != -1; }
  Status openStream(StandinHost& host, wavread::IHostStream** stream) override;
  // As FileSource::avoidMapping.
  void avoidMapping(bool avoid = true) { avoidMapping_ = avoid; }
  std::string name() const override { return name_; }

 private:
  ~OpenedFileSource() override;
  std::intptr_t opened_ = -1;
  std::string name_;
  bool avoidMapping_ = false;
};

}  // namespace standin
