// The file and memory sources.
#include "standin/sources.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "standin/file_stream.h"
#include "standin/standin_host.h"

namespace standin {
namespace {

struct LiveSources {
  std::mutex lock;
  std::unordered_map<const wavread::IComponent*, HostSource*> sources;
};

LiveSources& liveSources() {
  static LiveSources live;
  return live;
}

}  // namespace

HostSource::HostSource() {
  LiveSources& live = liveSources();
  const std::lock_guard<std::mutex> hold(live.lock);
  live.sources.emplace(this, this);
}

HostSource::~HostSource() {
  LiveSources& live = liveSources();
  const std::lock_guard<std::mutex> hold(live.lock);
  live.sources.erase(this);
}

HostSource* HostSource::of(wavread::IComponent* component) {
  LiveSources& live = liveSources();
  const std::lock_guard<std::mutex> hold(live.lock);
  const auto found = live.sources.find(component);
  return found == live.sources.end() ? nullptr : found->second;
}

// Turns a path or a block of memory into host streams. Each openStream call makes a separate
// stream wired to the host's fault plan and call log, and passes its reference to the caller.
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
  // A source built from a null SharedBytes reports 0 bytes.
  return "memory (" + std::to_string(bytes_ ? bytes_->size() : 0) + " bytes)";
}

}  // namespace standin
