// The names of the format tags a person is likely to meet in WAV files.
#include "tools/wav/format_names.h"

#include <charconv>
#include <cstdio>

#include "common/guid_text.h"

namespace wavhost {
namespace {

// The GUID an extensible file uses for the format tag T: {0000TTTT-0000-0010-8000-00AA00389B71}.
constexpr wavread::Guid kTagBase = wavread::guidFromRegistryForm("{00000000-0000-0010-8000-00AA00389B71}");

// The position in this array is the bit number in the channel mask: bit 0 is FL, bit 3 LFE and bit
// 17 TBR. A name inserted or moved would rename the speakers after it.
const char* const kSpeakers[] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC",
                                 "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and is never freed.
// Callers must test for null before making a std::string of it. Two tags can share a name (0x0045
// and 0x0064 are both "G.726 ADPCM"), so a name does not lead back to one tag.
const char* formatTagName(std::uint16_t tag) {
  // The tags writers of WAV files use, with the codings' common names.
  static const struct {
    std::uint16_t tag;
    const char* name;
  } kNames[] = {
      {0x0001, "PCM"},
      {0x0002, "Microsoft ADPCM"},
      {0x0003, "IEEE float"},
      {0x0005, "CVSD"},
      {0x0006, "A-law"},
      {0x0007, "\xC2\xB5-law"},
      {0x0008, "DTS"},
      {0x000A, "Windows Media Audio Voice"},
      {0x0010, "OKI ADPCM"},
      {0x0011, "IMA ADPCM"},
      {0x0012, "Mediaspace ADPCM"},
      {0x0013, "Sierra ADPCM"},
      {0x0014, "G.723 ADPCM"},
      {0x0017, "Dialogic OKI ADPCM"},
      {0x0020, "Yamaha ADPCM"},
      {0x0022, "TrueSpeech"},
      {0x0031, "GSM 6.10"},
      {0x0040, "G.721 ADPCM"},
      {0x0041, "G.728 CELP"},
      {0x0042, "G.723.1"},
      {0x0044, "G.729"},
      {0x0045, "G.726 ADPCM"},
      {0x0050, "MPEG"},
      {0x0055, "MPEG Layer 3"},
      {0x0064, "G.726 ADPCM"},
      {0x0065, "G.722 ADPCM"},
      {0x0083, "G.729A"},
      {0x0092, "AC-3 (S/PDIF)"},
      {0x00FF, "AAC"},
      {0x0160, "Windows Media Audio 1"},
      {0x0161, "Windows Media Audio 2"},
      {0x0162, "Windows Media Audio Pro"},
      {0x0163, "Windows Media Audio Lossless"},
      {0x0200, "Creative ADPCM"},
      {0x028F, "G.722 ADPCM"},
      {0x1600, "AAC (ADTS)"},
      {0x1610, "HE-AAC"},
      {0x2000, "AC-3"},
      {0x2001, "DTS"},
      {0xF1AC, "FLAC"},
      {kExtensibleTag, "extensible"},
  };
  for (const auto& named : kNames)
    if (named.tag == tag) return named.name;
  return nullptr;
}

std::string formatTagText(std::uint16_t tag) {
  // Written for every file info describes: by hand rather than through printf.
  std::string text;
  if (tag < 0x100) {
    // A tag below 0x100 has at most three digits, so to_chars cannot run out of room. It writes no
    // terminator, which is why the length comes from the pointer it returns.
    char digits[8];
    text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), static_cast<unsigned>(tag)).ptr - digits));
  } else {
    static const char hex[] = "0123456789ABCDEF";
    text = "0x";
    // Takes the four hex digits from the top down, keeping leading zeros: 0x0160 gives 0, 1, 6, 0.
    for (int shift = 12; shift >= 0; shift -= 4) text += hex[(tag >> shift) & 15];
  }
  const char* name = formatTagName(tag);
  text += " (";
  text += name != nullptr ? name : "unknown";
  text += ')';
  return text;
}

std::optional<std::uint16_t> subFormatTag(const wavread::Guid& subFormat) {
  wavread::Guid base = subFormat;
  // This test must come before data1 is cleared. Without it a GUID with data1 0x00010001 would
  // match the base below and be cut down to tag 1.
  if (base.data1 > 0xFFFF) return std::nullopt;
  // With the tag's place zeroed, the other fields must equal kTagBase exactly. The tag itself is
  // then read from the untouched argument, not from this copy.
  base.data1 = 0;
  if (!wavread::sameGuid(base, kTagBase)) return std::nullopt;
  return static_cast<std::uint16_t>(subFormat.data1);
}

