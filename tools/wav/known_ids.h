// Names of the ids a person meets in the catalogue and the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/guid.h"

namespace wavhost {

// "WavReaderClass", "IWavReader", ...; null for an id unknown here.
const char* knownIdName(const wavread::Guid& id);

// The registry form, followed by the id's name in parentheses when it has one:
// "{0D28C804-1AD0-11D0-A429-000502E85810} (sound receptor)".
std::string describedId(const wavread::Guid& id);

// A receptor kind's name ("sound receptor", "stream receptor"); null when unknown.
const char* receptorKindName(const wavread::Guid& id);

// Bytes as hex pairs without separators, upper case.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace wavhost
