// MD5 of a stream of bytes fed piece by piece, for info --md5: the hash by which sound
// people compare the sample data of two files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wavhost {

class Md5Digest {
 public:
  void add(const std::uint8_t* bytes, std::size_t count);
  // The digest of all bytes added, in lower-case hex; the digest is then spent.
  std::string finishHex();

 private:
  void block(const std::uint8_t* bytes);
  std::uint32_t state_[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  std::uint64_t length_ = 0;  // bytes added
  std::uint8_t pending_[64] = {};
  std::size_t held_ = 0;
};

}  // namespace wavhost
