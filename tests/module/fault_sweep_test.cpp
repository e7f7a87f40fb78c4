// Every host call of each road made to fail in turn: the allocator answering null, a
// service, stream or receptor operation answering a failure, a read delivering
// short. The step in which the failure falls must answer what that failure calls
// for, the road must come to its end once the host stops failing, and when the host
// has given back its own references nothing of the module's or the host's may be left.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/receptors.h"
#include "standin/registry.h"
#include "standin/sources.h"
#include "support/module_test.h"
#include "support/wav_fixture.h"

namespace wavread_test {
namespace {

using standin::HostCall;
using standin::ReceptorMode;

constexpr Status kInjected = standin::kInjectedFailure;

// A status as the messages show it: in hex.
struct Hex {
  Status value;
  bool operator==(const Hex&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Hex& status) {
    return out << "0x" << std::hex << std::uppercase << status.value << std::dec;
  }
};

// A file whose scan takes every kind of step: the form type, a format chunk with an
// extension that is read, a chunk that is passed over, and the data chunk last.
Bytes sweptFile() {
  return WavBuilder()
      .riff()
      .fmt(extensibleFormat(2, 44100, 16, 16, 3))
      .chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 1, 0, 0, 0, 'x'}, kPad)
      .data(pattern(600))
      .bytes();
}

// The failure planned for one run, as the step it falls in sees it.
struct Fault {
  HostCall call;
  bool shortRead;
  bool inScan;      // one of the chunk scan's stream calls
  bool lastOfScan;  // the scan's last call: every chunk has been met, so its failure is passed on
};

// How a step answers a failing host call beyond the rules all steps share.
struct StepRules {
  // Calls that only hand something over or finish something: their status is not
  // looked at, so the step answers as it does without a fault.
  std::vector<HostCall> unconsulted;
  // What the step answers when one of its reads (outside the scan) delivers short.
  std::optional<Status> onShortRead;
  // The step answers a short read with the stream's own status, which is 0 when the
  // streams answer short reads so.
  bool passesReadStatus = false;
};

// The allocator's null is kErrOutOfMemory; a scan that fails before it has met
// every chunk refuses the file; any other failure is passed on unchanged.
Status expectedStatus(const StepRules& rules, const Fault& fault, Status withoutFault,
                      standin::ReadAnswer answer) {
  if (fault.call == HostCall::Alloc) return kErrOutOfMemory;
  if (fault.inScan) return fault.lastOfScan && !fault.shortRead ? kInjected : kErrBadWaveFile;
  if (std::find(rules.unconsulted.begin(), rules.unconsulted.end(), fault.call) !=
      rules.unconsulted.end())
    return withoutFault;
  if (fault.shortRead && rules.passesReadStatus && answer == standin::ReadAnswer::ShortAnswersOk)
    return kStatusOk;
  if (fault.shortRead) return rules.onShortRead.value_or(kInjected);
  return kInjected;
}

// One run of a road: without faults it learns the road's host calls and the status
// of each step; with the k-th host call failing it checks the step that call falls in.
class RoadRun {
 public:
  struct StepRecord {
    std::string name;
    Status status;
  };

  // The run that learns.
  explicit RoadRun(standin::WatchedHost& host) : host(host) {}
  // The run in which call `k` (from 1) fails, after `clean` learned the road.
  RoadRun(standin::WatchedHost& host, const RoadRun& clean, std::uint64_t k, bool shortRead)
      : host(host), clean_(&clean), k_(k), shortRead_(shortRead) {}

  // Runs one step of the road and returns its status.
  Status step(const std::string& name, const StepRules& rules,
              const std::function<Status()>& operation) {
    standin::FaultPlan& faults = host.faults();
    const std::uint64_t before = faults.totalCalls();
    const Status status = operation();
    const std::uint64_t after = faults.totalCalls();
    const std::size_t index = steps_++;
    if (clean_ == nullptr) {
      records_.push_back({name, status});
      return status;
    }
    if (struck_) return status;
    if (index >= clean_->records_.size() || clean_->records_[index].name != name) {
      ADD_FAILURE() << where() << "step " << index << " (" << name
                    << ") was not made without the fault";
      struck_ = true;
      return status;
    }
    const Status withoutFault = clean_->records_[index].status;
    if (k_ > before && k_ <= after) {
      struck_ = true;
      faults.clearFaults();
      const Fault fault = clean_->faultAt(k_, shortRead_);
      EXPECT_EQ(faults.lastInjected(), fault.call)
          << where() << "the call that failed was not the one planned";
      EXPECT_EQ(Hex{status}, Hex{expectedStatus(rules, fault, withoutFault, faults.readAnswer())})
          << where() << "in step " << index << " (" << name << ")";
    } else {
      EXPECT_EQ(Hex{status}, Hex{withoutFault})
          << where() << "step " << index << " (" << name << ") before the fault";
    }
    return status;
  }

