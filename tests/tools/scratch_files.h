// Files for the tool's unit tests, in a folder of the test's own under the system's
// temporary folder: small ones written whole, and sparse ones past 2 and 4 GiB made
// of a few pieces at their offsets (the gaps take no disk).
#pragma once

#if !defined(_WIN32)
#define _FILE_OFFSET_BITS 64  // offsets past 2 GiB on 32-bit Linux
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace wavtools_test {

using Bytes = std::vector<std::uint8_t>;

class ScratchFolder {
 public:
  ScratchFolder() {
    static int made = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("wavtools-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xFFFF) + "-" + std::to_string(made++));
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's name with a separator at the end.
  std::string folder() const { return (folder_ / "").string(); }

  // Writes `pieces` (each at its offset) into a new file `name`, `size` bytes long
  // (the bytes between the pieces are zero); returns its path.
  std::string sparse(const std::string& name, std::uint64_t size,
                     const std::vector<std::pair<std::uint64_t, Bytes>>& pieces) const {
    const std::string path = (folder_ / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return path;
    for (const auto& [offset, bytes] : pieces) {
      EXPECT_TRUE(seek(file, offset));
      if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      }
    }
    // The last byte makes the size.
    if (size != 0) {
      EXPECT_TRUE(seek(file, size - 1));
      const std::uint8_t zero = 0;
      bool lastIsPiece = false;
      for (const auto& [offset, bytes] : pieces) lastIsPiece |= offset + bytes.size() == size;
      if (!lastIsPiece) {
        EXPECT_EQ(std::fwrite(&zero, 1, 1, file), 1u);
      }
    }
    EXPECT_EQ(std::fclose(file), 0);
    return path;
  }

  std::string file(const std::string& name, const Bytes& bytes) const { return sparse(name, bytes.size(), {{0, bytes}}); }

 private:
  static bool seek(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
  }

  std::filesystem::path folder_;
};

}  // namespace wavtools_test
