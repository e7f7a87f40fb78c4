// The ISoundDataStream view over a host stream, driven through its table: the two
// coordinate systems, the cut at the end of the sample data, the pass-throughs and
// the inner stream's references.
#include <algorithm>
#include <string>
#include <vector>

#include "support/road_fixture.h"

namespace wavread_test {
namespace {

constexpr std::uint32_t kDataOffset = 44;
constexpr std::uint32_t kDataLength = 1000;
constexpr std::uint32_t kFileSize = 1100;  // 56 bytes after the sample data

class ViewTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    view = makeInterface<ISoundDataStream>(kISoundDataStreamId);
    file = pattern(kFileSize, 3);
    inner = Ref<standin::MemoryStream>::adopt(new standin::MemoryStream(
        host.watch(), std::make_shared<const Bytes>(file)));
    state().fileDataOffset = kDataOffset;
    state().fileDataLength = kDataLength;
    setWholeFile(false);
  }

  void setWholeFile(bool wholeFile) {
    // The other bits of the flag word are not the view's concern.
    state().modeFlags = wholeFile ? (0x10 | kModeWholeFile) : 0x10;
  }

  // The view with the inner stream attached and opened.
  void attachAndOpen() {
    ASSERT_EQ(view->SetInnerStream(inner.get()), kStatusOk);
    ASSERT_EQ(view->Open(0, 2), kStatusOk);
  }

  // Reads `count` bytes at view position `at`; returns the count the inner stream
  // was asked for and stores what came in `bytes`.
  std::uint32_t countAskedForRead(std::uint32_t at, std::uint32_t count, Bytes* bytes = nullptr) {
    EXPECT_EQ(view->SetPosition(at), kStatusOk);
    Bytes buffer(count > 8192 ? 8192 : count);
    std::uint32_t got = 0;
    const std::vector<std::string> log = logOf([&] { view->Read(buffer.data(), count, &got); });
    const std::vector<std::uint32_t> reads = readsIn(log);
    EXPECT_EQ(reads.size(), 1u);
    if (bytes != nullptr) *bytes = firstBytes(buffer, got);
    return reads.empty() ? 0xDEADBEEF : reads.front();
  }

  Ref<ISoundDataStream> view;
  Ref<standin::MemoryStream> inner;
  Bytes file;
};

TEST_F(ViewTest, WithoutInnerStreamOnlyItsOwnOperationsAnswer) {
  std::uint32_t value = 77;
  std::uint32_t delivered = 77;
  std::uint8_t buffer[4];
  EXPECT_EQ(view->Open(0, 2), kErrStreamNotSet);
  EXPECT_EQ(view->Close(), kErrStreamNotSet);
  EXPECT_EQ(view->Read(buffer, 4, &delivered), kErrStreamNotSet);
  EXPECT_EQ(view->StreamOp4(1, 2, 3), kErrStreamNotSet);
  EXPECT_EQ(view->StreamOp5(1, 2, 3), kErrStreamNotSet);
  EXPECT_EQ(view->GetPosition(&value), kErrStreamNotSet);
  EXPECT_EQ(view->SetPosition(5), kErrStreamNotSet);
  EXPECT_EQ(view->GetEnd(&value), kErrStreamNotSet);
  EXPECT_EQ(view->Flush(), kErrStreamNotSet);
  EXPECT_EQ(view->StreamOp10(1, 2), kErrStreamNotSet);
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(delivered, 77u);

  EXPECT_EQ(view->SetOwner(reader.get()), kStatusOk);
  EXPECT_EQ(view->StreamOp13(9), kStatusOk);
  EXPECT_EQ(view->StreamOp14(9), kStatusOk);
  EXPECT_EQ(view->StreamOp15(&value), kStatusOk);
  EXPECT_EQ(value, 65536u);
  EXPECT_EQ(view->StreamOp15(nullptr), kErrNotSupported);
}

TEST_F(ViewTest, SampleDataModeCountsFromTheFirstSampleByte) {
  attachAndOpen();
  std::uint32_t end = 0;
  ASSERT_EQ(view->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, kDataLength);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamGetEnd), 0u);  // answered from the instance

  ASSERT_EQ(view->SetPosition(0), kStatusOk);
  EXPECT_EQ(inner->position(), kDataOffset);
  ASSERT_EQ(inner->SetPosition(144), kStatusOk);
  std::uint32_t position = 0;
  ASSERT_EQ(view->GetPosition(&position), kStatusOk);
  EXPECT_EQ(position, 100u);

  Bytes bytes;
  EXPECT_EQ(countAskedForRead(100, 4096, &bytes), 900u);
  EXPECT_EQ(bytes, Bytes(file.begin() + 144, file.begin() + 1044));
  EXPECT_EQ(countAskedForRead(100, 50, &bytes), 50u);
  EXPECT_EQ(bytes, Bytes(file.begin() + 144, file.begin() + 194));
  EXPECT_EQ(countAskedForRead(1000, 4096), 0u);
}