  // Whether the planned failure has come; from then on the host fails nothing.
  bool faultHasStruck() const { return struck_; }

  // Where the run stands, for messages.
  std::string where() const {
    if (clean_ == nullptr) return "without faults: ";
    std::ostringstream text;
    text << "call " << k_ << " (" << standin::hostCallName(clean_->trace_[k_ - 1]) << ") failing"
         << (shortRead_ ? " by a short read" : "") << ": ";
    return text.str();
  }

  void learnTrace(std::vector<HostCall> trace) {
    trace_ = std::move(trace);
    markScans();
  }
  const std::vector<HostCall>& trace() const { return trace_; }

  standin::WatchedHost& host;

 private:
  // The scan's calls: the reads and moves that follow the opening of a stream.
  void markScans() {
    inScan_.assign(trace_.size(), false);
    lastOfScan_.assign(trace_.size(), false);
    for (std::size_t open = 0; open < trace_.size(); ++open) {
      if (trace_[open] != HostCall::StreamOpen) continue;
      std::size_t call = open + 1;
      while (call < trace_.size() &&
             (trace_[call] == HostCall::StreamRead || trace_[call] == HostCall::StreamGetPosition ||
              trace_[call] == HostCall::StreamSetPosition)) {
        inScan_[call] = true;
        ++call;
      }
      if (call > open + 1) lastOfScan_[call - 1] = true;
    }
  }

  Fault faultAt(std::uint64_t k, bool shortRead) const {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    return {trace_[at], shortRead, inScan_[at], lastOfScan_[at]};
  }

  const RoadRun* clean_ = nullptr;
  std::uint64_t k_ = 0;
  bool shortRead_ = false;
  bool struck_ = false;
  std::size_t steps_ = 0;
  std::vector<StepRecord> records_;
  std::vector<HostCall> trace_;
  std::vector<bool> inScan_;
  std::vector<bool> lastOfScan_;
};

using Road = std::function<void(RoadRun&)>;

const StepRules kPlainStep{};
// A pushed piece that reads short is the last piece; the view's Close at the end is
// not looked at.
const StepRules kReadSoundStep{{HostCall::StreamClose}, kStatusOk};
// The hand-over moves the view to 0 and hands it over without looking at either.
const StepRules kHandOverStep{{HostCall::StreamSetPosition, HostCall::ReceptorTakeStream},
                              std::nullopt};
// The view passes its inner stream's answer on.
const StepRules kViewReadStep{{}, kErrEndOfStream, true};
// The target stream's Close is not looked at.
const StepRules kWriteTargetStep{{HostCall::StreamClose}, std::nullopt};

Ref<standin::MemorySource> sweptSource() {
  return Ref<standin::MemorySource>::adopt(new standin::MemorySource(sweptFile()));
}

// The bytes a view over the swept file shows in `mode`.
std::uint64_t shownBytes(ReceptorMode mode) {
  return mode == ReceptorMode::WholeFile ? sweptFile().size() : 600;
}

// The reader made, the source set, and ReadSound called with a sound receptor until
// the transfer ends.
Road pushedTransfer(ReceptorMode mode) {
  return [mode](RoadRun& run) {
    Ref<standin::HostInstance> instance = run.host.createInstance();
    Ref<IWavReader> reader;
    if (run.step("DllGetInterface(IWavReader)", kPlainStep,
                 [&] { return instance->get(kIWavReaderId, reader); }) != kStatusOk)
      return;
    auto source = sweptSource();
    EXPECT_EQ(reader->SetSource(source.get()), kStatusOk);
    auto receptor =
        Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(run.host, 256, mode));
    Status status = kStatusContinue;
    for (int call = 0; call < 20 && status != kStatusOk; ++call)
      status = run.step("ReadSound", kReadSoundStep,
                        [&] { return reader->ReadSound(receptor.get(), &kSoundReceptorKind); });
    EXPECT_EQ(Hex{status}, Hex{kStatusOk})
        << run.where() << "the transfer did not end once the host stopped failing";
    EXPECT_LE(receptor->bytesCommitted(), shownBytes(mode)) << run.where();
    reader.reset();
    EXPECT_EQ(source->refs(), 1u) << run.where();
    EXPECT_EQ(receptor->refs(), 1u) << run.where();
    EXPECT_EQ(instance->refs(), 1u) << run.where();
  };
}

