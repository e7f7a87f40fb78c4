// The delivery road through the real module: pushed and streamed bytes alike, in
// both modes and any piece size; the description alone; a function that ends the
// delivery; a refusal worded with the tool's reason.
#include <gtest/gtest.h>

#include "scratch_files.h"
#include "tests/support/module_test.h"
#include "tests/support/wav_fixture.h"
#include "tools/files/input_file.h"
#include "tools/session/sound_delivery.h"

namespace wavtools_test {
namespace {

using namespace wavread_test;
using wavhost::Delivery;
using wavhost::DeliveryPlan;
using wavhost::DeliveryRoad;

// Runs deliverSound against the module's host and records what its two callbacks see, so that the
// tests can compare order and content afterwards.
class DeliveryRoadTest : public ModuleTest {
 protected:
  struct Received {
    // Starts as a failure, so a result that was never filled in cannot pass for a delivery.
    wavhost::Expected<Delivery> delivery = wavhost::failure("", "not run");
    int descriptions = 0;
    // Set when a piece arrives while no description has been seen, and never cleared again.
    bool bytesBeforeDescription = false;
    Bytes bytes;
  };

  // `wanted` is the description callback's answer, and false ends the delivery there. `stopAfter`
  // is a byte total: the bytes callback answers false once that many have arrived, which the
  // default puts out of reach.
  Received deliver(const std::string& path, const DeliveryPlan& plan, bool wanted = true,
                   std::size_t stopAfter = SIZE_MAX) {
    Received received;
    wavhost::InputFile input(path);
    EXPECT_TRUE(input.open());
    received.delivery = wavhost::deliverSound(
        host, input, plan,
        [&](const wavhost::SoundState&) {
          ++received.descriptions;
          return wanted;
        },
        [&](const std::uint8_t* bytes, std::uint32_t count) {
          received.bytesBeforeDescription |= received.descriptions == 0;
          received.bytes.insert(received.bytes.end(), bytes, bytes + count);
          // Checked after the piece is appended, so the piece that reaches the limit is kept: with
          // pieces of 10 and a limit of 30, the third piece answers false and 30 bytes remain.
          return received.bytes.size() < stopAfter;
        });
    return received;
  }

