// The format id service: knows the one format name the reader asks for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/format_id_service.h"
#include "standin/call_watch.h"
#include "standin/host_object.h"
#include "standin/spec_record.h"
#include "wavread/wavread.h"

namespace standin {

// The name the reader's format is known by (the C header's), and the id this host gives it.
inline constexpr const char* kWaveFormatName = WAVR_WAVE_FORMAT_NAME;
inline constexpr std::uint16_t kWaveFormatId = 0x5741;

class FormatIdService final : public HostObject<wavread::IFormatIdService> {
 public:
  // Every spec received is recorded in `received` as it arrived.
  FormatIdService(CallWatch& watch, SpecRecord& received)
      : watch_(watch), received_(received) {}
  // Fills spec->formatId for "kQelCfFormat_WAV"; any other name is kErrNotSupported
  // and leaves the record alone.
  Status WAVR_CALL LookupFormatId(const char* name, wavread::StreamFormatSpec* spec) override;

 private:
  // The log shows when the last reference went.
  ~FormatIdService() override { watch_.record("formatIds.end"); }
  CallWatch& watch_;
  SpecRecord& received_;
};

}  // namespace standin
