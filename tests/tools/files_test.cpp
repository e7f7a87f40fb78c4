// The tool's files: opening an input (never waiting, refusing all but regular files),
// the private temporary files, the walk of paths from descriptors and the lists.
#include "tests/tools/scratch_files.h"

#include <cstdio>
#include <string>

#include "tools/files/file_list.h"
#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/files/path_walk.h"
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

#if !defined(_WIN32)

namespace wavtools_test {
namespace {

// Walks `path`; the system's error (0 when it walked) and what it found.
struct Walked {
  int error = 0;
  std::string refusal;
  wavhost::WalkedPath path;
};
Walked walk(const std::string& path) {
  Walked walked;
  wavhost::WalkStop stop;
  if (!wavhost::walkPath(path, false, walked.path, stop)) {
    walked.error = stop.error;
    walked.refusal = stop.refusal;
  }
  return walked;
}

ino_t inodeOf(const std::string& path) {
  struct stat facts {};
  return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
}

TEST(PathWalk, FollowsLinksAsTheSystemDoesAndEndsWhereTheyLead) {
  ScratchFolder scratch;
  const std::string at = scratch.folder();
  const std::string file = scratch.file("file.wav", Bytes(10, 1));
  ASSERT_EQ(::mkdir((at + "sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../file.wav", (at + "sub/up").c_str()), 0);
  ASSERT_EQ(::symlink((at + "sub").c_str(), (at + "absolute").c_str()), 0);
  ASSERT_EQ(::symlink("sub/new.raw", (at + "dangling").c_str()), 0);
  // A chain of as many links as the kernel follows works; one more is a loop.
  ASSERT_EQ(::symlink("file.wav", (at + "chain0").c_str()), 0);
  for (int i = 1; i <= 40; ++i)
    ASSERT_EQ(::symlink(("chain" + std::to_string(i - 1)).c_str(), (at + "chain" + std::to_string(i)).c_str()), 0);

  const Walked up = walk(at + "absolute/up");
  ASSERT_EQ(up.error, 0) << std::strerror(up.error);
  ASSERT_TRUE(up.path.object);
  EXPECT_EQ(up.path.facts.st_ino, inodeOf(file));
  EXPECT_EQ(up.path.leaf, "file.wav");

  const Walked longest = walk(at + "chain39");
  EXPECT_EQ(longest.error, 0) << std::strerror(longest.error);
  EXPECT_EQ(longest.path.facts.st_ino, inodeOf(file));
  EXPECT_EQ(walk(at + "chain40").error, ELOOP);

  // A link that leads nowhere yet: the folder and the name where it leads.
  const Walked dangling = walk(at + "dangling");
  ASSERT_EQ(dangling.error, 0);
  EXPECT_FALSE(dangling.path.object);
  EXPECT_EQ(dangling.path.leaf, "new.raw");
  struct stat folder {};
  ASSERT_EQ(::fstat(dangling.path.folderAt(), &folder), 0);
  EXPECT_EQ(folder.st_ino, inodeOf(at + "sub"));

  EXPECT_EQ(walk(file + "/").error, ENOTDIR);
  EXPECT_EQ(walk(at + "missing/file.wav").error, ENOENT);

  // A link of the system's that names no path (a pipe's): what the system opens.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const Walked piped = walk("/proc/self/fd/" + std::to_string(pipe[1]));
  EXPECT_EQ(piped.error, 0) << std::strerror(piped.error);
  EXPECT_TRUE(piped.path.nameless);
  EXPECT_TRUE(S_ISFIFO(piped.path.facts.st_mode));
  ::close(pipe[0]);
  ::close(pipe[1]);
}

TEST(PathWalk, OpensWhatWasWalkedNeverWhatTookItsNameSince) {
  ScratchFolder scratch;
  const std::string name = scratch.file("walked.wav", Bytes(10, 1));
  const std::string other = scratch.file("other.wav", Bytes(20, 2));
  Walked walked = walk(name);
  ASSERT_TRUE(walked.path.object);
  ASSERT_EQ(::rename(other.c_str(), name.c_str()), 0);
  // Through /proc: the very file walked, renamed over or not.
  const int fd = wavhost::reopen(walked.path, O_RDONLY);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  struct stat opened {};
  ASSERT_EQ(::fstat(fd, &opened), 0);
  EXPECT_EQ(opened.st_size, 10);
  ::close(fd);
  // By name (without /proc): the file now under the name is refused.
  EXPECT_EQ(wavhost::reopenByName(walked.path, O_RDONLY), -1);
  EXPECT_EQ(errno, ESTALE);
}

TEST(PathWalk, WalksPathsLongerThanTheSystemTakesAtOnce) {
  ScratchFolder scratch;
  std::string path = scratch.folder();
  int folder = ::open(path.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const std::string part(100, 'd');
  for (int level = 0; level < 60; ++level) {
    ASSERT_EQ(::mkdirat(folder, part.c_str(), 0755), 0);
    const int below = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY);
    ::close(folder);
    folder = below;
    ASSERT_GE(folder, 0);
    path += part + "/";
  }
  const int made = ::openat(folder, "deep.wav", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(made, 0);
  ASSERT_EQ(::write(made, "RIFF", 4), 4);
  ::close(made);
  ::close(folder);
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  wavhost::ReadOnlyFile file;
  const Outcome opened = file.open(path + "deep.wav");
  ASSERT_TRUE(opened) << opened.failure().words;
  EXPECT_EQ(file.openedFacts()->size, 4u);
  // The folder walk reaches it with only a few descriptors to spare.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  struct rlimit few = before;
  few.rlim_cur = 24;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  wavhost::FileListOptions options;
  options.recursive = true;
  const std::vector<wavhost::ListedFile> listed = wavhost::listFiles({scratch.folder()}, options);
  ::setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].failure) << listed[0].failure->words;
  EXPECT_EQ(listed[0].name, path + "deep.wav");
}

TEST(PathWalk, JudgesLinksInSharedFoldersByTheirOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root";
  ScratchFolder scratch;
  const std::string shared = scratch.folder() + "shared";
  const std::string file = scratch.file("file.wav", Bytes(10, 1));
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
  struct Case {
    const char* name;
    uid_t owner;
    bool followed;
  };
  // The folder's owner's link and the caller's own are followed; a third user's is not.
  for (const Case c : {Case{"folder-owner", 65534, true}, Case{"own", 0, true}, Case{"third", 1, false}}) {
    const std::string link = shared + "/" + c.name;
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
    const Walked walked = walk(link);
    EXPECT_EQ(walked.refusal.empty(), c.followed) << c.name << ": " << walked.refusal;
    EXPECT_EQ(static_cast<bool>(walked.path.object), c.followed) << c.name;
  }
}

TEST(FileList, ALineLongerThanAnyNameEndsTheListUnechoed) {
  ScratchFolder scratch;
  std::string text = "first.wav\n" + std::string(5000, 'a') + "\nlast.wav\n";
  const std::string list = scratch.file("list.txt", Bytes(text.begin(), text.end()));
  wavhost::FileListOptions options;
  options.filesFrom = list;
  // The list is read as the files are worked on: the names before the line come first.
  const std::vector<wavhost::ListedFile> listed = wavhost::listFiles({}, options);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "first.wav");
  EXPECT_FALSE(listed[0].failure);
  ASSERT_TRUE(listed[1].failure);
  EXPECT_EQ(listed[1].failure->subject, list);
  EXPECT_NE(listed[1].failure->words.find("line 2 is longer than 4095 bytes"), std::string::npos)
      << listed[1].failure->words;
  EXPECT_LT(listed[1].failure->words.size(), 200u);
  // A name of the longest length is still a name, with a carriage return too; one
  // byte more is not.
  text = std::string(4095, 'b') + "\r\n";
  const std::string longest = scratch.file("longest.txt", Bytes(text.begin(), text.end()));
  options.filesFrom = longest;
  const std::vector<wavhost::ListedFile> kept = wavhost::listFiles({}, options);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].failure);
  EXPECT_EQ(kept[0].name.size(), 4095u);
  text = std::string(4096, 'c');
  options.filesFrom = scratch.file("over.txt", Bytes(text.begin(), text.end()));
  const std::vector<wavhost::ListedFile> over = wavhost::listFiles({}, options);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_TRUE(over[0].failure);
}

}  // namespace
}  // namespace wavtools_test

#endif
