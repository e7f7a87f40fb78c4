// Writing the benchmark files into a temporary folder that is removed at exit.
#include "bench/bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace bench {
namespace {

// Builds WAV headers field by field in little-endian order, adds repeatable sample bytes and
// writes the result into one temporary folder. The put helpers append to a byte vector, which
// writeFile stores ahead of the samples it generates block by block. The functions that return
// files keep their records in local statics, so a file is written on the first request and later
// calls get the same record. pcmFileBytes builds the same layout in memory and touches no file.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
// The array type admits only four-character literals, terminator included in the 5; the terminator
// is not written.
void putId(std::vector<std::uint8_t>& out, const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

// A 16-byte PCM format chunk: 2 channels, 44100 Hz, 16 bits.
void putFormatChunk(std::vector<std::uint8_t>& out) {
  putId(out, "fmt ");
  putU32(out, 16);
  putU16(out, 1);
  putU16(out, 2);
  putU32(out, 44100);
  // Bytes per second: 44100 frames of 2 channels * 2 bytes, so 176400. The next field is the
  // 4-byte frame itself.
  putU32(out, 44100 * 4);
  putU16(out, 4);
  putU16(out, 16);
}

// Sample bytes that are not all alike, the same on every run.
void fillSamples(std::uint8_t* bytes, std::size_t count, std::uint64_t& state) {
  for (std::size_t i = 0; i < count; ++i) {
    // A zero state would stay zero and give only zero bytes, so callers must start from a non-zero
    // one. The state is passed by reference so that the next block continues the sequence.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = static_cast<std::uint8_t>(state >> 24);
  }
}

std::vector<std::uint8_t> canonicalHeader(std::uint32_t dataLength) {
  std::vector<std::uint8_t> out;
  putId(out, "RIFF");
  // The RIFF length leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
  // for the data header make 36. With those 8 bytes the header is 44 long, the dataOffset used
  // below.
  putU32(out, 36 + dataLength);
  putId(out, "WAVE");
  putFormatChunk(out);
  putId(out, "data");
  putU32(out, dataLength);
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/wavread-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
  }
  // rmdir removes only an empty folder, so the files have to go first.
  ~TempFolder() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());
  }
  std::string newFile(const std::string& name) {
    // The name is recorded before the file exists, so a file left half written by a failure is
    // still removed.
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

TempFolder& folder() {
  static TempFolder instance;
  return instance;
}

// Writes the header and then `dataLength` sample bytes in large blocks, and syncs.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& head,
               std::uint64_t dataLength) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  auto writeAll = [&](const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      // write may take fewer bytes than asked, so the loop moves on by what was really written.
      const ssize_t written = ::write(fd, bytes, count);
      if (written <= 0) throw std::runtime_error("cannot write " + path);
      bytes += written;
      count -= static_cast<std::size_t>(written);
    }
  };
  writeAll(head.data(), head.size());
  std::vector<std::uint8_t> block(1u << 20);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t left = dataLength; left > 0;) {
    // The last block may be short; 256 MiB goes out as 256 full blocks of 1 MiB.
    const std::size_t count = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    fillSamples(block.data(), count, state);
    writeAll(block.data(), count);
    left -= count;
  }
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

const WavFile& largePcmFile() {
  // The initializer runs once, even with several threads calling; if it throws, the next call
  // tries again.
  static const WavFile file = [] {
    WavFile made;
    made.path = folder().newFile("large-pcm.wav");
    made.dataOffset = 44;
    made.dataLength = kLargeDataLength;
    writeFile(made.path, canonicalHeader(kLargeDataLength), kLargeDataLength);
    return made;
  }();
  return file;
}

// The first call's count fixes the number of files; a later call with another count gets the same
// vector.
const std::vector<WavFile>& scalingFiles(std::size_t count) {
  // Written once, by the first thread that asks; the others wait for it.
  static const std::vector<WavFile> files = [count] {
    std::vector<WavFile> made(count);
    for (std::size_t i = 0; i < count; ++i) {
      made[i].path = folder().newFile("scaling-" + std::to_string(i) + ".wav");
      made[i].dataOffset = 44;
      made[i].dataLength = kScalingDataLength;
      writeFile(made[i].path, canonicalHeader(kScalingDataLength), kScalingDataLength);
    }
    return made;
  }();
  return files;
}

const WavFile& manyChunkFile(std::uint32_t chunkCount) {
  // Map nodes do not move, so references returned earlier stay valid when files for other counts
  // are added.
  static std::map<std::uint32_t, WavFile> files;
  auto found = files.find(chunkCount);
  if (found != files.end()) return found->second;

  std::vector<std::uint8_t> head;
  putId(head, "RIFF");
  // Each small chunk takes 8 + 4 = 12 bytes. For 10 chunks this is 4 + 120 + 24 + 8 + 64 = 220,
  // and the samples start at 12 + 120 + 24 + 8 = 164.
  putU32(head, 4 + chunkCount * 12 + 24 + 8 + kSmallDataLength);
  putId(head, "WAVE");
  for (std::uint32_t i = 0; i < chunkCount; ++i) {
    putId(head, "JUNK");
    putU32(head, 4);
    putU32(head, i);
  }
  putFormatChunk(head);
  putId(head, "data");
  putU32(head, kSmallDataLength);

  WavFile made;
  made.path = folder().newFile("chunks-" + std::to_string(chunkCount) + ".wav");
  made.dataOffset = static_cast<std::uint32_t>(head.size());
  made.dataLength = kSmallDataLength;
  made.chunkCount = chunkCount;
  writeFile(made.path, head, kSmallDataLength);
  return files.emplace(chunkCount, made).first->second;
}

std::vector<std::uint8_t> pcmFileBytes(std::uint32_t dataLength) {
  std::vector<std::uint8_t> bytes = canonicalHeader(dataLength);
  const std::size_t head = bytes.size();
  bytes.resize(head + dataLength);
  // The same seed as in writeFile, so the samples equal those of a file with the same length.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  fillSamples(bytes.data() + head, dataLength, state);
  return bytes;
}

}  // namespace bench
