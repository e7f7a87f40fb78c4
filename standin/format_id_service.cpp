// The format id service.
#include "standin/format_id_service.h"

#include <cstring>
#include <string>

namespace standin {

// Answers a format name lookup. The call is logged and the spec copied before watch_ is asked for
// a failure, so a call made to fail is still recorded, with the formatId it arrived with.
Status WAVR_CALL FormatIdService::LookupFormatId(const char* name, wavread::StreamFormatSpec* spec) {
  if (watch_.logging()) watch_.record(std::string("formatIds.LookupFormatId(") + name + ")");
  FormatSpecBytes bytes;
  std::memcpy(bytes.data(), spec, bytes.size());
  received_.add(bytes);
  if (const auto decision = watch_.onCall(HostCall::LookupFormatId); decision.failure)
    return *decision.failure;
  if (std::strcmp(name, kWaveFormatName) != 0) return wavread::kErrNotSupported;
  spec->formatId = kWaveFormatId;
  return wavread::kStatusOk;
}

}  // namespace standin