  ScratchFolder folder;
};

TEST_F(DeliveryRoadTest, PushedAndStreamedDeliverTheSameBytesInBothModes) {
  // 1001 bytes divide evenly into pieces of 7, but the whole file of 44 + 1001 = 1045 bytes leaves
  // 2 over, so exact and short last pieces both occur. The other sizes give single bytes, the
  // samples in one piece, and a piece larger than the file.
  const Bytes samples = pattern(1001);
  const Bytes file = canonicalWav(pcm(1, 8000, 8), samples);
  const std::string path = folder.file("tone.wav", file);
  for (const DeliveryRoad road : {DeliveryRoad::Pushed, DeliveryRoad::Stream})
    for (const standin::ReceptorMode mode : {standin::ReceptorMode::SampleData, standin::ReceptorMode::WholeFile})
      for (const std::uint32_t piece : {1u, 7u, 1001u, 65536u}) {
        SCOPED_TRACE(::testing::Message() << (road == DeliveryRoad::Stream ? "stream" : "pushed") << ", "
                                          << (mode == standin::ReceptorMode::WholeFile ? "whole file" : "sample data")
                                          << ", piece " << piece);
        DeliveryPlan plan;
        plan.road = road;
        plan.mode = mode;
        plan.piece = piece;
        const Received received = deliver(path, plan);
        ASSERT_TRUE(received.delivery) << received.delivery.failure().message();
        EXPECT_EQ(received.descriptions, 1);
        EXPECT_FALSE(received.bytesBeforeDescription);
        EXPECT_TRUE(received.delivery->described);
        EXPECT_EQ(received.bytes, mode == standin::ReceptorMode::WholeFile ? file : samples);
        // The promise has to follow the mode as well: 1001 bytes for the sample data, 1045 for the
        // whole file.
        EXPECT_EQ(received.delivery->promised, received.bytes.size());
        EXPECT_EQ(received.delivery->delivered, received.bytes.size());
      }
}

TEST_F(DeliveryRoadTest, APieceOfNoBytesAsksForTheDescriptionAlone) {
  const std::string path = folder.file("tone.wav", canonicalWav(pcm(2, 44100, 16), pattern(400)));
  for (const DeliveryRoad road : {DeliveryRoad::Pushed, DeliveryRoad::Stream}) {
    DeliveryPlan plan;
    plan.road = road;
    // With a piece of 0 the description callback still runs once and the promised length is still
    // 400, although no bytes are delivered.
    plan.piece = 0;
    const Received received = deliver(path, plan);
    ASSERT_TRUE(received.delivery) << received.delivery.failure().message();
    EXPECT_EQ(received.descriptions, 1);
    EXPECT_TRUE(received.bytes.empty());
    EXPECT_EQ(received.delivery->promised, 400u);
  }
  // The file's bytes in memory serve as well as the file.
  DeliveryPlan fromMemory;
  // 12 bytes do not divide into pieces of 5, so the end of the data falls inside a piece.
  fromMemory.piece = 5;
  fromMemory.fileBytes = std::make_shared<const Bytes>(canonicalWav(pcm(1, 8000, 8), pattern(12)));
  // The path still names the file with 400 sample bytes. Receiving the 12-byte pattern proves that
  // the bytes in memory were read in its place.
  const Received received = deliver(path, fromMemory);
  ASSERT_TRUE(received.delivery);
  EXPECT_EQ(received.bytes, pattern(12));
}

TEST_F(DeliveryRoadTest, EitherFunctionEndsTheDeliveryAsASuccess) {
  const std::string path = folder.file("tone.wav", canonicalWav(pcm(1, 8000, 8), pattern(1000)));
  for (const DeliveryRoad road : {DeliveryRoad::Pushed, DeliveryRoad::Stream}) {
    DeliveryPlan plan;
    plan.road = road;
    plan.piece = 10;
    // Refused at the description: the result still counts as a success, with `stopped` set and no
    // bytes received.
    const Received unwanted = deliver(path, plan, false);
    ASSERT_TRUE(unwanted.delivery);
    EXPECT_TRUE(unwanted.delivery->stopped);
    EXPECT_TRUE(unwanted.bytes.empty());
    const Received enough = deliver(path, plan, true, 30);
    ASSERT_TRUE(enough.delivery);
    EXPECT_TRUE(enough.delivery->stopped);
    // Exactly 30 bytes also shows that no further piece is delivered after the callback has said
    // no.
    EXPECT_EQ(enough.bytes, firstBytes(pattern(1000), 30));
  }
}

TEST_F(DeliveryRoadTest, ARefusalComesWorded) {
  // The header is well formed and the 8 bytes are two whole 32-bit samples, so what remains to
  // refuse is the float tag together with a rate above 44100.
  const std::string path = folder.file("float48k.wav", canonicalWav(withTag(pcm(1, 48000, 32), kFloatTag), pattern(8)));
  const Received received = deliver(path, DeliveryPlan{});
  ASSERT_FALSE(received.delivery);
  const wavhost::Failure& failed = received.delivery.failure();
  EXPECT_EQ(failed.status, wavread::kErrBadWaveFile);
  EXPECT_EQ(failed.exitCode, wavhost::kExitFileFailed);
  EXPECT_EQ(failed.subject, path);
  // The message gives the reason and the status code but not the path, which travels separately as
  // the subject.
  EXPECT_EQ(failed.message(), "not a usable WAV file: format tag 3 (IEEE float) at 48000 Hz: this module reads formats "
                              "other than PCM only up to 44100 Hz (0x800412C2)");
  // The refusal comes before the description callback, so a caller has nothing to undo from it.
  EXPECT_EQ(received.descriptions, 0);
}

}  // namespace
}  // namespace wavtools_test
