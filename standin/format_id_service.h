// The format id service: knows the one format name the reader asks for.
#pragma once

#include <cstdint>

#include "host/format_id_service.h"
#include "standin/call_log.h"
#include "standin/fault_plan.h"
#include "standin/host_object.h"

namespace standin {

// The name the reader's format is known by, and the id this host gives it.
inline constexpr const char* kWaveFormatName = "kQelCfFormat_WAV";
inline constexpr std::uint16_t kWaveFormatId = 0x5741;

class FormatIdService final : public HostObject<wavread::IFormatIdService> {
 public:
  FormatIdService(FaultPlan& faults, CallLog& log) : faults_(faults), log_(log) {}
  // Fills spec->formatId for "kQelCfFormat_WAV"; any other name is kErrNotSupported
  // and leaves the record alone.
  Status WAVR_CALL LookupFormatId(const char* name, wavread::StreamFormatSpec* spec) override;

 private:
  ~FormatIdService() override = default;
  FaultPlan& faults_;
  CallLog& log_;
};

}  // namespace standin
