// The stand-in's file stream read at every edge that its rules turn on: the window's
// (its size and its alignment), a page's, the file's end, reads just short of, at and
// just past each, of the sizes on either side of the positioned read's; in a fresh
// stream for each read (the read places the window), and in one stream in table order
// and backwards (the window moves), mapped and by positioned reads, quiet and watched,
// with reads planned short, and (POSIX) with the file cut short under the map. Each
// answer is held against a plain read of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/positioned_read.h"
#include "standin/file_stream.h"
#include "standin/ref.h"
#include "support/wav_fixture.h"
#include "support/watched_host.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wavread_test {
namespace {

namespace fs = std::filesystem;
using standin::FileStream;
using standin::Ref;
using wavread::Status;

constexpr std::uint32_t kPage = 4096;
constexpr std::uint32_t kWindow = FileStream::kWindowSize;
constexpr std::uint32_t kAlignment = FileStream::kWindowAlignment;
constexpr std::uint32_t kPositioned = FileStream::kSmallestPositionedRead;

unsigned long processId() {
#if defined(_WIN32)
  return static_cast<unsigned long>(::_getpid());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// A file of this process's own (suites that run side by side share the temporary
// folder), removed when the case ends.
class EdgeFile {
 public:
  EdgeFile(const Bytes& bytes, int number)
      : path_(fs::temp_directory_path() /
              ("file-stream-edges-" + std::to_string(processId()) + "-" + std::to_string(number) + ".bin")) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~EdgeFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  std::string path() const { return path_.string(); }

  // The oracle: what a plain read of the file gives at `at`, at most `count` bytes.
  Bytes plainRead(std::uint32_t at, std::uint32_t count) const {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (at >= size) return {};
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size - at)));
    in.seekg(at);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }

 private:
  fs::path path_;
};

struct Read {
  std::uint32_t at, count;
};

std::string describe(const Read& read) { return std::to_string(read.at) + " + " + std::to_string(read.count); }

// Reads at and around every edge of a file of `size` bytes: starting two before to one
// after the edge, and ending one before to two after it, of counts from 1 byte to both
// sides of the positioned read's size.
std::vector<Read> edgeReads(std::uint32_t size) {
  const std::uint32_t counts[] = {1, 2, kPage - 1, kPage, kPage + 1, kPositioned - 1, kPositioned};
  const std::uint32_t edges[] = {0, kPage, 2 * kPage, kAlignment, kAlignment + kPage, kWindow, kWindow + kAlignment, size};
  std::vector<Read> reads;
  for (const std::uint32_t edge : edges) {
    if (edge > size) continue;
    for (const std::uint32_t count : counts) {
      for (std::uint32_t from = edge < 2 ? 0 : edge - 2; from <= edge + 1; ++from) reads.push_back({from, count});
      for (std::uint32_t end = edge < 1 ? 0 : edge - 1; end <= edge + 2; ++end)
        if (end >= count) reads.push_back({end - count, count});
    }
  }
  return reads;
}

// The sizes of the files: about a page, two pages, a window's alignment and a window.
const std::uint32_t kSizes[] = {1, kPage - 1, kPage, kPage + 1, 2 * kPage - 1, 2 * kPage, 2 * kPage + 1,
                                kAlignment + 1, kWindow + kAlignment + kPage + 1};

class FileStreamEdges : public ::testing::Test {
 protected:
  Ref<FileStream> opened(standin::CallWatch& watch, const EdgeFile& file, bool positioned) {
    auto stream = Ref<FileStream>::adopt(new FileStream(watch, file.path()));
    stream->avoidMapping(positioned);
    EXPECT_EQ(stream->Open(0, 2), wavread::kStatusOk);
    return stream;
  }

