// The names of the format tags a person is likely to meet in WAV files.
#include "tools/wav/format_names.h"

#include <cstdio>

#include "common/guid_text.h"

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
  return common::guidText(subFormat);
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

std::string sampleFormatText(const FormatFields& format) {
  const std::uint16_t tag = effectiveTag(format);
  const std::string bits = std::to_string(format.bitsPerSample) + "-bit";
  switch (tag) {
    case 0x0001: {
      std::string text = (format.bitsPerSample <= 8 ? "unsigned " : "signed ");
      if (format.extensible && format.validBits != 0 && format.validBits < format.bitsPerSample)
        return text + std::to_string(format.validBits) + "-bit in " + bits;
      return text + bits;
    }
    case 0x0003: return "float " + bits;
    default: break;
  }
  if (const char* name = formatTagName(tag); name != nullptr && tag != kExtensibleTag) return name;
  return formatText(format);
}

std::string layoutName(const FormatFields& format) {
  static const struct {
    std::uint32_t mask;
    const char* name;
  } kLayouts[] = {
      {0x4, "mono"},     {0x3, "stereo"},        {0xB, "2.1"},    {0x7, "3.0"},           {0x33, "quad"},
      {0x603, "quad (side)"}, {0x107, "4.0"},    {0x37, "5.0"},   {0x607, "5.0 (side)"},  {0x3F, "5.1"},
      {0x60F, "5.1 (side)"},  {0x13F, "6.1"},    {0x70F, "6.1"},  {0x63F, "7.1"},         {0xFF, "7.1 (wide)"},
  };
  if (format.extensible && format.channelMask != 0) {
    for (const auto& layout : kLayouts)
      if (layout.mask == format.channelMask) return layout.name;
    return {};
  }
  static const char* const kByCount[] = {"", "mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1"};
  return format.channels < sizeof(kByCount) / sizeof(kByCount[0]) ? kByCount[format.channels] : "";
}

std::optional<std::uint32_t> expectedBlockAlign(const FormatFields& format) {
  const std::uint16_t tag = effectiveTag(format);
  if (tag != 0x0001 && tag != 0x0003 && tag != 0x0006 && tag != 0x0007) return std::nullopt;
  if (!format.hasBits) return std::nullopt;
  return static_cast<std::uint32_t>(format.channels) * ((format.bitsPerSample + 7u) / 8u);
}

std::string formatText(const FormatFields& format) {
  std::string text = formatTagText(format.tag);
  if (format.extensible) text += ", sub-format " + subFormatName(format.subFormat);
  return text;
}

}  // namespace wavhost
