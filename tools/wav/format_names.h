// Names for what a format chunk holds: format tags, the sub-formats of extensible
// files and their speaker positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/guid.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {

// The format tags that the tool's code names.
inline constexpr std::uint16_t kPcmTag = 0x0001;
inline constexpr std::uint16_t kMsAdpcmTag = 0x0002;
inline constexpr std::uint16_t kFloatTag = 0x0003;
inline constexpr std::uint16_t kALawTag = 0x0006;
inline constexpr std::uint16_t kMuLawTag = 0x0007;
inline constexpr std::uint16_t kImaAdpcmTag = 0x0011;
inline constexpr std::uint16_t kGsmTag = 0x0031;
inline constexpr std::uint16_t kExtensibleTag = 0xFFFE;

// "PCM", "IEEE float", "IMA ADPCM", "Yamaha ADPCM", "G.726 ADPCM", ... (the tags
// writers of WAV files commonly use); null for a tag unknown here.
const char* formatTagName(std::uint16_t tag);

// The tag and its name: "3 (IEEE float)", "0xFFFE (extensible)", "0x1234 (unknown)".
// Tags below 0x100 are written in decimal, the others in hex, as they are known.
std::string formatTagText(std::uint16_t tag);

// The format tag an extensible file's sub-format stands for, when it is one of the
// GUIDs made from a tag ({0000XXXX-0000-0010-8000-00AA00389B71}).
std::optional<std::uint16_t> subFormatTag(const wavread::Guid& subFormat);

// "PCM", "IEEE float", ... for a sub-format made from a known tag; else its registry form.
std::string subFormatName(const wavread::Guid& subFormat);

// The speaker positions of a channel mask: "FL FR LFE"; "none" for 0.
std::string channelMaskNames(std::uint32_t mask);

// The tag the samples are coded by: the sub-format's for an extensible file, else the
// format tag.
std::uint16_t effectiveTag(const FormatFields& format);

// The samples in full: "unsigned 8-bit", "signed 16-bit", "signed 24-bit in 32-bit"
// (an extensible file's valid bits in a wider container), "float 32-bit", "A-law",
// "Âµ-law", "IMA ADPCM", "GSM 6.10"; the tag's text for a tag unknown here.
std::string sampleFormatText(const FormatFields& format);

// The speakers a channel mask names.
unsigned speakerCount(std::uint32_t mask);

// The channel layout: from an extensible file's channel mask where it is a layout
// known here ("stereo", "5.1", "7.1"...), else from the channel count ("mono",
// "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1"); empty when neither tells.
// A mask that names another number of speakers than the channels gives "unknown
// (mask 0x3)".
std::string layoutName(const FormatFields& format);

// The block align that channels x bytes per sample give for the codings stored a
// frame at a time (PCM, float, A-law, Âµ-law, directly or as an extensible file's
// sub-format); nothing for the others, whose block align is their own.
std::optional<std::uint32_t> expectedBlockAlign(const FormatFields& format);

// The whole format in a few words: "1 (PCM)", "0xFFFE (extensible), sub-format PCM".
std::string formatText(const FormatFields& format);

}  // namespace wavhost
