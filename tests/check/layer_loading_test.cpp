// Where the checking layer finds the module: beside its own file as it was when the
// system loaded it (a host may change folder before its first call), and through the
// wide API on Windows (a folder named outside the ANSI code page).
// Each case runs in a process of its own: the layer loads the module once.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "check_log.h"
#include "common/library_file.h"
#include "common/module_exports.h"
#include "host/status.h"

namespace wavread_test {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string layerFileName() { return fs::path(layerBesideExecutable("x/" + std::string(common::moduleFileName()))).filename().string(); }

// A fresh folder `name` under the test's work folder, holding copies of the module
// and the layer from beside the test executable.
fs::path folderWithModuleAndLayer(const std::string& name) {
  const fs::path work = pathOf(WAVREAD_TEST_WORK);
  const fs::path folder = work / pathOf(name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path bin = pathOf(WAVREAD_TEST_BIN);
  fs::copy_file(bin / common::moduleFileName(), folder / common::moduleFileName());
  fs::copy_file(bin / layerFileName(), folder / layerFileName());
  return folder;
}

struct OpenedLayer {
  void* library = nullptr;
  common::ModuleExports exports;
  ~OpenedLayer() {
    if (library != nullptr) common::closeLibrary(library);
  }
};

// The layer's first call: its class form, which has it load the module.
wavread::Status firstCall(const OpenedLayer& layer, std::uint32_t* instanceSize) {
  wavread::InitInstanceProc init = nullptr;
  wavread::TermInstanceProc term = nullptr;
  return layer.exports.getClassForm(nullptr, instanceSize, &init, &term);
}

// A library without the module's exports is refused, named with the first one it
// lacks, as the stand-in's loader and the layer say it.
TEST(LayerLoading, ALibraryWithoutTheExportsIsNamedWithTheFirstItLacks) {
  const std::string path = WAVREAD_TEST_PLANTED;
  std::string error;
  void* library = common::openLibrary(path, &error);
  ASSERT_NE(library, nullptr) << error;
  common::ModuleExports exports;
  EXPECT_FALSE(common::resolveModuleExports(library, path, &exports, &error));
  EXPECT_EQ(error, path + " does not export DllGetClassInfo");
  EXPECT_EQ(exports.getClassInfo, nullptr);
  common::closeLibrary(library);
}

TEST(LayerLoading, ModuleFromTheLayersOwnFolderAfterTheHostMovesAway) {
  std::optional<ScopedVariable> caseLog;
  useCaseLog(caseLog);
  const fs::path own = folderWithModuleAndLayer("own_folder");
  const fs::path elsewhere = pathOf(WAVREAD_TEST_WORK) / "elsewhere";
  fs::remove_all(elsewhere);
  fs::create_directories(elsewhere);
  fs::copy_file(pathOf(WAVREAD_TEST_PLANTED), elsewhere / common::moduleFileName());
  const fs::path mark = elsewhere / "planted-library-ran";
  const ScopedVariable markVariable("WAVREAD_TEST_PLANTED_MARK", utf8Of(mark));

  // Loaded by a name relative to the folder the host is in, then the host moves to
  // a folder where the same relative name finds the planted library.
  fs::current_path(own);
  OpenedLayer layer;
  std::string error;
  const std::string relative = "./" + layerFileName();
  layer.library = common::openLibrary(relative, &error);
  ASSERT_NE(layer.library, nullptr) << error;
  ASSERT_TRUE(common::resolveModuleExports(layer.library, relative, &layer.exports, &error)) << error;
  fs::current_path(elsewhere);

  std::uint32_t instanceSize = 0;
  EXPECT_EQ(firstCall(layer, &instanceSize), wavread::kStatusOk) << joined(checkLogLines());
  EXPECT_GT(instanceSize, 0u);
  EXPECT_TRUE(common::libraryMapped(utf8Of(own / common::moduleFileName())));
  EXPECT_FALSE(fs::exists(mark)) << "the planted library beside the new folder was loaded";
  EXPECT_EQ(joined(checkLogLines()).find("cannot load"), std::string::npos) << joined(checkLogLines());
}

// Cyrillic and CJK: outside every ANSI code page at once, so a narrow call fails.
TEST(LayerLoading, FolderNamedOutsideTheAnsiCodePage) {
  std::optional<ScopedVariable> caseLog;
  useCaseLog(caseLog);
  const fs::path folder = folderWithModuleAndLayer("\xD0\xBC\xD0\xBE\xD0\xB4\xD1\x83\xD0\xBB\xD1\x8C-\xE6\xA8\xA1\xE5\x9D\x97");
  std::string error;
  {
    // The module itself through the shared loader, as the stand-in host loads it.
    OpenedLayer module;
    const std::string path = utf8Of(folder / common::moduleFileName());
    module.library = common::openLibrary(path, &error);
    ASSERT_NE(module.library, nullptr) << error;
    ASSERT_TRUE(common::resolveModuleExports(module.library, path, &module.exports, &error)) << error;
    EXPECT_EQ(common::libraryPathOf(reinterpret_cast<const void*>(module.exports.getClassInfo)),
              utf8Of(fs::canonical(folder / common::moduleFileName())));
  }
  OpenedLayer layer;
  const std::string path = utf8Of(folder / layerFileName());
  layer.library = common::openLibrary(path, &error);
  ASSERT_NE(layer.library, nullptr) << error;
  ASSERT_TRUE(common::resolveModuleExports(layer.library, path, &layer.exports, &error)) << error;
  std::uint32_t instanceSize = 0;
  EXPECT_EQ(firstCall(layer, &instanceSize), wavread::kStatusOk) << joined(checkLogLines());
  EXPECT_TRUE(common::libraryMapped(utf8Of(folder / common::moduleFileName())));
}

#if !defined(_WIN32)
// With nothing of the host's left, unloading the layer unloads the module it loaded.
// (Windows ends a library's libraries itself, and FreeLibrary in DllMain is not safe.)
TEST(LayerLoading, TheModuleLeavesWithTheLayer) {
  std::optional<ScopedVariable> caseLog;
  useCaseLog(caseLog);
  const fs::path folder = folderWithModuleAndLayer("leaves_with_the_layer");
  const std::string module = utf8Of(folder / common::moduleFileName());
  {
    OpenedLayer layer;
    std::string error;
    const std::string path = utf8Of(folder / layerFileName());
    layer.library = common::openLibrary(path, &error);
    ASSERT_NE(layer.library, nullptr) << error;
    ASSERT_TRUE(common::resolveModuleExports(layer.library, path, &layer.exports, &error)) << error;
    std::uint32_t instanceSize = 0;
    EXPECT_EQ(firstCall(layer, &instanceSize), wavread::kStatusOk) << joined(checkLogLines());
    EXPECT_TRUE(common::libraryMapped(module));
  }
  EXPECT_FALSE(common::libraryMapped(module));
}
#endif

}  // namespace
}  // namespace wavread_test