  // Reads `read` from `stream` (whose file showed `shown` bytes at the open) and holds
  // it against the file's bytes; a read planned short delivers half of the count asked,
  // or what is left when that is less.
  void expectRead(FileStream& stream, const EdgeFile& file, std::uint32_t shown, const Read& read,
                  bool plannedShort = false) {
    SCOPED_TRACE(describe(read));
    ASSERT_EQ(stream.SetPosition(read.at), wavread::kStatusOk);
    const std::uint32_t left = read.at < shown ? shown - read.at : 0;
    const std::uint32_t wanted = std::min(plannedShort ? read.count / 2 : read.count, left);
    const Bytes expected = file.plainRead(read.at, wanted);
    Bytes got(read.count + 16, 0xA5);
    std::uint32_t delivered = 0xDEADBEEF;
    const Status status = stream.Read(got.data(), read.count, &delivered);
    const Status expectedStatus = expected.size() < wanted                              ? standin::kErrFileAccess
                                  : plannedShort || expected.size() < read.count ? wavread::kErrEndOfStream
                                                                                 : wavread::kStatusOk;
    EXPECT_EQ(status, expectedStatus);
    ASSERT_EQ(delivered, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << "not the file's bytes";
    // What lies past the delivered bytes is the reader's to ignore; past the count asked
    // nothing may be written.
    EXPECT_TRUE(std::all_of(got.begin() + read.count, got.end(), [](std::uint8_t b) { return b == 0xA5; }))
        << "written past the count asked";
    std::uint32_t position = 0;
    ASSERT_EQ(stream.GetPosition(&position), wavread::kStatusOk);
    EXPECT_EQ(position, read.at + delivered);
  }
};

TEST_F(FileStreamEdges, EveryReadAtAnEdgeGivesTheFilesBytes) {
  standin::CallWatch quiet;
  int number = 0;
  for (const std::uint32_t size : kSizes) {
    SCOPED_TRACE("a file of " + std::to_string(size) + " bytes");
    const EdgeFile file(pattern(size, static_cast<std::uint8_t>(size)), number++);
    std::vector<Read> reads = edgeReads(size);
    for (const bool positioned : {false, true}) {
      SCOPED_TRACE(positioned ? "positioned reads" : "mapped");
      // The read places the window.
      for (const Read& read : reads) {
        Ref<FileStream> stream = opened(quiet, file, positioned);
        expectRead(*stream, file, size, read);
      }
      // The window moves, forwards and back.
      for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "one stream, backwards" : "one stream");
        Ref<FileStream> stream = opened(quiet, file, positioned);
        if (backwards) std::reverse(reads.begin(), reads.end());
        for (const Read& read : reads) expectRead(*stream, file, size, read);
        if (backwards) std::reverse(reads.begin(), reads.end());
      }
    }
  }
}

// A watched stream reads the same, and a read planned short delivers half of what was
// asked (what is left when that is less), wherever it falls.
TEST_F(FileStreamEdges, WatchedAndPlannedShortReadsAtEveryEdge) {
  standin::WatchedHost host;
  standin::FaultPlan& plan = host.faults();
  int number = 0;
  for (const std::uint32_t size : kSizes) {
    SCOPED_TRACE("a file of " + std::to_string(size) + " bytes");
    const EdgeFile file(pattern(size, static_cast<std::uint8_t>(size + 1)), number++);
    for (const bool positioned : {false, true}) {
      SCOPED_TRACE(positioned ? "positioned reads" : "mapped");
      Ref<FileStream> stream = opened(host.watch(), file, positioned);
      for (const Read& read : edgeReads(size)) {
        expectRead(*stream, file, size, read);
        plan.shortReadNth(plan.calls(standin::HostCall::StreamRead) + 1);
        expectRead(*stream, file, size, read, true);
      }
    }
  }
}

