// The names of the format tags a person is likely to meet in WAV files.
#include "tools/wav/format_names.h"

#include <cstdio>

#include "standin/registry.h"

namespace wavhost {
namespace {

// The GUID an extensible file uses for the format tag T: {0000TTTT-0000-0010-8000-00AA00389B71}.
constexpr wavread::Guid kTagBase = wavread::guidFromRegistryForm("{00000000-0000-0010-8000-00AA00389B71}");

const char* const kSpeakers[] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC",
                                 "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

}  // namespace

const char* formatTagName(std::uint16_t tag) {
  switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "Microsoft ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "\xC2\xB5-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0040: return "G.721 ADPCM";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG Layer 3";
    case kExtensibleTag: return "extensible";
    default: return nullptr;
  }
}

std::string formatTagText(std::uint16_t tag) {
  char number[16];
  if (tag < 0x100)
    std::snprintf(number, sizeof(number), "%u", static_cast<unsigned>(tag));
  else
    std::snprintf(number, sizeof(number), "0x%04X", static_cast<unsigned>(tag));
  const char* name = formatTagName(tag);
  return std::string(number) + " (" + (name != nullptr ? name : "unknown") + ")";
}

std::optional<std::uint16_t> subFormatTag(const wavread::Guid& subFormat) {
  wavread::Guid base = subFormat;
  if (base.data1 > 0xFFFF) return std::nullopt;
  base.data1 = 0;
  if (!wavread::sameGuid(base, kTagBase)) return std::nullopt;
  return static_cast<std::uint16_t>(subFormat.data1);
}

std::string subFormatName(const wavread::Guid& subFormat) {
  const std::optional<std::uint16_t> tag = subFormatTag(subFormat);
  if (tag) {
    const char* name = formatTagName(*tag);
    if (name != nullptr) return name;
    return "tag " + formatTagText(*tag);
  }
  return standin::registryForm(subFormat);
}

std::string channelMaskNames(std::uint32_t mask) {
  std::string names;
  for (std::uint32_t bit = 0; bit < 32; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!names.empty()) names += ' ';
    names += bit < sizeof(kSpeakers) / sizeof(kSpeakers[0]) ? kSpeakers[bit] : "bit" + std::to_string(bit);
  }
  return names.empty() ? "none" : names;
}

std::uint16_t effectiveTag(const FormatFields& format) {
  if (format.extensible) {
    const std::optional<std::uint16_t> tag = subFormatTag(format.subFormat);
    return tag ? *tag : kExtensibleTag;
  }
  return format.tag;
}

std::string formatText(const FormatFields& format) {
  std::string text = formatTagText(format.tag);
  if (format.extensible) text += ", sub-format " + subFormatName(format.subFormat);
  return text;
}

}  // namespace wavhost
