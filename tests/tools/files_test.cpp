// The tool's files: opening an input (never waiting, refusing all but regular files)
// and the private temporary files.
#include "tests/tools/scratch_files.h"

#include <cstdio>
#include <string>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wavtools_test {
namespace {

using wavhost::Expected;
using wavhost::Outcome;

// Checks that private files get distinct random names, start empty and, outside Windows, carry
// mode 0600, and that a read-only open takes a regular file but turns away a folder, a missing
// name and a FIFO in fixed words. Each test works in a scratch folder of its own, whose destructor
// removes it with what is left inside. Results hold either the object or a failure, so the tests
// assert success before they dereference one.
bool isHexDigits(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(PrivateFile, UnguessableNamesOnlyItsOwnerMayUse) {
  ScratchFolder scratch;
  const Expected<wavhost::PrivateFile> first = wavhost::createPrivateFile(scratch.folder(), "wavhost-test-");
  const Expected<wavhost::PrivateFile> second = wavhost::createPrivateFile(scratch.folder(), "wavhost-test-");
  ASSERT_TRUE(first) << first.failure().words;
  ASSERT_TRUE(second) << second.failure().words;
  // The loop points into the two results, which is why both were asserted good first: a failure
  // has no file to point at.
  for (const wavhost::PrivateFile* made : {&*first, &*second}) {
    const std::string prefix = scratch.folder() + "wavhost-test-";
    // rfind with position 0 can match only at the start, so 0 means the name begins with the
    // prefix. It is an ASSERT because substr below would throw on a name shorter than the prefix.
    ASSERT_EQ(made->name.rfind(prefix, 0), 0u) << made->name;
    const std::string random = made->name.substr(prefix.size());
    // The length needs its own check, since isHexDigits also accepts an empty string.
    EXPECT_EQ(random.size(), 16u) << made->name;
    EXPECT_TRUE(isHexDigits(random)) << made->name;
    const Expected<wavhost::FileFacts> facts = wavhost::fileFacts(made->name);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->kind, wavhost::FileKind::Regular);
    EXPECT_EQ(facts->size, 0u);
#if !defined(_WIN32)
    EXPECT_EQ(facts->mode, 0600u) << made->name;
    // Open for writing (and reading, which standard input's copy needs).
    EXPECT_EQ(::write(made->descriptor, "abc", 3), 3);
    char back[3] = {};
    // pread takes its own offset, so it reads from byte 0 although the write left the file
    // position at 3.
    EXPECT_EQ(::pread(made->descriptor, back, 3, 0), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    ::close(made->descriptor);
#else
    EXPECT_EQ(_write(made->descriptor, "abc", 3), 3);
    _close(made->descriptor);
#endif
    wavhost::forgetOnInterrupt(made->name);
  }
  EXPECT_NE(first->name, second->name);

  // No folder: a failure about the folder, in the system's words.
  const std::string missing = scratch.folder() + "no-such-folder/";
  const Expected<wavhost::PrivateFile> none = wavhost::createPrivateFile(missing, "wavhost-test-");
  ASSERT_FALSE(none);
  // The failure names the folder as it was passed in, not the file name that would have been made
  // there.
  EXPECT_EQ(none.failure().subject, missing);
  EXPECT_FALSE(none.failure().words.empty());
}

TEST(ReadOnlyFile, OpensRegularFilesAndRefusesTheRest) {
  ScratchFolder scratch;
  const std::string regular = scratch.file("tone.wav", Bytes(100, 7));
  wavhost::ReadOnlyFile file;
  const Outcome opened = file.open(regular);
  ASSERT_TRUE(opened) << opened.failure().words;
  ASSERT_TRUE(file.openedFacts());
  EXPECT_EQ(file.openedFacts()->size, 100u);
  std::uint8_t byte = 0;
  // Offset 99 is the last of the 100 bytes, all of them 7, so exactly one byte is left to read.
  EXPECT_EQ(file.readAt(99, &byte, 1), 1u);
  EXPECT_EQ(byte, 7);

  struct Refused {
    std::string name;
    const char* words;
  };
  std::vector<Refused> refused = {
      {scratch.folder(), "is a folder, not a regular file"},
      {scratch.folder() + "missing.wav", "No such file or directory"},
  };
#if !defined(_WIN32)
  // A FIFO without a writer: refused at once, not waited on (a wait would end only
  // in the test's timeout).
  const std::string fifo = scratch.folder() + "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  refused.push_back({fifo, "is not a regular file (a FIFO, device or socket)"});
#endif
  for (const Refused& r : refused) {
    // A fresh object for each name, so isOpen below tells of this attempt alone.
    wavhost::ReadOnlyFile other;
    const Outcome failed = other.open(r.name);
    ASSERT_FALSE(failed) << r.name;
    EXPECT_EQ(failed.failure().subject, r.name);
    EXPECT_EQ(failed.failure().words, r.words) << r.name;
    EXPECT_FALSE(other.isOpen()) << r.name;
  }
}

}  // namespace
}  // namespace wavtools_test