TEST_F(ViewTest, WholeFileModeCountsFromTheFilesFirstByte) {
  setWholeFile(true);
  attachAndOpen();
  std::uint32_t end = 0;
  ASSERT_EQ(view->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, kDataOffset + kDataLength);

  ASSERT_EQ(view->SetPosition(0), kStatusOk);
  EXPECT_EQ(inner->position(), 0u);
  ASSERT_EQ(inner->SetPosition(144), kStatusOk);
  std::uint32_t position = 0;
  ASSERT_EQ(view->GetPosition(&position), kStatusOk);
  EXPECT_EQ(position, 144u);

  // The chunks after the data are never delivered.
  Bytes bytes;
  EXPECT_EQ(countAskedForRead(0, 4096, &bytes), 1044u);
  EXPECT_EQ(bytes, firstBytes(file, 1044));
}

TEST_F(ViewTest, TheModeIsReadAtEveryCall) {
  attachAndOpen();
  ASSERT_EQ(view->SetPosition(10), kStatusOk);
  EXPECT_EQ(inner->position(), 54u);
  setWholeFile(true);
  ASSERT_EQ(view->SetPosition(10), kStatusOk);
  EXPECT_EQ(inner->position(), 10u);
  std::uint32_t end = 0;
  ASSERT_EQ(view->GetEnd(&end), kStatusOk);
  EXPECT_EQ(end, 1044u);
  setWholeFile(false);
  std::uint32_t position = 0;
  ASSERT_EQ(view->GetPosition(&position), kStatusOk);
  EXPECT_EQ(position, 10u - kDataOffset);  // the inner position before the data, translated
}

TEST_F(ViewTest, TheCutNeverWraps) {
  attachAndOpen();
  struct Case {
    const char* name;
    bool wholeFile;
    std::uint32_t at;
    std::uint32_t count;
    std::uint32_t asked;
  } cases[] = {
      {"a count that would wrap past the end", false, 100, 0xFFFFFFFF, 900},
      {"a count just short of wrapping", false, 100, 0xFFFFFF00, 900},
      {"the largest count at the start, whole file", true, 0, 0xFFFFFFFF, 1044},
      {"a position past the end", false, 2000, 4096, 0},
      {"a position past the end with a wrapping count", false, 2000, 0xFFFFF000, 0},
      {"a position past the end, whole file", true, 5000, 10, 0},
      {"exactly the rest", false, 999, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setWholeFile(c.wholeFile);
    EXPECT_EQ(countAskedForRead(c.at, c.count), c.asked);
  }
  // The inner stream standing before the sample data: the view's position lies
  // far past its end, and nothing is read.
  setWholeFile(false);
  ASSERT_EQ(inner->SetPosition(10), kStatusOk);
  Bytes buffer(4096);  // room for what a wrapped cut would ask, so the fault shows as a failure
  std::uint32_t got = 99;
  const std::vector<std::string> log = logOf([&] { view->Read(buffer.data(), 16, &got); });
  EXPECT_EQ(readsIn(log), std::vector<std::uint32_t>{0});
  EXPECT_EQ(got, 0u);
}

TEST_F(ViewTest, ReadWithoutAPositionReadsNothing) {
  attachAndOpen();
  ASSERT_EQ(view->SetPosition(0), kStatusOk);
  host.faults().failNth(standin::HostCall::StreamGetPosition, 1, 0x80041234);
  std::uint8_t buffer[16];
  std::uint32_t got = 99;
  EXPECT_EQ(view->Read(buffer, 16, &got), 0x80041234u);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamRead), 0u);
  EXPECT_EQ(got, 99u);
  // The next read goes ahead.
  EXPECT_EQ(view->Read(buffer, 16, &got), kStatusOk);
  EXPECT_EQ(got, 16u);
}

