// A library planted where the checking layer must not look: loading it creates the
// file that WAVREAD_TEST_PLANTED_MARK names, as a stranger's constructor would run.
#include <cstdio>
#include <cstdlib>

namespace {

struct Mark {
  Mark() {
    if (const char* mark = std::getenv("WAVREAD_TEST_PLANTED_MARK")) {
      if (std::FILE* file = std::fopen(mark, "w")) std::fclose(file);
    }
  }
};
const Mark mark;

}  // namespace
