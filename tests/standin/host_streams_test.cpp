// The stand-in host's streams and stream services, which the reading road, the tool
// and the benchmarks stand on: file streams (a moving window of the map and positioned
// reads, files past 4 GiB, a 3 GB file in bounded memory, files cut short while open,
// FIFOs refused, write mode), their fault hooks,
// the services' refusals, and a file read through the module from disk.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "standin/file_stream.h"
#include "standin/format_id_service.h"
#include "standin/stream_service.h"
#include "support/road_fixture.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wavread_test {
namespace {

namespace fs = std::filesystem;
using standin::HostCall;

unsigned long processId() {
#if defined(_WIN32)
  return static_cast<unsigned long>(::_getpid());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// A file in the temporary folder, removed when the test ends. Its name holds the
// process's id: suites that run side by side share the folder, and a name of another
// run's would be cut, rewritten or removed under this one.
class TempFile {
 public:
  explicit TempFile(const std::string& name)
      : path_(fs::temp_directory_path() /
              (name + "-" + std::to_string(processId()) + "-" + std::to_string(counter_++) + ".wav")) {}
  ~TempFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  void write(const Bytes& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

class HostStreamsTest : public RoadTest {
 protected:
  Ref<standin::FileStream> fileStream(const std::string& path) {
    return Ref<standin::FileStream>::adopt(new standin::FileStream(host.watch(), path));
  }

  // Reads `count` bytes at `at`; returns the status and stores what came.
  Status readAt(IHostStream& stream, std::uint32_t at, std::uint32_t count, Bytes& bytes) {
    EXPECT_EQ(stream.SetPosition(at), kStatusOk);
    bytes.assign(count, 0xEE);
    std::uint32_t got = 0xDEAD;
    const Status status = stream.Read(bytes.data(), count, &got);
    bytes.resize(got);
    return status;
  }
};

TEST_F(HostStreamsTest, AFileReadsTheSameMappedOrNot) {
  TempFile file("host-streams");
  const Bytes bytes = pattern(100000, 2);
  file.write(bytes);
  for (const bool avoidMapping : {false, true}) {
    SCOPED_TRACE(avoidMapping ? "positioned reads" : "mapped");
    host.faults().reset();  // the counts of this stream's calls alone
    Ref<standin::FileStream> stream = fileStream(file.path());
    stream->avoidMapping(avoidMapping);
    Bytes got;
    EXPECT_EQ(readAt(*stream, 0, 16, got), kErrNotSupported);  // not opened yet
    ASSERT_EQ(stream->Open(0, 2), kStatusOk);
    EXPECT_FALSE(stream->mapped());  // the first small read maps its window
    std::uint32_t end = 0;
    ASSERT_EQ(stream->GetEnd(&end), kStatusOk);
    EXPECT_EQ(end, 100000u);
    EXPECT_EQ(readAt(*stream, 5000, 4096, got), kStatusOk);
    EXPECT_EQ(got, Bytes(bytes.begin() + 5000, bytes.begin() + 9096));
    EXPECT_EQ(stream->mapped(), !avoidMapping);
    std::uint32_t position = 0;
    ASSERT_EQ(stream->GetPosition(&position), kStatusOk);
    EXPECT_EQ(position, 9096u);
    // A read that delivers short answers the end of the stream.
    EXPECT_EQ(readAt(*stream, 99000, 4096, got), kErrEndOfStream);
    EXPECT_EQ(got, Bytes(bytes.begin() + 99000, bytes.end()));
    EXPECT_EQ(readAt(*stream, 200000, 8, got), kErrEndOfStream);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(readAt(*stream, 10, 0, got), kStatusOk);
    // A read of the positioned size and more reads the file, the map or not.
    EXPECT_EQ(readAt(*stream, 1, standin::FileStream::kSmallestPositionedRead, got), kStatusOk);
    EXPECT_EQ(got, Bytes(bytes.begin() + 1, bytes.begin() + 1 + standin::FileStream::kSmallestPositionedRead));
    EXPECT_EQ(host.faults().calls(standin::HostCall::StreamRead), 6u);
    EXPECT_EQ(host.faults().calls(standin::HostCall::StreamSetPosition), 6u);
    EXPECT_EQ(host.faults().calls(standin::HostCall::StreamGetPosition), 1u);
    EXPECT_EQ(stream->Close(), kStatusOk);
    EXPECT_FALSE(stream->openForReading());
  }
}

TEST_F(HostStreamsTest, AFileLargerThan4GiBShowsItsFirst4GiBMinus1) {
  TempFile file("host-streams-large");
  file.write({});
  std::error_code error;
  fs::resize_file(file.path(), 0x100000000ull + 100, error);  // sparse: takes no space
  if (error) GTEST_SKIP() << "cannot make a large file here: " << error.message();
  Ref<standin::FileStream> stream = fileStream(file.path());
  ASSERT_EQ(stream->Open(0, 2), kStatusOk);
  std::uint32_t end = 0;
  ASSERT_EQ(stream->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, 0xFFFFFFFFu);
  Bytes got;
  EXPECT_EQ(readAt(*stream, 0xFFFFFFF0, 32, got), kErrEndOfStream);
  EXPECT_EQ(got, Bytes(15, 0));
}

// Small reads come from a window of the map that moves with them: every read, at the
// window's edges, across them, backwards and after large reads, gives the file's bytes.
TEST_F(HostStreamsTest, ReadsAcrossTheMovingWindowGiveTheFilesBytes) {
  constexpr std::uint32_t kWindow = standin::FileStream::kWindowSize;
  constexpr std::uint32_t kAlignment = standin::FileStream::kWindowAlignment;
  TempFile file("host-streams-window");
  const Bytes bytes = pattern(2 * kWindow + 3 * kAlignment + 123, 5);
  file.write(bytes);
  Ref<standin::FileStream> stream = fileStream(file.path());
  ASSERT_EQ(stream->Open(0, 2), kStatusOk);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  const struct { std::uint32_t at, count; } reads[] = {
      {44, 4096},                         {kWindow - 10, 20},        {kWindow - 1, 1},
      {kWindow, 1},                       {kAlignment - 1, 2},       {0, 1},
      {kWindow + kAlignment - 7, 8000},   {2 * kWindow - 3, 16383},  {5, 16384},
      {2 * kWindow + kAlignment, 100000}, {size - 16383, 16383},     {size - 1, 1},
      {kAlignment * 3 + 17, 511},         {kWindow * 2, 1},          {kWindow + 1, 16383},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(std::to_string(read.at) + " + " + std::to_string(read.count));
    Bytes got;
    ASSERT_EQ(readAt(*stream, read.at, read.count, got), kStatusOk);
    EXPECT_TRUE(got == Bytes(bytes.begin() + read.at, bytes.begin() + read.at + read.count));
  }
  // The whole file in pieces that do not divide the window.
  Bytes whole;
  std::uint32_t at = 0;
  for (Bytes got; at < size; at += static_cast<std::uint32_t>(got.size())) {
    readAt(*stream, at, 4093, got);
    ASSERT_FALSE(got.empty());
    whole.insert(whole.end(), got.begin(), got.end());
  }
  EXPECT_TRUE(whole == bytes);
  EXPECT_TRUE(stream->mapped());
  EXPECT_EQ(stream->Close(), kStatusOk);
}

// A window at the end of a file can be shorter than a small read elsewhere: such a
// read must not be taken for one inside it.
TEST_F(HostStreamsTest, AShortLastWindowServesOnlyTheReadsItHolds) {
  constexpr std::uint32_t kAlignment = standin::FileStream::kWindowAlignment;
  TempFile file("host-streams-short-window");
  const Bytes bytes = pattern(kAlignment + 1000, 10);
  file.write(bytes);
  Ref<standin::FileStream> stream = fileStream(file.path());
  ASSERT_EQ(stream->Open(0, 2), kStatusOk);
  Bytes got;
  ASSERT_EQ(readAt(*stream, kAlignment + 100, 500, got), kStatusOk);  // maps the last 1,000 bytes
  for (const std::uint32_t at : {0u, 1000u, kAlignment - 4096}) {
    SCOPED_TRACE(at);
    ASSERT_EQ(readAt(*stream, at, 4096, got), kStatusOk);
    EXPECT_TRUE(got == Bytes(bytes.begin() + at, bytes.begin() + at + 4096));
  }
  EXPECT_EQ(stream->Close(), kStatusOk);
}

#if defined(__linux__)
// The address space the process holds now, from the kernel's own count.
std::uint64_t addressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// A file larger than a 32-bit process could map whole is read from a map all the same,
// and the stream holds a bounded part of it whatever the file's size.
TEST_F(HostStreamsTest, A3GBFileIsReadFromTheMapInBoundedMemory) {
  constexpr std::uint64_t kSize = 3000000000ull;
  TempFile file("host-streams-3gb");
  const Bytes head = pattern(1000, 6), tail = pattern(1000, 7);
  {
    std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  std::error_code error;
  fs::resize_file(file.path(), kSize, error);  // sparse: takes no space
  if (error) GTEST_SKIP() << "cannot make a large file here: " << error.message();
  {
    std::fstream out(file.path(), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(kSize - tail.size()));
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    if (!out) GTEST_SKIP() << "cannot write at the end of a 3 GB file here";
  }
#if defined(__linux__)
  const std::uint64_t before = addressSpaceBytes();
#endif
  Ref<standin::FileStream> stream = fileStream(file.path());
  ASSERT_EQ(stream->Open(0, 2), kStatusOk);
  Bytes got;
  ASSERT_EQ(readAt(*stream, 0, 1000, got), kStatusOk);
  EXPECT_TRUE(got == head);
  ASSERT_EQ(readAt(*stream, 1500000000u, 4096, got), kStatusOk);
  EXPECT_EQ(got, Bytes(4096, 0));
  // The last window is shorter than the others.
  const auto last = static_cast<std::uint32_t>(kSize - tail.size());
  ASSERT_EQ(readAt(*stream, last, 1000, got), kStatusOk);
  EXPECT_TRUE(got == tail);
  EXPECT_TRUE(stream->mapped());
#if defined(__linux__)
  EXPECT_LT(addressSpaceBytes() - before, 64ull << 20);
#endif
  EXPECT_EQ(stream->Close(), kStatusOk);
#if defined(__linux__)
  EXPECT_LT(addressSpaceBytes() - before, 1ull << 20);  // every window given back
#endif
}

// A file cut short by someone else while it is open: reading where its bytes were
// answers a read failure, mapped or not, and never raises a signal; what is still
// there reads as before.
TEST_F(HostStreamsTest, AFileThatShrinksWhileOpenAnswersAReadFailure) {
  for (const bool avoidMapping : {false, true}) {
    SCOPED_TRACE(avoidMapping ? "positioned reads" : "mapped");
    TempFile file("host-streams-shrinking");
    const Bytes bytes = pattern(1 << 20, 3);
    file.write(bytes);
    Ref<standin::FileStream> stream = fileStream(file.path());
    stream->avoidMapping(avoidMapping);
    ASSERT_EQ(stream->Open(0, 2), kStatusOk);
    Bytes got;
    ASSERT_EQ(readAt(*stream, 0, 4096, got), kStatusOk);
    std::error_code error;
    fs::resize_file(file.path(), 8192, error);
    if (error) GTEST_SKIP() << "an open file cannot be cut short here: " << error.message();
    for (const std::uint32_t count : {512u, 4096u, 300000u}) {
      SCOPED_TRACE(count);
      EXPECT_EQ(readAt(*stream, 600000, count, got), standin::kErrFileAccess);
    }
    EXPECT_FALSE(stream->mapped());  // the map that lost its file is trusted no more
    EXPECT_EQ(readAt(*stream, 0, 4096, got), kStatusOk);
    EXPECT_EQ(got, Bytes(bytes.begin(), bytes.begin() + 4096));
    EXPECT_EQ(stream->Close(), kStatusOk);
  }
}

// The same when the window moves onto a part of the file that is gone: the move
// itself succeeds, the first copy from it finds no file behind it.
TEST_F(HostStreamsTest, AWindowMovedPastTheEndOfAShrunkFileAnswersAReadFailure) {
  // Under valgrind its own memmove, resumed after the guard's handler put zeros in
  // place of the lost page, is seen to write past the copy's end; the native builds
  // (AddressSanitizer's among them) check this case.
  if (std::getenv("WAVREAD_UNDER_VALGRIND") != nullptr) GTEST_SKIP() << "a lost page under valgrind";
  TempFile file("host-streams-shrinking-far");
  const std::uint32_t far = standin::FileStream::kWindowSize + 4096;
  const Bytes bytes = pattern(far + 65536, 9);
  file.write(bytes);
  Ref<standin::FileStream> stream = fileStream(file.path());
  ASSERT_EQ(stream->Open(0, 2), kStatusOk);
  Bytes got;
  ASSERT_EQ(readAt(*stream, 0, 512, got), kStatusOk);
  std::error_code error;
  fs::resize_file(file.path(), 8192, error);
  if (error) GTEST_SKIP() << "an open file cannot be cut short here: " << error.message();
  EXPECT_EQ(readAt(*stream, far, 512, got), standin::kErrFileAccess);
  EXPECT_FALSE(stream->mapped());
  EXPECT_EQ(readAt(*stream, far + 1024, 512, got), standin::kErrFileAccess);
  EXPECT_EQ(readAt(*stream, 100, 512, got), kStatusOk);
  EXPECT_EQ(got, Bytes(bytes.begin() + 100, bytes.begin() + 612));
  EXPECT_EQ(stream->Close(), kStatusOk);
}

#if !defined(_WIN32)
// A FIFO is refused at the open, without waiting for a writer that never comes.
TEST_F(HostStreamsTest, AFifoIsRefusedWithoutBlocking) {
  const fs::path fifo = fs::temp_directory_path() / ("host-streams-fifo-" + std::to_string(::getpid()));
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Ref<standin::FileStream> stream = fileStream(fifo.string());
  EXPECT_EQ(stream->Open(0, 2), standin::kErrFileAccess);
  EXPECT_FALSE(stream->openForReading());
  fs::remove(fifo);
}
#endif

TEST_F(HostStreamsTest, AMissingFileCannotBeOpened) {
  Ref<standin::FileStream> stream = fileStream(
      (fs::temp_directory_path() / ("no-such-file-here-" + std::to_string(processId()) + ".wav")).string());
  EXPECT_EQ(stream->Open(0, 2), standin::kErrFileAccess);
  EXPECT_FALSE(stream->openForReading());
}

TEST_F(HostStreamsTest, WritingCreatesOrTruncatesTheFile) {
  TempFile file("host-streams-target");
  file.write(pattern(500));
  Ref<standin::FileStream> stream = fileStream(file.path());
  ASSERT_EQ(stream->Open(2, 0), kStatusOk);
  EXPECT_TRUE(stream->openForWriting());
  EXPECT_EQ(fs::file_size(file.path()), 0u);
  Bytes got;
  EXPECT_EQ(readAt(*stream, 0, 8, got), kErrNotSupported);
  EXPECT_EQ(stream->Flush(), kStatusOk);
  EXPECT_EQ(stream->Close(), kStatusOk);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamFlush), 1u);
}

// Kit users open streams with values of their own: only a first value of 2 writes.
TEST_F(HostStreamsTest, OnlyTheFirstOpenValue2OpensForWriting) {
  TempFile file("host-streams-open");
  const Bytes bytes = pattern(500, 4);
  file.write(bytes);
  for (const std::uint32_t first : {0u, 1u, 3u, 0x80000002u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(first);
    Ref<standin::FileStream> stream = fileStream(file.path());
    ASSERT_EQ(stream->Open(first, 2), kStatusOk);
    EXPECT_TRUE(stream->openForReading());
    EXPECT_FALSE(stream->openForWriting());
    Bytes got;
    EXPECT_EQ(readAt(*stream, 490, 10, got), kStatusOk);
    EXPECT_EQ(got, Bytes(bytes.begin() + 490, bytes.end()));
    EXPECT_EQ(stream->Close(), kStatusOk);
    EXPECT_EQ(fs::file_size(file.path()), 500u);
  }
  auto memory = Ref<standin::MemoryStream>::adopt(
      new standin::MemoryStream(host.watch(), std::make_shared<const Bytes>(bytes)));
  ASSERT_EQ(memory->Open(1, 0), kStatusOk);
  EXPECT_TRUE(memory->openForReading());
  ASSERT_EQ(memory->Open(2, 0), kStatusOk);
  EXPECT_TRUE(memory->openForWriting());
}

TEST_F(HostStreamsTest, PlannedFaultsAndTheCallLog) {
  Ref<standin::MemoryStream> stream = openedStream(pattern(100));
  Bytes got;
  host.faults().failNth(HostCall::StreamRead, 1, 0x80041111);
  EXPECT_EQ(readAt(*stream, 0, 10, got), 0x80041111u);
  EXPECT_TRUE(got.empty());
  host.faults().shortReadNth(2);
  EXPECT_EQ(readAt(*stream, 0, 10, got), kErrEndOfStream);
  EXPECT_EQ(got, firstBytes(pattern(100), 5));
  host.faults().failNth(HostCall::StreamRead, 3, 0x80042222);
  host.faults().shortReadNth(3);
  EXPECT_EQ(readAt(*stream, 0, 10, got), 0x80042222u);
  EXPECT_EQ(got.size(), 5u);  // half delivered, and a failure all the same
  host.faults().failNth(HostCall::StreamSetPosition, host.faults().calls(HostCall::StreamSetPosition) + 1);
  EXPECT_EQ(stream->SetPosition(50), standin::kInjectedFailure);
  EXPECT_EQ(stream->position(), 5u);

  const std::vector<std::string> log = logOf([&] {
    std::uint32_t value = 0;
    stream->SetPosition(7);
    stream->GetPosition(&value);
    stream->Read(&value, 4, &value);
    stream->Close();
  });
  EXPECT_EQ(log, (std::vector<std::string>{"stream.SetPosition(7)", "stream.GetPosition", "stream.Read(4)",
                                           "stream.Close"}));
}

// The stand-in's streams ship in the kit, and hosts test their readers with them: each
// planned answer must be exactly the one it names.
TEST_F(HostStreamsTest, EachPlannedReadAnswerIsTheOneItNames) {
  const Bytes bytes = pattern(100);
  Bytes got;
  {
    // At the end of the bytes, and planned short: half of what was asked.
    Ref<standin::MemoryStream> stream = openedStream(bytes);
    EXPECT_EQ(readAt(*stream, 95, 10, got), kErrEndOfStream);
    EXPECT_EQ(got, Bytes(bytes.begin() + 95, bytes.end()));
    host.faults().shortReadNth(host.faults().calls(HostCall::StreamRead) + 1);
    EXPECT_EQ(readAt(*stream, 20, 10, got), kErrEndOfStream);
    EXPECT_EQ(got, Bytes(bytes.begin() + 20, bytes.begin() + 25));
    EXPECT_EQ(stream->position(), 25u);
  }
  {
    // A short read that answers 0.
    Ref<standin::MemoryStream> stream = openedStream(bytes);
    host.faults().answerReads(standin::ReadAnswer::ShortAnswersOk);
    EXPECT_EQ(readAt(*stream, 95, 10, got), kStatusOk);
    EXPECT_EQ(got.size(), 5u);
    host.faults().shortReadNth(host.faults().calls(HostCall::StreamRead) + 1);
    EXPECT_EQ(readAt(*stream, 0, 10, got), kStatusOk);
    EXPECT_EQ(got, firstBytes(bytes, 5));
    EXPECT_EQ(readAt(*stream, 0, 10, got), kStatusOk);  // unplanned: all of it
    EXPECT_EQ(got, firstBytes(bytes, 10));
    host.faults().reset();
  }
  {
    // The count overstated: the bytes copied are those asked for (or those left),
    // never more, while the count claims kOverstatement more than asked.
    Ref<standin::MemoryStream> stream = openedStream(bytes);
    host.faults().answerReads(standin::ReadAnswer::OverstatesCount);
    Bytes buffer(10 + standin::kOverstatement, 0xEE);
    std::uint32_t delivered = 0;
    ASSERT_EQ(stream->SetPosition(95), kStatusOk);
    EXPECT_EQ(stream->Read(buffer.data(), 10, &delivered), kErrEndOfStream);
    EXPECT_EQ(delivered, 10 + standin::kOverstatement);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), Bytes(bytes.begin() + 95, bytes.end()));
    EXPECT_EQ(Bytes(buffer.begin() + 5, buffer.end()), Bytes(buffer.size() - 5, 0xEE));
    EXPECT_EQ(stream->position(), 100u);
    ASSERT_EQ(stream->SetPosition(0), kStatusOk);
    EXPECT_EQ(stream->Read(buffer.data(), 10, &delivered), kStatusOk);
    EXPECT_EQ(delivered, 10 + standin::kOverstatement);
    EXPECT_EQ(stream->position(), 10u);
    host.faults().reset();
  }
  {
    // A planned failure that delivers every byte asked all the same.
    Ref<standin::MemoryStream> stream = openedStream(bytes);
    host.faults().answerReads(standin::ReadAnswer::FailureDeliversAll);
    host.faults().failNth(HostCall::StreamRead, host.faults().calls(HostCall::StreamRead) + 1, 0x80043333);
    EXPECT_EQ(readAt(*stream, 30, 10, got), 0x80043333u);
    EXPECT_EQ(got, Bytes(bytes.begin() + 30, bytes.begin() + 40));
    host.faults().reset();
  }
}

TEST_F(HostStreamsTest, TheEndIsTheOpenStreamsSizeAndNothingOnceClosed) {
  Ref<standin::MemoryStream> stream = openedStream(pattern(100));
  std::uint32_t end = 0xDEAD;
  EXPECT_EQ(stream->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, 100u);
  ASSERT_EQ(stream->Close(), kStatusOk);
  end = 0xDEAD;
  EXPECT_EQ(stream->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, 0u);
  std::uint32_t delivered = 0xDEAD;
  std::uint8_t byte = 0;
  EXPECT_EQ(stream->Read(&byte, 1, &delivered), kErrNotSupported);
  EXPECT_EQ(delivered, 0u);
  ASSERT_EQ(stream->Open(0, 0), kStatusOk);
  EXPECT_EQ(stream->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, 100u);
}

TEST_F(HostStreamsTest, TheServicesRefuseWhatTheyDoNotKnow) {
  Ref<IHostStreamService> streams;
  ASSERT_EQ(host.callback().CreateInstance(&kHostServicesClassId, &kIHostStreamServiceId, streams.putVoid()),
            kStatusOk);
  Ref<IFormatIdService> formatIds;
  ASSERT_EQ(host.callback().CreateInstance(&kHostServicesClassId, &kIFormatIdServiceId, formatIds.putVoid()),
            kStatusOk);
  EXPECT_EQ(streams->ServiceOp1(), kErrNotSupported);
  EXPECT_EQ(streams->ServiceOp6(), kErrNotSupported);

  StreamFormatSpec spec{};
  EXPECT_EQ(formatIds->LookupFormatId("kQelCfFormat_AIFF", &spec), kErrNotSupported);
  EXPECT_EQ(spec.formatId, 0u);
  Ref<standin::MemorySource> source = memorySource(pattern(10));
  Ref<IHostStream> stream;
  EXPECT_EQ(streams->OpenSourceStream(source.get(), &spec, stream.put()), kErrNotSupported);
  ASSERT_EQ(formatIds->LookupFormatId("kQelCfFormat_WAV", &spec), kStatusOk);
  EXPECT_EQ(spec.formatId, standin::kWaveFormatId);
  EXPECT_EQ(streams->OpenSourceStream(&host.auxObject(), &spec, stream.put()), kErrNotSupported);
  ASSERT_EQ(streams->OpenSourceStream(source.get(), &spec, stream.put()), kStatusOk);
  ASSERT_TRUE(stream);
  std::uint32_t delivered = 0;
  std::uint8_t byte = 0;
  EXPECT_EQ(stream->Read(&byte, 1, &delivered), kErrNotSupported);  // handed out not opened

  // Targets are the paths the host registered.
  EXPECT_EQ(streams->OpenTargetStream(12345, stream.put()), kErrNotSupported);
  TempFile target("host-streams-out");
  const std::uint32_t value = host.addTarget(target.path());
  EXPECT_NE(value, 0u);
  EXPECT_EQ(*host.targetPath(value), target.path());
  ASSERT_EQ(streams->OpenTargetStream(value, stream.put()), kStatusOk);
  EXPECT_FALSE(fs::exists(target.path()));
  ASSERT_EQ(stream->Open(2, 0), kStatusOk);
  EXPECT_TRUE(fs::exists(target.path()));
  EXPECT_EQ(stream->Close(), kStatusOk);
}

TEST_F(HostStreamsTest, AFileOnDiskReadsThroughTheModule) {
  TempFile file("host-streams-road");
  const Bytes samples = pattern(300000, 8);
  const Bytes bytes = WavBuilder().riff().fmt(pcm(2, 48000, 16)).chunk("LIST", pattern(33), kPad).data(samples).bytes();
  file.write(bytes);
  auto source = Ref<standin::FileSource>::adopt(new standin::FileSource(file.path()));
  EXPECT_EQ(source->name(), file.path());
  ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
  Ref<standin::SoundReceptor> sound = soundReceptor(65536, ReceptorMode::SampleData);
  int calls = 0;
  EXPECT_EQ(pushAll(sound.get(), &calls), kStatusOk);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(delivered, samples);

  // A file that is gone by the time the reader opens it.
  auto missing = Ref<standin::FileSource>::adopt(new standin::FileSource(file.path() + ".gone"));
  ASSERT_EQ(reader->SetSource(missing.get()), kStatusOk);
  EXPECT_EQ(readSound(sound.get(), kSoundReceptorKind), standin::kErrFileAccess);
  sound.reset();
  source.reset();
  missing.reset();
  expectEverythingGivenBack();
}

}  // namespace
}  // namespace wavread_test