// An inner stream that claims more than it was asked for counts as having delivered
// what was asked: no more than that was lent, and nothing past the end of the view.
TEST_F(ViewTest, ACountDeliveredAboveTheCountAskedIsCutToIt) {
  attachAndOpen();
  host.faults().answerReads(standin::ReadAnswer::OverstatesCount);
  Bytes buffer(4096);
  std::uint32_t got = 0;
  ASSERT_EQ(view->SetPosition(100), kStatusOk);
  EXPECT_EQ(view->Read(buffer.data(), 50, &got), kStatusOk);
  EXPECT_EQ(got, 50u);
  // At the end of the view the inner stream is asked for what remains.
  ASSERT_EQ(view->SetPosition(900), kStatusOk);
  EXPECT_EQ(view->Read(buffer.data(), 4096, &got), kStatusOk);
  EXPECT_EQ(got, 100u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100),
            Bytes(file.begin() + kDataOffset + 900, file.begin() + kDataOffset + kDataLength));
}

TEST_F(ViewTest, InnerFailuresComeBackUnchanged) {
  attachAndOpen();
  std::uint32_t position = 77;
  host.faults().failNth(standin::HostCall::StreamGetPosition, 1, 0x80041111);
  EXPECT_EQ(view->GetPosition(&position), 0x80041111u);
  EXPECT_EQ(position, 77u);  // untouched in sample-data mode
  host.faults().failNth(standin::HostCall::StreamSetPosition, 1, 0x80042222);
  EXPECT_EQ(view->SetPosition(3), 0x80042222u);
  host.faults().failNth(standin::HostCall::StreamRead, 1, 0x80043333);
  std::uint8_t buffer[8];
  std::uint32_t got = 0;
  EXPECT_EQ(view->Read(buffer, 8, &got), 0x80043333u);
  host.faults().failNth(standin::HostCall::StreamOther, 1, 0x80044444);
  EXPECT_EQ(view->StreamOp4(1, 2, 3), 0x80044444u);
  host.faults().failNth(standin::HostCall::StreamFlush, 1, 0x80045555);
  EXPECT_EQ(view->Flush(), 0x80045555u);
}

TEST_F(ViewTest, PassThroughsReachTheInnerStreamUnchanged) {
  ASSERT_EQ(view->SetInnerStream(inner.get()), kStatusOk);
  const std::vector<std::string> log = logOf([&] {
    EXPECT_EQ(view->StreamOp4(1, 0xFFFFFFFF, 3), kStatusOk);
    EXPECT_EQ(view->StreamOp5(4, 5, 6000000), kStatusOk);
    EXPECT_EQ(view->Flush(), kStatusOk);
    EXPECT_EQ(view->StreamOp10(7, 8), kStatusOk);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"stream.StreamOp4(1,4294967295,3)", "stream.StreamOp5(4,5,6000000)",
                                           "stream.Flush", "stream.StreamOp10(7,8)"}));
}

TEST_F(ViewTest, OpenAndCloseReachTheInnerStreamOnce) {
  ASSERT_EQ(view->SetInnerStream(inner.get()), kStatusOk);
  const std::vector<std::string> log = logOf([&] {
    EXPECT_EQ(view->Close(), kStatusOk);  // not opened: nothing passed
    EXPECT_EQ(view->Open(0, 2), kStatusOk);
    EXPECT_EQ(view->Open(5, 6), kStatusOk);  // already opened
    EXPECT_EQ(view->Close(), kStatusOk);
    EXPECT_EQ(view->Close(), kStatusOk);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"stream.Open(0,2)", "stream.Close"}));

  // A failed inner Open still marks the view opened.
  host.faults().failNth(standin::HostCall::StreamOpen, 2, 0x80046666);
  EXPECT_EQ(view->Open(0, 2), 0x80046666u);
  EXPECT_EQ(view->Open(0, 2), kStatusOk);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamOpen), 2u);
  // A failed inner Close still marks it closed.
  host.faults().failNth(standin::HostCall::StreamClose, 2, 0x80047777);
  EXPECT_EQ(view->Close(), 0x80047777u);
  EXPECT_EQ(view->Close(), kStatusOk);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamClose), 2u);
}

