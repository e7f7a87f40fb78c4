// The WAV files the benchmarks read. They are written once per run into a temporary
// folder, synced so that no write-back runs during a measurement, and so sit in the
// page cache; the folder goes when the run ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct WavFile {
  std::string path;
  std::uint32_t dataOffset = 0;  // first sample byte
  std::uint32_t dataLength = 0;  // sample bytes
  std::uint32_t chunkCount = 0;  // small chunks before the format chunk
};

// The length of the sample data of the large PCM file: 256 MiB.
inline constexpr std::uint32_t kLargeDataLength = 256u << 20;

// The canonical 44-byte header (RIFF, WAVE, 16-byte PCM format chunk: 2 channels,
// 44100 Hz, 16 bits, then the data chunk) and kLargeDataLength bytes of samples.
const WavFile& largePcmFile();

// The files of the scaling benchmark, one per thread: the canonical header and
// kScalingDataLength bytes of samples each, as many as the most threads it runs.
inline constexpr std::uint32_t kScalingDataLength = 64u << 20;
const std::vector<WavFile>& scalingFiles(std::size_t count);

// RIFF/WAVE, `chunkCount` small chunks (an 8-byte header and 4 bytes each), then the
// format chunk and a data chunk of kSmallDataLength bytes.
inline constexpr std::uint32_t kSmallDataLength = 64;
const WavFile& manyChunkFile(std::uint32_t chunkCount);

// The bytes of a canonical PCM file with `dataLength` bytes of samples, for a source
// that lives in memory.
std::vector<std::uint8_t> pcmFileBytes(std::uint32_t dataLength);

}  // namespace bench
