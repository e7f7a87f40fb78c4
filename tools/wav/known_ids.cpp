// The table of ids that wavhost names.
#include "tools/wav/known_ids.h"

#include <cstdio>

#include "host/ids.h"
#include "common/guid_text.h"

namespace wavhost {
namespace {

// Turns ids and raw bytes into text for people. Ids are compared by value with a fixed table and
// with two receptor kinds, and describedId joins both lookups to the id's own text, so an unknown
// id still prints. The names returned are string literals, so callers must not free them.
struct NamedId {
  const wavread::Guid* id;
  const char* name;
};

const NamedId kNames[] = {
    {&wavread::kWavReaderClassId, "WavReaderClass"},
    {&wavread::kClassEntryInterfaceId, "class entry"},
    {&wavread::kIRegistrarId, "IRegistrar"},
    {&wavread::kIFormatDescriptorId, "IFormatDescriptor"},
    {&wavread::kIWavReaderId, "IWavReader"},
    {&wavread::kISoundDataStreamId, "ISoundDataStream"},
    {&wavread::kIWavWriterId, "IWavWriter"},
    {&wavread::kISoundReceptorId, "ISoundReceptor"},
};

}  // namespace

const char* knownIdName(const wavread::Guid& id) {
  for (const NamedId& named : kNames)
    if (wavread::sameGuid(*named.id, id)) return named.name;
  return nullptr;
}

const char* receptorKindName(const wavread::Guid& id) {
  if (wavread::sameGuid(id, wavread::kSoundReceptorKind)) return "sound receptor";
  if (wavread::sameGuid(id, wavread::kStreamReceptorKind)) return "stream receptor";
  return nullptr;
}

std::string describedId(const wavread::Guid& id) {
  const char* name = receptorKindName(id);
  // The table is searched only when the id is no receptor kind, so a kind's name takes precedence.
  if (name == nullptr) name = knownIdName(id);
  const std::string text = common::guidText(id);
  return name == nullptr ? text : text + " (" + name + ")";
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // Room for two digits and the terminating zero: 0x0A becomes "0A".
    char pair[3];
    std::snprintf(pair, sizeof(pair), "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

}  // namespace wavhost