// The view handed to a stream receptor and read by the host to its end.
void streamHandOver(RoadRun& run) {
  Ref<standin::HostInstance> instance = run.host.createInstance();
  Ref<IWavReader> reader;
  if (run.step("DllGetInterface(IWavReader)", kPlainStep,
               [&] { return instance->get(kIWavReaderId, reader); }) != kStatusOk)
    return;
  auto source = sweptSource();
  EXPECT_EQ(reader->SetSource(source.get()), kStatusOk);
  auto receptor = Ref<standin::StreamReceptor>::adopt(
      new standin::StreamReceptor(run.host, ReceptorMode::SampleData));
  // A failed preparation, or a hand-over the receptor refused, is tried again.
  for (int call = 0; call < 5 && receptor->stream() == nullptr; ++call) {
    const Status status = run.step("ReadSound", kHandOverStep, [&] {
      return reader->ReadSound(receptor.get(), &kStreamReceptorKind);
    });
    if (status == kStatusOk && receptor->stream() == nullptr) {
      EXPECT_TRUE(run.faultHasStruck()) << run.where() << "no view was kept without a fault";
    }
  }
  ISoundDataStream* const view = receptor->stream();
  ASSERT_NE(view, nullptr) << run.where()
                           << "no view was handed over once the host stopped failing";

  std::vector<std::uint8_t> buffer(256);
  std::uint64_t read = 0;
  for (int round = 0; round < 20; ++round) {
    std::uint32_t delivered = 0;
    const Status status = run.step("view Read", kViewReadStep,
                                   [&] { return view->Read(buffer.data(), 256, &delivered); });
    read += delivered;
    if (status == kErrEndOfStream || (status == kStatusOk && delivered < 256)) break;
  }
  EXPECT_LE(read, shownBytes(ReceptorMode::SampleData)) << run.where();

  EXPECT_EQ(reader->SetSource(nullptr), kStatusOk);
  receptor->dropStream();
  reader.reset();
  EXPECT_EQ(source->refs(), 1u) << run.where();
  EXPECT_EQ(receptor->refs(), 1u) << run.where();
  EXPECT_EQ(instance->refs(), 1u) << run.where();
}

void registration(RoadRun& run) {
  Ref<standin::HostInstance> instance = run.host.createInstance();
  Ref<IRegistrar> registrar;
  if (run.step("DllGetInterface(IRegistrar)", kPlainStep,
               [&] { return instance->get(kIRegistrarId, registrar); }) != kStatusOk)
    return;
  auto registry = Ref<standin::HostRegistry>::adopt(
      new standin::HostRegistry(run.host.watch()));
  run.step("Register", kPlainStep, [&] { return registrar->Register(registry.get(), 7); });
  if (run.faultHasStruck()) {
    EXPECT_EQ(Hex{registrar->Register(registry.get(), 7)}, Hex{kStatusOk})
        << run.where() << "once the host stops failing";
  }
  registrar.reset();
  EXPECT_EQ(registry->refs(), 1u) << run.where();
  EXPECT_EQ(instance->refs(), 1u) << run.where();
}

std::string targetPath() { return ::testing::TempDir() + "wavread_fault_sweep_target.wav"; }

// A writer with the class's own reader as its source, writing one step to a target.
void writeTarget(RoadRun& run) {
  Ref<standin::HostInstance> instance = run.host.createInstance();
  Ref<IWavWriter> writer;
  if (run.step("DllGetInterface(IWavWriter)", kPlainStep,
               [&] { return instance->get(kIWavWriterId, writer); }) != kStatusOk)
    return;
  Ref<IWavReader> reader;
  if (run.step("DllGetInterface(IWavReader)", kPlainStep,
               [&] { return instance->get(kIWavReaderId, reader); }) != kStatusOk)
    return;
  auto source = sweptSource();
  EXPECT_EQ(reader->SetSource(source.get()), kStatusOk);
  EXPECT_EQ(writer->SetSource(reader.get()), kStatusOk);
  const std::uint32_t target = run.host.addTarget(targetPath());
  // The class's receptor lends no buffer, so a delivery into it ends with kErrNotSupported.
  run.step("WriteTarget", kWriteTargetStep, [&] { return writer->WriteTarget(target); });
  if (run.faultHasStruck()) {
    EXPECT_EQ(Hex{writer->WriteTarget(target)}, Hex{kErrNotSupported})
        << run.where() << "once the host stops failing";
  }
  writer.reset();
  reader.reset();
  EXPECT_EQ(source->refs(), 1u) << run.where();
  EXPECT_EQ(instance->refs(), 1u) << run.where();
}

