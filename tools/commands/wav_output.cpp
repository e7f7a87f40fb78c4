// Writing the header fields in the RIFF byte order (little-endian) with each chunk
// padded to an even size, as players expect.
#include "tools/commands/wav_output.h"

#include <string>

namespace wavhost {
namespace {

void put32(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putId(std::vector<std::uint8_t>& bytes, const char* id) { bytes.insert(bytes.end(), id, id + 4); }

}  // namespace

Expected<std::vector<std::uint8_t>> wavHeader(const WavOutputFormat& format, std::uint64_t dataBytes) {
  const std::uint64_t formatSize = format.formatBody.size();
  const std::uint64_t chunks = 8 + formatSize + (formatSize & 1) + (format.factFrames ? 12 : 0) + 8;
  const std::uint64_t riffSize = 4 + chunks + dataBytes + (dataBytes & 1);
  if (riffSize > 0xFFFFFFFFu)
    return failure("", "the range holds " + std::to_string(dataBytes) +
                           " bytes, more than a WAV file's 32-bit sizes can hold; write it raw");
  std::vector<std::uint8_t> bytes;
  putId(bytes, "RIFF");
  put32(bytes, riffSize);
  putId(bytes, "WAVE");
  putId(bytes, "fmt ");
  put32(bytes, formatSize);
  bytes.insert(bytes.end(), format.formatBody.begin(), format.formatBody.end());
  if ((formatSize & 1) != 0) bytes.push_back(0);
  if (format.factFrames) {
    putId(bytes, "fact");
    put32(bytes, 4);
    put32(bytes, *format.factFrames);
  }
  putId(bytes, "data");
  put32(bytes, dataBytes);
  return bytes;
}

std::vector<std::uint8_t> wavTrailer(std::uint64_t dataBytes) {
  return (dataBytes & 1) != 0 ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{};
}

const char* otherFormatOf(const std::string& out) {
  static const struct {
    const char* extension;
    const char* format;
  } kOthers[] = {
      {"mp3", "MP3"},   {"mp2", "MPEG audio"}, {"flac", "FLAC"}, {"ogg", "Ogg"},      {"oga", "Ogg"},
      {"opus", "Opus"}, {"m4a", "MPEG-4 audio"}, {"mp4", "MPEG-4"}, {"aac", "AAC"},   {"aif", "AIFF"},
      {"aiff", "AIFF"}, {"aifc", "AIFF-C"},     {"caf", "Core Audio"}, {"wma", "Windows Media Audio"},
      {"ac3", "AC-3"},  {"au", "Sun audio"},    {"snd", "Sun audio"}, {"w64", "Wave64"}, {"wv", "WavPack"},
      {"ape", "Monkey's Audio"}, {"mka", "Matroska audio"}, {"amr", "AMR"},
  };
  const std::size_t slash = out.find_last_of("/\\");
  const std::size_t dot = out.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = out.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& other : kOthers)
    if (extension == other.extension) return other.format;
  return nullptr;
}

}  // namespace wavhost
