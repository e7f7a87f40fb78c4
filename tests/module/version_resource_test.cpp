// The Windows module's version resource, read as Windows reads it for the file's
// properties: the fixed numbers and the strings come from the project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/module_loader.h"

namespace {

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string module = standin::moduleBesideExecutable();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(module.c_str(), &ignored);
    ASSERT_NE(size, 0u) << module << " has no version resource";
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(module.c_str(), 0, size, data_.data()));
  }

  std::string text(const std::string& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string path = "\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueA(data_.data(), path.c_str(), &value, &length) || length == 0) return "<missing>";
    return std::string(static_cast<const char*>(value));
  }

  std::vector<char> data_;
};

TEST_F(VersionResource, StringsNameTheModuleAndTheProjectVersion) {
  EXPECT_EQ(text("FileVersion"), WAVREAD_VERSION);
  EXPECT_EQ(text("ProductVersion"), WAVREAD_VERSION);
  EXPECT_EQ(text("ProductName"), "WAVRead");
  EXPECT_EQ(text("OriginalFilename"), "WAVRead.dll");
  EXPECT_NE(text("FileDescription").find("RIFF/WAVE"), std::string::npos) << text("FileDescription");
}

TEST_F(VersionResource, FixedNumbersAreTheProjectVersion) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(WAVREAD_VERSION_MINOR, WAVREAD_VERSION_MAJOR)));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  // No date in the resource: two builds of one commit are the same bytes.
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

}  // namespace
