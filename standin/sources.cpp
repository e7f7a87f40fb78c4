// The file and memory sources.
#include "standin/sources.h"

#include <utility>

#include "standin/file_stream.h"
#include "standin/standin_host.h"

namespace standin {

FileSource::FileSource(std::string path) : path_(std::move(path)) {}

Status FileSource::openStream(StandinHost& host, wavread::IHostStream** stream) {
  auto* fileStream = new FileStream(host.watch(), path_);
  fileStream->avoidMapping(avoidMapping_);
  *stream = fileStream;
  return wavread::kStatusOk;
}

MemorySource::MemorySource(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

MemorySource::MemorySource(SharedBytes bytes) : bytes_(std::move(bytes)) {}

Status MemorySource::openStream(StandinHost& host, wavread::IHostStream** stream) {
  *stream = new MemoryStream(host.watch(), bytes_);
  return wavread::kStatusOk;
}

std::string MemorySource::name() const {
  return "memory (" + std::to_string(bytes_ ? bytes_->size() : 0) + " bytes)";
}

}  // namespace standin