TEST_F(ViewTest, ASecondInnerStreamReplacesTheFirst) {
  auto second = Ref<standin::MemoryStream>::adopt(
      new standin::MemoryStream(host.watch(), std::make_shared<const Bytes>(file)));
  ASSERT_EQ(view->SetInnerStream(inner.get()), kStatusOk);
  EXPECT_EQ(inner->refs(), 2u);
  ASSERT_EQ(view->Open(0, 2), kStatusOk);
  ASSERT_EQ(view->SetInnerStream(second.get()), kStatusOk);
  EXPECT_EQ(inner->refs(), 1u);
  EXPECT_EQ(second->refs(), 2u);
  EXPECT_TRUE(inner->openForReading());  // the first is not closed
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamClose), 0u);
  // The view is not opened: its Open reaches the second stream.
  EXPECT_FALSE(second->openForReading());
  ASSERT_EQ(view->Open(0, 2), kStatusOk);
  EXPECT_TRUE(second->openForReading());
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamOpen), 2u);
}

TEST_F(ViewTest, NoInnerStreamReleasesTheOldOneAndLeavesTheViewEmpty) {
  ASSERT_EQ(view->SetInnerStream(inner.get()), kStatusOk);
  ASSERT_EQ(view->Open(0, 2), kStatusOk);
  ASSERT_EQ(view->SetInnerStream(nullptr), kStatusOk);
  EXPECT_EQ(inner->refs(), 1u);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamClose), 0u);
  std::uint32_t value = 7;
  std::uint8_t buffer[4];
  EXPECT_EQ(view->Open(0, 2), kErrStreamNotSet);
  EXPECT_EQ(view->Read(buffer, sizeof(buffer), &value), kErrStreamNotSet);
  EXPECT_EQ(view->GetPosition(&value), kErrStreamNotSet);
  EXPECT_EQ(view->GetEnd(&value), kErrStreamNotSet);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(host.faults().calls(standin::HostCall::StreamOpen), 1u);
}

TEST_F(ViewTest, TheSameInnerStreamAgainWhileTheViewHoldsTheLastReference) {
  ASSERT_EQ(view->SetInnerStream(inner.get()), kStatusOk);
  standin::MemoryStream* const only = inner.detach();
  only->Release();  // the view's reference is the last one
  ASSERT_EQ(only->refs(), 1u);
  ASSERT_EQ(view->SetInnerStream(only), kStatusOk);
  EXPECT_EQ(only->refs(), 1u);
  ASSERT_EQ(view->Open(0, 2), kStatusOk);
  std::uint32_t end = 0;
  EXPECT_EQ(view->GetEnd(&end), kStatusOk);
  std::uint8_t buffer[4];
  std::uint32_t got = 0;
  ASSERT_EQ(view->SetPosition(0), kStatusOk);
  EXPECT_EQ(view->Read(buffer, 4, &got), kStatusOk);
  EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(file.begin() + 44, file.begin() + 48));
  view.reset();
  expectEverythingGivenBack();
}

TEST_F(ViewTest, TheLastReleaseGivesBackTheInnerStreamWithoutClosingIt) {
  attachAndOpen();
  EXPECT_EQ(inner->refs(), 2u);
  const std::vector<std::string> log = logOf([&] { view.reset(); });
  EXPECT_TRUE(readsIn(log).empty());
  EXPECT_EQ(std::count(log.begin(), log.end(), "stream.Close"), 0);
  EXPECT_EQ(inner->refs(), 1u);
  EXPECT_TRUE(inner->openForReading());
  inner.reset();
  expectEverythingGivenBack();
}

TEST_F(ViewTest, OperationsStandAtTheHostStreamsPlaces) {
  attachAndOpen();
  // The view serves wherever a host stream is expected: GetPosition is the sixth
  // operation after the base three, SetPosition the seventh, GetEnd the eighth.
  using PositionFn = Status(WAVR_CALL*)(void*, std::uint32_t*);
  using SetPositionFn = Status(WAVR_CALL*)(void*, std::uint32_t);
  using Op15Fn = Status(WAVR_CALL*)(void*, std::uint32_t*);
  EXPECT_EQ(tableEntry<SetPositionFn>(view.get(), 3 + 6)(view.get(), 20), kStatusOk);
  EXPECT_EQ(inner->position(), 64u);
  std::uint32_t value = 0;
  EXPECT_EQ(tableEntry<PositionFn>(view.get(), 3 + 5)(view.get(), &value), kStatusOk);
  EXPECT_EQ(value, 20u);
  EXPECT_EQ(tableEntry<PositionFn>(view.get(), 3 + 7)(view.get(), &value), kStatusOk);
  EXPECT_EQ(value, kDataLength);
  EXPECT_EQ(tableEntry<Op15Fn>(view.get(), 3 + 14)(view.get(), &value), kStatusOk);
  EXPECT_EQ(value, 65536u);
}

}  // namespace
}  // namespace wavread_test