std::string subFormatName(const wavread::Guid& subFormat) {
  const std::optional<std::uint16_t> tag = subFormatTag(subFormat);
  if (tag) {
    const char* name = formatTagName(*tag);
    if (name != nullptr) return name;
    // The GUID is made from a tag, but one without a name here: 0x1234 gives "tag 0x1234
    // (unknown)".
    return "tag " + formatTagText(*tag);
  }
  return common::guidText(subFormat);
}

std::string channelMaskNames(std::uint32_t mask) {
  std::string names;
  for (std::uint32_t bit = 0; bit < 32; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!names.empty()) names += ' ';
    // Bits past the speaker table are still shown, by number: mask 0x40003 gives "FL FR bit18".
    names += bit < sizeof(kSpeakers) / sizeof(kSpeakers[0]) ? kSpeakers[bit] : "bit" + std::to_string(bit);
  }
  return names.empty() ? "none" : names;
}

unsigned speakerCount(std::uint32_t mask) {
  unsigned count = 0;
  // Each step clears the lowest set bit, so the loop runs once per speaker: 0x33, 0x32, 0x30,
  // 0x20, 0 counts four.
  for (; mask != 0; mask &= mask - 1) ++count;
  return count;
}

std::uint16_t effectiveTag(const FormatFields& format) {
  if (format.extensible) {
    const std::optional<std::uint16_t> tag = subFormatTag(format.subFormat);
    // A sub-format not made from a tag yields the extensible tag itself, which matches none of the
    // codings that callers compare with.
    return tag ? *tag : kExtensibleTag;
  }
  return format.tag;
}

std::string sampleFormatText(const FormatFields& format) {
  const std::uint16_t tag = effectiveTag(format);
  const std::string bits = std::to_string(format.bitsPerSample) + "-bit";
  // A format chunk that ends before its bits tells the coding alone.
  if (!format.hasBits && (tag == kPcmTag || tag == kFloatTag)) return std::string(formatTagName(tag)) + ", bits unknown";
  switch (tag) {
    case 0x0001: {
      std::string text = (format.bitsPerSample <= 8 ? "unsigned " : "signed ");
      // Valid bits count only when they are set and narrower than the container: 24 in 32 gives
      // "signed 24-bit in 32-bit", while 0 or 32 in 32 gives "signed 32-bit". The sign word
      // follows the container's width, not the valid bits.
      if (format.extensible && format.validBits != 0 && format.validBits < format.bitsPerSample)
        return text + std::to_string(format.validBits) + "-bit in " + bits;
      return text + bits;
    }
    case 0x0003: return "float " + bits;
    default: break;
  }
  // The extensible tag has a name in the table too, but that would hide the sub-format. It is
  // passed over so that formatText can show the GUID.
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
    // A mask that names more or fewer speakers than there are channels says nothing
    // sure of any of them.
    if (speakerCount(format.channelMask) != format.channels) {
      // The longest text, with eight hex digits, takes 25 characters and the terminator.
      char text[48];
      std::snprintf(text, sizeof(text), "unknown (mask 0x%X)", static_cast<unsigned>(format.channelMask));
      return text;
    }
    for (const auto& layout : kLayouts)
      if (layout.mask == format.channelMask) return layout.name;
    // The count agrees but the combination has no name. Going on to the names by count would be
    // wrong: mask 0x5 with two channels is FL and FC, not stereo.
    return {};
  }
  // The index is the channel count, so the order matters. No channels, or more than eight, give an
  // empty name.
  static const char* const kByCount[] = {"", "mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1"};
  return format.channels < sizeof(kByCount) / sizeof(kByCount[0]) ? kByCount[format.channels] : "";
}

std::optional<std::uint32_t> expectedBlockAlign(const FormatFields& format) {
  const std::uint16_t tag = effectiveTag(format);
  if (tag != 0x0001 && tag != 0x0003 && tag != 0x0006 && tag != 0x0007) return std::nullopt;
  if (!format.hasBits) return std::nullopt;
  // Bits are rounded up to whole bytes before the channels multiply them: 12-bit stereo makes 2 x
  // 2 = 4 bytes, not 3. The container's bits are used, not the valid bits.
  return static_cast<std::uint32_t>(format.channels) * ((format.bitsPerSample + 7u) / 8u);
}

std::string formatText(const FormatFields& format) {
  // The file's own tag is written here rather than effectiveTag, so an extensible file shows both
  // its tag and its sub-format.
  std::string text = formatTagText(format.tag);
  if (format.extensible) text += ", sub-format " + subFormatName(format.subFormat);
  return text;
}

}  // namespace wavhost
