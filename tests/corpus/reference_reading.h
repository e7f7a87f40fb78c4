// What libsndfile reads from a file: the reference the module is held against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

struct ReferenceReading {
  bool opened = false;
  std::string error;  // libsndfile's words when it could not open the file

  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  int container = 0;  // SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64, ...
  int encoding = 0;   // SF_FORMAT_PCM_16, SF_FORMAT_IMA_ADPCM, ...

  // Integer PCM of any width: the encodings whose bytes are samples as they stand.
  bool integerPcm = false;
  // The encodings whose stored bytes sf_read_raw hands back undecoded, one fixed-size
  // sample after the other (integer PCM, float, A-law, u-law); rawBytes then holds
  // every frame's bytes.
  bool rawReadable = false;
  std::vector<std::uint8_t> rawBytes;
};

ReferenceReading readWithLibsndfile(const std::string& path);

// libsndfile's name of an encoding ("PCM_16", "IMA_ADPCM", ...).
std::string encodingName(int encoding);

}  // namespace corpus
