// Writes the fuzzer's seed corpus into a folder, one file per input; with
// --regression, the hand-made inputs of the regression corpus instead; with --files,
// the seeds' files alone, without the road's choices, for the tool readers' fuzzer.
//   wavread_make_seeds FOLDER
//   wavread_make_seeds --regression FOLDER
//   wavread_make_seeds --files FOLDER
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/road_choices.h"
#include "fuzz/seed_files.h"

namespace {

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool regression = argc == 3 && std::strcmp(argv[1], "--regression") == 0;
  const bool filesAlone = argc == 3 && std::strcmp(argv[1], "--files") == 0;
  if (argc != 2 && !regression && !filesAlone) {
    std::fprintf(stderr, "usage: %s [--regression | --files] FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[argc - 1];
  const auto inputs = regression ? wavread_fuzz::regressionInputs() : wavread_fuzz::seedInputs();
  for (const wavread_fuzz::NamedInput& input : inputs) {
    const std::string path = folder + "/" + input.name;
    const std::size_t skipped = filesAlone ? std::min(input.bytes.size(), wavread_fuzz::kChoiceBytes) : 0;
    if (!writeFile(path, {input.bytes.begin() + static_cast<std::ptrdiff_t>(skipped), input.bytes.end()})) {
      std::fprintf(stderr, "cannot write %s (does the folder exist?)\n", path.c_str());
      return 1;
    }
  }
  std::printf("%zu inputs written to %s\n", inputs.size(), folder.c_str());
  return 0;
}
