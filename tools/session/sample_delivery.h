// Having the module push a file's sample data, piece by piece, to a function, after
// it has told what the data is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "standin/standin_host.h"
#include "tools/session/sound_session.h"

namespace wavhost {

// Called once, before any bytes, with the instance's state (the description as the
// receptor was given it); returning false ends the delivery.
using DescribedFunction = std::function<bool(const SoundState& state)>;
using BytesFunction = std::function<void(const std::uint8_t* bytes, std::uint32_t count)>;

// Delivers the sample data of `source` in pieces of `piece` bytes. Returns the status
// that ended the delivery (0 when all came, or when `described` ended it).
Status deliverSampleData(standin::StandinHost& host, standin::Ref<standin::HostSource> source, std::uint32_t piece,
                         const DescribedFunction& described, const BytesFunction& bytes);

}  // namespace wavhost