// The positioned read reaches past 4 GiB (the tool reads such files with it): a sparse
// file of 5 GiB with bytes written on either side of 4 GiB and at its end.
TEST(PositionedRead, OffsetsPast4GiBReadTheirOwnBytes) {
  constexpr std::uint64_t kSize = 5ull << 30;
  const fs::path path = fs::temp_directory_path() / ("positioned-read-" + std::to_string(processId()) + ".bin");
  std::error_code error;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
  }
  fs::resize_file(path, kSize, error);  // sparse: takes no space
  if (error) {
    fs::remove(path, error);
    GTEST_SKIP() << "cannot make a large file here";
  }
  const std::uint64_t places[] = {(4ull << 30) - 3, (4ull << 30) + 4093, kSize - 5};
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const std::uint64_t at : places) {
      out.seekp(static_cast<std::streamoff>(at));
      const Bytes mark = pattern(5, static_cast<std::uint8_t>(at));
      out.write(reinterpret_cast<const char*>(mark.data()), 5);
    }
  }
#if defined(_WIN32)
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
  const std::intptr_t native = fd < 0 ? -1 : ::_get_osfhandle(fd);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const std::intptr_t native = fd;
#endif
  ASSERT_GE(fd, 0);
  for (const std::uint64_t at : places) {
    SCOPED_TRACE(at);
    Bytes got(8, 0xA5);
    const std::size_t read = common::readFileAt(native, at, got.data(), got.size());
    EXPECT_EQ(read, std::min<std::uint64_t>(8, kSize - at));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 5, pattern(5, static_cast<std::uint8_t>(at)).begin()));
  }
  Bytes none(4);
  EXPECT_EQ(common::readFileAt(native, kSize, none.data(), none.size()), 0u);  // at the end
#if defined(_WIN32)
  ::_close(fd);
#else
  ::close(fd);
#endif
  fs::remove(path, error);
}

#if !defined(_WIN32)
// The positioned read under the stream ends at an error and leaves its errno: a
// descriptor that is not open, and one of a folder, which no retry can read.
TEST(PositionedRead, AnErrorEndsTheReadWithItsErrno) {
  std::uint8_t buffer[16];
  const int folder = ::open(fs::temp_directory_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const struct {
    const char* what;
    std::intptr_t native;
    int error;
  } cases[] = {{"a closed descriptor", -1, EBADF}, {"a folder", folder, EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_EQ(common::readFileAt(c.native, 0, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(errno, c.error);
  }
  ::close(folder);
}

// Someone cuts the file short under the map (to nothing, or to a page): a read of what
// is gone answers kErrFileAccess with what is still there, and never raises SIGBUS,
// whichever byte of the map it touches first, the map's last one included.
TEST_F(FileStreamEdges, AFileCutShortUnderTheMapAnswersAReadFailureAtEveryEdge) {
  // As in host_streams_test: valgrind's own memmove, resumed after the guard put zeros
  // in place of the lost page, is seen to write past the copy's end.
  if (std::getenv("WAVREAD_UNDER_VALGRIND") != nullptr) GTEST_SKIP() << "a lost page under valgrind";
  standin::CallWatch quiet;
  int number = 0;
  for (const std::uint32_t size : {kPage, 2 * kPage, 3 * kPage, kAlignment, kAlignment + 2 * kPage}) {
    for (const std::uint32_t cut : {0u, kPage}) {
      const Read reads[] = {{0, 1},        {cut, 1},         {cut == 0 ? 0 : cut - 1, 2}, {size - 1, 1},
                            {size - 2, 2}, {size - kPage, kPage}, {kPage - 1, 1},         {kPage, 1},
                            {0, size}};
      for (const Read& read : reads) {
        SCOPED_TRACE("a file of " + std::to_string(size) + " bytes cut to " + std::to_string(cut));
        const EdgeFile file(pattern(size, 3), number++);
        Ref<FileStream> stream = opened(quiet, file, false);
        Bytes first(1);
        std::uint32_t delivered = 0;
        ASSERT_EQ(stream->Read(first.data(), 1, &delivered), wavread::kStatusOk);  // maps the file whole
        ASSERT_TRUE(stream->mapped());
        std::error_code error;
        fs::resize_file(file.path(), cut, error);
        if (error) GTEST_SKIP() << "an open file cannot be cut short here: " << error.message();
        expectRead(*stream, file, size, read);
      }
    }
  }
}
#endif

}  // namespace
}  // namespace wavread_test
