// The stream service.
#include "standin/stream_service.h"

#include <cstring>
#include <string>

#include "standin/file_stream.h"
#include "standin/format_id_service.h"
#include "standin/sources.h"
#include "standin/standin_host.h"

namespace standin {

StreamService::~StreamService() { host_.watch().record("streams.end"); }

// These six answer without consulting the log or the fault plan.
Status WAVR_CALL StreamService::ServiceOp1() { return wavread::kErrNotSupported; }
Status WAVR_CALL StreamService::ServiceOp2() { return wavread::kErrNotSupported; }
Status WAVR_CALL StreamService::ServiceOp3() { return wavread::kErrNotSupported; }
Status WAVR_CALL StreamService::ServiceOp4() { return wavread::kErrNotSupported; }
Status WAVR_CALL StreamService::ServiceOp5() { return wavread::kErrNotSupported; }
Status WAVR_CALL StreamService::ServiceOp6() { return wavread::kErrNotSupported; }

Status WAVR_CALL StreamService::OpenSourceStream(wavread::IComponent* source,
                                                 wavread::StreamFormatSpec* spec,
                                                 wavread::IHostStream** stream) {
  if (host_.watch().logging()) host_.watch().record("streams.OpenSourceStream");
  if (spec != nullptr) {
    StandinHost::FormatSpecBytes bytes;
    std::memcpy(bytes.data(), spec, bytes.size());
    host_.specsAtOpen().add(bytes);
  }
  if (const auto decision = host_.watch().onCall(HostCall::OpenSourceStream); decision.failure)
    return *decision.failure;
  if (spec == nullptr || spec->formatId != kWaveFormatId) return wavread::kErrNotSupported;
  HostSource* const hostSource = HostSource::of(source);
  if (hostSource == nullptr) return wavread::kErrNotSupported;
  return hostSource->openStream(host_, stream);
}

Status WAVR_CALL StreamService::OpenTargetStream(std::uint32_t target, wavread::IHostStream** stream) {
  if (host_.watch().logging()) host_.watch().record("streams.OpenTargetStream(" + std::to_string(target) + ")");
  if (const auto decision = host_.watch().onCall(HostCall::OpenTargetStream); decision.failure)
    return *decision.failure;
  const std::string* path = host_.targetPath(target);
  if (path == nullptr) return wavread::kErrNotSupported;
  *stream = new FileStream(host_.watch(), *path);
  return wavread::kStatusOk;
}

}  // namespace standin