const char* readAnswerName(standin::ReadAnswer answer) {
  switch (answer) {
    case standin::ReadAnswer::Plain: return "";
    case standin::ReadAnswer::ShortAnswersOk: return ", short reads answer 0";
    case standin::ReadAnswer::FailureDeliversAll: return ", failing reads deliver every byte";
    case standin::ReadAnswer::OverstatesCount: return ", reads overstate their counts";
  }
  return "";
}

class FaultSweepTest : public ModuleTest {
 protected:
  // Runs `road` once without faults and then once for every host call failing (and
  // every read delivering short); returns the number of fault points swept.
  std::uint64_t sweep(const char* roadName, const Road& road) {
    RoadRun clean(host);
    host.faults().reset();
    host.faults().recordCalls();
    runChecked(clean, road);
    host.faults().recordCalls(false);
    clean.learnTrace(host.faults().recordedCalls());
    EXPECT_FALSE(clean.trace().empty()) << roadName << " made no host call";

    // A read is judged by the count it delivered, whatever status came with it: a
    // short read that answers 0 and a failing read that delivers every byte asked
    // must call for the same answers as the plain ones.
    const standin::ReadAnswer answers[] = {standin::ReadAnswer::Plain,
                                           standin::ReadAnswer::ShortAnswersOk,
                                           standin::ReadAnswer::FailureDeliversAll};
    std::uint64_t points = 0;
    for (std::uint64_t k = 1; k <= clean.trace().size(); ++k) {
      for (const bool shortRead : {false, true}) {
        const bool isRead = clean.trace()[k - 1] == HostCall::StreamRead;
        if (shortRead && !isRead) continue;
        for (const standin::ReadAnswer answer : answers) {
          if (answer != standin::ReadAnswer::Plain && !isRead) continue;
          SCOPED_TRACE(std::string(roadName) + readAnswerName(answer));
          host.faults().reset();
          host.faults().answerReads(answer);
          host.faults().failOverallNth(k, kInjected, shortRead);
          RoadRun run(host, clean, k, shortRead);
          runChecked(run, road);
          EXPECT_TRUE(run.faultHasStruck()) << run.where() << "the call never came";
          ++points;
        }
      }
    }
    host.faults().reset();
    std::printf("%s: %zu host calls, %llu fault points swept\n", roadName, clean.trace().size(),
                static_cast<unsigned long long>(points));
    return points;
  }

  // The road, then the balance once it has given everything back.
  void runChecked(RoadRun& run, const Road& road) {
    const std::uint32_t hostObjects = standin::liveHostObjects();
    road(run);
    EXPECT_EQ(standin::liveHostObjects(), hostObjects) << run.where() << "host objects left alive";
    EXPECT_EQ(host.allocator().liveBlocks(), 0u) << run.where() << "allocator blocks not freed";
    EXPECT_EQ(host.module().canUnloadNow(), kStatusOk)
        << run.where() << "module objects left alive";
    EXPECT_EQ(host.auxObject().refs(), 1u)
        << run.where() << "references left on the auxiliary object";
    EXPECT_EQ(host.allocator().refs(), 1u) << run.where();
    EXPECT_EQ(host.callback().refs(), 1u) << run.where();
  }
};

TEST_F(FaultSweepTest, EveryHostCallOfEveryRoadFailsInTurn) {
  std::uint64_t points = 0;
  points += sweep("pushed transfer, sample data", pushedTransfer(ReceptorMode::SampleData));
  points += sweep("pushed transfer, whole file", pushedTransfer(ReceptorMode::WholeFile));
  points += sweep("stream hand-over and read", streamHandOver);
  points += sweep("Register", registration);
  points += sweep("WriteTarget with the class's reader", writeTarget);
  std::remove(targetPath().c_str());
  std::printf("fault points swept: %llu\n", static_cast<unsigned long long>(points));
}

}  // namespace
}  // namespace wavread_test
