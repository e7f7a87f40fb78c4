// The format id service.
#include "standin/format_id_service.h"

#include <cstring>
#include <string>

namespace standin {

Status WAVR_CALL FormatIdService::LookupFormatId(const char* name, wavread::StreamFormatSpec* spec) {
  if (log_.enabled()) log_.record(std::string("formatIds.LookupFormatId(") + name + ")");
  std::array<std::uint8_t, 20> bytes;
  std::memcpy(bytes.data(), spec, bytes.size());
  received_.push_back(bytes);
  if (const auto decision = faults_.onCall(HostCall::LookupFormatId); decision.failure)
    return *decision.failure;
  if (std::strcmp(name, kWaveFormatName) != 0) return wavread::kErrNotSupported;
  spec->formatId = kWaveFormatId;
  return wavread::kStatusOk;
}

}  // namespace standin
