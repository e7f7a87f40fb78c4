// The sound transfer: IWavReader's ReadSound, CreateDataView and TransferPiece,
// defined in sound_transfer.cpp as operations of WavReader (reader/wav_reader.h),
// and the fixed values they hand to the host and the receptor.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "module/reader/wav_reader.h"

namespace wavread {

// The format the reader asks the host's stream service for.
inline constexpr char kWaveFormatName[] = "kQelCfFormat_WAV";

// The record handed to the format-id and stream services: formatId still 0, the
// host's fixed values after it.
StreamFormatSpec sourceStreamSpec();

// The two mode values with which the reader opens its view.
inline constexpr std::uint32_t kViewOpenFirst = 0;
inline constexpr std::uint32_t kViewOpenSecond = 2;

}  // namespace wavread
