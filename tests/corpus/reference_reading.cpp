// Reads a file with libsndfile: its description, and the stored sample bytes through
// sf_read_raw for the encodings that keep one fixed-size sample per channel.
#include "corpus/reference_reading.h"

#include <sndfile.h>

namespace corpus {
namespace {

// Bytes of one stored sample, or 0 for encodings that pack samples in blocks.
int storedSampleWidth(int encoding) {
  switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      // A width of 0 makes readWithLibsndfile skip the raw read and leave rawReadable false.
      return 0;
  }
}

}  // namespace

ReferenceReading readWithLibsndfile(const std::string& path) {
  ReferenceReading reading;
  // Zeroed because sf_open expects the format field to be 0 when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    // A failed open gives no handle, so the null argument asks for the error of that open.
    reading.error = sf_strerror(nullptr);
    return reading;
  }
  reading.opened = true;
  reading.sampleRate = info.samplerate;
  reading.channels = info.channels;
  reading.frames = info.frames;
  // The format word holds both parts in separate bits: 16-bit PCM in WAV is 0x010002, split into
  // container 0x010000 and encoding 0x0002.
  reading.container = info.format & SF_FORMAT_TYPEMASK;
  reading.encoding = info.format & SF_FORMAT_SUBMASK;
  reading.integerPcm = reading.encoding == SF_FORMAT_PCM_S8 || reading.encoding == SF_FORMAT_PCM_U8 ||
                       reading.encoding == SF_FORMAT_PCM_16 || reading.encoding == SF_FORMAT_PCM_24 ||
                       reading.encoding == SF_FORMAT_PCM_32;

  const int width = storedSampleWidth(reading.encoding);
  if (width != 0) {
    reading.rawReadable = true;
    // One width per channel per frame: 100 stereo frames of 24-bit PCM need 100 × 2 × 3 = 600
    // bytes.
    reading.rawBytes.resize(static_cast<std::size_t>(info.frames) * info.channels * width);
    sf_count_t filled = 0;
    // sf_read_raw counts bytes, so filled serves as the offset of the next read; a result of 0 or
    // less ends the loop, which could not advance.
    while (filled < static_cast<sf_count_t>(reading.rawBytes.size())) {
      const sf_count_t got = sf_read_raw(file, reading.rawBytes.data() + filled,
                                         static_cast<sf_count_t>(reading.rawBytes.size()) - filled);
      if (got <= 0) break;
      filled += got;
    }
    // Cuts off the zeros that lie past the last byte delivered, so an early end shows as a shorter
    // rawBytes.
    reading.rawBytes.resize(static_cast<std::size_t>(filled));
  }
  sf_close(file);
  return reading;
}

std::string encodingName(int encoding) {
  switch (encoding) {
    case SF_FORMAT_PCM_S8: return "PCM_S8";
    case SF_FORMAT_PCM_U8: return "PCM_U8";
    case SF_FORMAT_PCM_16: return "PCM_16";
    case SF_FORMAT_PCM_24: return "PCM_24";
    case SF_FORMAT_PCM_32: return "PCM_32";
    case SF_FORMAT_FLOAT: return "FLOAT";
    case SF_FORMAT_DOUBLE: return "DOUBLE";
    case SF_FORMAT_ULAW: return "ULAW";
    case SF_FORMAT_ALAW: return "ALAW";
    case SF_FORMAT_IMA_ADPCM: return "IMA_ADPCM";
    case SF_FORMAT_MS_ADPCM: return "MS_ADPCM";
    case SF_FORMAT_GSM610: return "GSM610";
    // An encoding without a case is still told apart by its decimal number.
    default: return "encoding " + std::to_string(encoding);
  }
}

}  // namespace corpus
