// A host callback that leaves the module without returning: what an exception raised
// in the host's own callback does to the module's frames when the host catches it above
// the module (an SEH unwind over frames without handlers skips them just so). Here the
// receptor leaves by longjmp back to the test, since a C++ exception through the
// module, which is built without exceptions, is undefined. Afterwards the host can
// still give the reader no source, release the reader and its instance, and read again;
// under AddressSanitizer nothing of that touches a dead frame.
#include <csetjmp>
#include <string>

#include "support/road_fixture.h"

namespace wavread_test {
namespace {

using standin::HostCall;

std::jmp_buf gJumpBack;

// Calls ReadSound and tells whether a callback jumped back out of it. Kept apart from
// the test body, with nothing on its frame to destroy.
[[gnu::noinline]] bool jumpedOutOfReadSound(IWavReader* reader, IReceptor* receptor, const Guid* kind) {
  if (setjmp(gJumpBack) != 0) return true;
  reader->ReadSound(receptor, kind);
  return false;
}

[[noreturn]] void jumpBack() { std::longjmp(gJumpBack, 1); }

struct LeftCase {
  const char* name;
  HostCall at;
  bool stream;  // a stream receptor, else a sound receptor
  int onCall;   // the ReadSound call in which the receptor leaves
};

class UnwindTest : public RoadTest {};

TEST_F(UnwindTest, AReceptorThatLeavesTheModuleByAJumpLeavesAReaderTheHostCanRelease) {
  const Bytes samples = pattern(10000, 7);
  const Bytes file = canonicalWav(pcm(1, 8000, 8), samples);
  const LeftCase cases[] = {
      {"the negotiation", HostCall::ReceptorNegotiateFormat, false, 1},
      {"the description", HostCall::ReceptorSetDescription, false, 1},
      {"the first piece's buffer", HostCall::ReceptorGetBuffer, false, 1},
      {"a later piece's buffer", HostCall::ReceptorGetBuffer, false, 2},
      {"the first commit", HostCall::ReceptorCommitBuffer, false, 1},
      {"the last commit", HostCall::ReceptorCommitBuffer, false, 3},
      {"the stream's hand-over", HostCall::ReceptorTakeStream, true, 1},
  };
  // After the jump the host: gives the reader no source and releases everything; or
  // gives the source again and reads the file whole before releasing.
  for (const bool readAgain : {false, true}) {
    for (const LeftCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (readAgain ? ", then read again" : ", then released"));
      reader = makeInterface<IWavReader>(kIWavReaderId);
      auto source = memorySource(file);
      ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
      auto sound = soundReceptor(4096, ReceptorMode::SampleData);
      auto stream = streamReceptor(ReceptorMode::SampleData);
      IReceptor* const receptor = c.stream ? static_cast<IReceptor*>(stream.get()) : sound.get();
      const Guid* const kind = c.stream ? &kStreamReceptorKind : &kSoundReceptorKind;
      for (int call = 1; call < c.onCall; ++call) ASSERT_EQ(readSound(receptor, *kind), kStatusContinue);
      if (c.stream)
        stream->reenterAt(c.at, jumpBack);
      else
        sound->reenterAt(c.at, jumpBack);
      ASSERT_TRUE(jumpedOutOfReadSound(reader.get(), receptor, kind));

      if (readAgain) {
        ASSERT_EQ(reader->SetSource(source.get()), kStatusOk);
        delivered.clear();
        EXPECT_EQ(pushAll(sound.get()), kStatusOk);
        EXPECT_EQ(delivered, samples);
      }
      // The call that walked the dead frames' records before.
      EXPECT_EQ(reader->SetSource(nullptr), kStatusOk);
      stream->dropStream();
      sound.reset();
      stream.reset();
      source.reset();
      expectEverythingGivenBack();
    }
  }
  // And the instance itself goes (the fixture's end checks the host's counts).
  instance.reset();
}

}  // namespace
}  // namespace wavread_test
