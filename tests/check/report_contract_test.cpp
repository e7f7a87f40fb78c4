// The checking layer's report as a contract: each breach once per rule and operation,
// the repeats and the refusals counted and said, a guide link to a heading that
// exists, the summary lines, the trace switches, and JSON that stays valid whatever
// the message holds. Each case runs in a process of its own and reads its own log.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "check/rule_list.h"
#include "check_log.h"
#include "host/host_services.h"
#include "json_check.h"
#include "standin/host_object.h"
#include "standin/receptors.h"
#include "standin/sources.h"
#include "standin/standin_host.h"
#include "tests/support/leaks_on_purpose.h"

namespace wavread_test {
namespace {

using namespace wavread;
using standin::Ref;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

std::vector<std::string> linesWith(const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : checkLogLines())
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

// A block the host initialises and ends by hand, with a base table that answers nothing.
std::uint32_t WAVR_CALL answerNothing(void*, const Guid*, void** object) {
  *object = nullptr;
  return kErrNoSuchInterface;
}
std::uint32_t WAVR_CALL countNothing(void*) { return 1; }
const InstanceBaseTable kAnswerNothing = {answerNothing, countNothing, countNothing};

struct Block {
  explicit Block(standin::StandinHost& host) : host_(host), bytes(host.classForm().instanceSize + 16) {
    InstanceHeader header{};
    header.baseTable = &kAnswerNothing;
    header.hostCallback = &host.callback();
    header.hostAllocator = &host.allocator();
    std::memcpy(at(), &header, sizeof header);
  }
  void* at() { return bytes.data() + (16 - reinterpret_cast<std::uintptr_t>(bytes.data()) % 16) % 16; }
  Status get(Ref<IWavReader>& reader) {
    return host_.module().getInterface(at(), &kWavReaderClassId, &kIWavReaderId, reader.putVoid());
  }
  Status get() {
    Ref<IWavReader> reader;
    return get(reader);
  }
  standin::StandinHost& host_;
  std::vector<std::uint8_t> bytes;
};

class ReportContract : public ::testing::Test {
 protected:
  void SetUp() override { useCaseLog(caseLog_); }
  // Loads the layer, after the case set what it reads from the environment.
  void load() {
    std::string error;
    ASSERT_TRUE(host->load(layerBesideExecutable(standin::moduleBesideExecutable()), &error)) << error;
  }
  // Unloads the layer, which writes its summary, and checks that every line parses.
  std::string unload() {
    delete host;
    host = nullptr;
    for (const std::string& line : checkLogLines()) EXPECT_TRUE(isJsonLine(line)) << line;
    return joined(checkLogLines());
  }
  void TearDown() override { delete host; }
  Ref<IWavReader> reader(Ref<standin::HostInstance>& instance) {
    instance = host->createInstance();
    Ref<IWavReader> made;
    EXPECT_EQ(instance->get(kIWavReaderId, made), kStatusOk);
    return made;
  }

  standin::StandinHost* host = new standin::StandinHost;
  std::optional<ScopedVariable> caseLog_;
};

TEST_F(ReportContract, ABreachIsReportedOncePerRuleAndOperationAndItsRepeatsCounted) {
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(made->GetReceptorKindCount(nullptr), kErrNotSupported);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
  }
  const std::string log = unload();
  EXPECT_EQ(violations("null-argument").size(), 2u) << log;
  EXPECT_EQ(count(log, "GetReceptorKindCount with a null count"), 1u) << log;
  const std::vector<std::string> summary = linesWith("\"event\":\"summary\"");
  ASSERT_EQ(summary.size(), 1u) << log;
  EXPECT_NE(summary[0].find("\"violations\":2,\"repeats\":2,\"live\":0"), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].find("2 violations reported, 2 repeats not shown"), std::string::npos) << summary[0];
}

// A refused call and one passed on: TermReaderInstance while an object of the
// instance lives goes on (the object keeps the layer's copy of it). No object is left
// behind, so a later case in the same process finds the module as it was; the block
// is the case's own, since the layer passes no Release of an ended instance on.
TEST_F(ReportContract, RefusedSaysWhetherTheCallWentOn) {
  load();
  {
    Block block(*host);
    ASSERT_EQ(host->classForm().initProc(block.at()), kStatusOk);
    Ref<IWavReader> made;
    ASSERT_EQ(block.get(made), kStatusOk);
    EXPECT_EQ(made->GetReceptorKindCount(nullptr), kErrNotSupported);
    host->classForm().termProc(block.at());
    std::int32_t count = 0;
    EXPECT_EQ(made->GetReceptorKindCount(&count), kStatusOk);
  }
  const std::string log = unload();
  const std::vector<std::string> refused = violations("null-argument");
  const std::vector<std::string> passed = violations("term-with-live-objects");
  ASSERT_EQ(refused.size(), 1u) << log;
  ASSERT_EQ(passed.size(), 1u) << log;
  EXPECT_NE(refused[0].find("\"refused\":true"), std::string::npos) << refused[0];
  EXPECT_NE(passed[0].find("\"refused\":false"), std::string::npos) << passed[0];
}

TEST_F(ReportContract, TheSummaryAtUnloadSaysOneViolation) {
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
  }
  const std::string log = unload();
  const std::vector<std::string> summary = linesWith("\"event\":\"summary\"");
  ASSERT_EQ(summary.size(), 1u) << log;
  EXPECT_NE(summary[0].find("\"violations\":1,\"repeats\":0,\"live\":0"), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].find("\"1 violation reported, 0 repeats not shown, 0 objects left alive\""), std::string::npos)
      << summary[0];
}

TEST_F(ReportContract, TheSummaryAtDllCanUnloadNowListsWhatTheHostHolds) {
  load();
  // The module stays loaded while anything of it lives, so in a program run whole the
  // reader that RefusedSaysWhetherTheCallWentOn leaks on purpose is still here; this
  // case needs a module with nothing alive (ctest runs it in a process of its own).
  if (host->module().canUnloadNow() != kStatusOk) GTEST_SKIP() << "the module holds another case's objects";
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    EXPECT_EQ(host->module().canUnloadNow(), kErrStillInUse);
  }
  EXPECT_EQ(host->module().canUnloadNow(), kStatusOk);
  const std::string log = unload();
  const std::vector<std::string> summary = linesWith("\"call\":\"module.DllCanUnloadNow\"");
  ASSERT_EQ(summary.size(), 1u) << log;
  EXPECT_NE(summary[0].find("\"event\":\"summary\""), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].find("IWavReader#1 of instance#1, 1 reference held, made by DllGetInterface(IWavReader)"),
            std::string::npos)
      << summary[0];
  EXPECT_EQ(violations(), std::vector<std::string>{}) << "a clean host gets no violation and no unload summary";
}

TEST_F(ReportContract, WithTheTraceOffNoCallIsWritten) {
  const ScopedVariable trace("WAVREAD_CHECK_TRACE", "0");
  ::testing::internal::CaptureStderr();
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    std::int32_t kinds = 0;
    EXPECT_EQ(made->GetReceptorKindCount(&kinds), kStatusOk);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
    // A receptor the layer cannot judge, which a trace would name in a note.
    auto source = Ref<IComponent>::adopt(new standin::MemorySource(std::vector<std::uint8_t>(64, 0)));
    EXPECT_EQ(made->SetSource(source.get()), kStatusOk);
    auto receptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(*host, standin::ReceptorMode::SampleData));
    made->ReadSound(receptor.get(), &kStreamReceptorKind);
  }
  const std::string log = unload();
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(linesWith("\"event\":\"call\""), std::vector<std::string>{}) << log;
  EXPECT_EQ(linesWith("\"event\":\"note\""), std::vector<std::string>{}) << log;
  EXPECT_EQ(text.find("host -> module"), std::string::npos) << text;
  EXPECT_EQ(text.find("note"), std::string::npos) << text;
  EXPECT_EQ(violations("null-argument").size(), 1u) << log;
}

TEST_F(ReportContract, TheJsonTraceHasEveryCallWithItsArguments) {
  const ScopedVariable trace("WAVREAD_CHECK_TRACE", "json");
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    Guid kind{};
    EXPECT_EQ(made->GetReceptorKind(1, &kind), kStatusOk);
    EXPECT_EQ(made->PutValue(0x1234, 77), made->PutValue(0x1234, 77));
    std::uint32_t state = 0;
    EXPECT_EQ(made->QueryState(&state), kErrNotSupported);
  }
  const std::string log = unload();
  const std::vector<std::string> kinds = linesWith("\"operation\":\"GetReceptorKind\"");
  ASSERT_EQ(kinds.size(), 1u) << log;
  EXPECT_NE(kinds[0].find("\"arguments\":\"index=1 -> kindId={0D28AD06-1AD0-11D0-A429-000502E85810}\""),
            std::string::npos)
      << kinds[0];
  // Statuses in the house's one vocabulary, with their code.
  EXPECT_NE(kinds[0].find("\"result\":\"ok (0x00000000)\""), std::string::npos) << kinds[0];
  const std::vector<std::string> states = linesWith("\"operation\":\"QueryState\"");
  ASSERT_EQ(states.size(), 1u) << log;
  EXPECT_NE(states[0].find("\"result\":\"notSupported (0x80040001)\""), std::string::npos) << states[0];
  EXPECT_EQ(linesWith("\"arguments\":\"key=0x00001234, value=77\"").size(), 2u) << log;
  EXPECT_EQ(linesWith("\"operation\":\"InitReaderInstance\"").size(), 1u) << log;
  // The module's calls on the instance's base table name the instance.
  for (const char* operation : {"AddRef", "Release"}) {
    const std::vector<std::string> calls = linesWith(std::string("\"operation\":\"") + operation + "\"");
    ASSERT_FALSE(calls.empty()) << operation << "\n" << log;
    EXPECT_NE(calls[0].find("\"direction\":\"module>host\",\"object\":\"instance#1\""), std::string::npos) << calls[0];
  }
}

TEST_F(ReportContract, TheTextTraceGoesToStandardErrorAndTheLogKeepsJsonAlone) {
  const ScopedVariable trace("WAVREAD_CHECK_TRACE", "text");
  ::testing::internal::CaptureStderr();
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
  }
  const std::string log = unload();
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("host -> module  IWavReader#1.QueryState"), std::string::npos) << text;
  EXPECT_EQ(violations("null-argument").size(), 1u) << log;
  EXPECT_EQ(log.find("host -> module"), std::string::npos) << log;
  // Whole lines and nothing else: each one a thread's number, then the call.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("[t", 0), 0u) << line;
    EXPECT_EQ(line.find('\0'), std::string::npos) << line;
  }
  EXPECT_EQ(text.back(), '\n');
}

// A message with a backslash (every Windows path), control bytes and bytes that are
// not UTF-8: the module's path that cannot be loaded is said in the report.
TEST_F(ReportContract, EveryLineIsJsonWhateverTheMessageHolds) {
  const std::string name = std::string(WAVREAD_CHECK_LOGS) + "/no\\such\x01\x1f\x7f" + "folder\xff\xfe\xc3\x28\xe2\x82/WAVRead";
  const ScopedVariable module("WAVREAD_CHECK_MODULE", name);
  std::string error;
  EXPECT_FALSE(host->load(layerBesideExecutable(standin::moduleBesideExecutable()), &error));
  const std::string log = unload();
  ASSERT_NE(log.find("cannot load the module"), std::string::npos) << log;
  // The house's one JSON encoder: DEL is valid JSON as it stands.
  EXPECT_NE(log.find("no\\\\such\\u0001\\u001F\x7F" "folder\\uFFFD\\uFFFD\\uFFFD(\\uFFFD"), std::string::npos) << log;
}

// The host's side of a row: hand-made instance blocks, and receptors that answer
// the stream kind alone.
class StreamOnlyReceptor final : public standin::HostObject<ISoundReceptor> {
 public:
  Status WAVR_CALL QueryInterface(const Guid* id, void** object) override {
    if (!sameGuid(*id, kStreamReceptorKind)) {
      *object = nullptr;
      return kErrNoSuchInterface;
    }
    AddRef();
    *object = this;
    return kStatusOk;
  }
  Status WAVR_CALL AttachStream(IHostStream*) override { return kStatusOk; }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t*,
                                   std::uint32_t, Guid*, std::uint32_t, Guid*) override { return kStatusOk; }
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kStatusOk; }
  Status WAVR_CALL GetBuffer(std::uint32_t, void**, std::uint32_t*) override { return kErrNotSupported; }
  Status WAVR_CALL CommitBuffer(std::uint32_t, std::uint32_t) override { return kStatusOk; }
};

// A line as a row records it: every address "0x?" and every thread numbered by the
// order it first appears in the log ("T1", "T2"), since neither is the same from run
// to run; a thread numbered 0 stays 0, which no thread is.
std::string recorded(const std::string& line, std::vector<std::string>& threads) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (line.compare(i, 2, "0x") == 0) {
      out += "0x?";
      i += 2;
      while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) ++i;
      continue;
    }
    static const std::string kThread = "\"thread\":";
    if (line.compare(i, kThread.size(), kThread) == 0) {
      i += kThread.size();
      std::string number;
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) number += line[i++];
      if (number == "0") {
        out += kThread + "0";
        continue;
      }
      std::size_t at = 0;
      while (at < threads.size() && threads[at] != number) ++at;
      if (at == threads.size()) threads.push_back(number);
      out += kThread + "\"T" + std::to_string(at + 1) + "\"";
      continue;
    }
    out += line[i++];
  }
  return out;
}

std::string violationLine(const char* rule, const char* call, const std::string& message, const char* words,
                          bool refused, const char* anchor, int thread) {
  return std::string("{\"event\":\"violation\",\"rule\":\"") + rule + "\",\"call\":\"" + call + "\",\"message\":\"" +
         message + "\",\"rule_text\":\"" + words + "\",\"refused\":" + (refused ? "true" : "false") +
         ",\"guide\":\"" + kGuideLink + anchor + "\",\"thread\":\"T" + std::to_string(thread) + "\"}";
}

// The report line by line for hosts that break rules in the ways that test its
// once-per-breach key, its counts and its thread numbers: each row on a layer loaded
// for it alone, with a log of its own, against the lines written down here.
TEST_F(ReportContract, TheReportLineByLine) {
  const struct {
    const char* name;
    std::function<void(standin::StandinHost&)> host;
    std::vector<std::string> lines;  // the violations, then the summary
  } rows[] = {
      {"two rules broken by one operation",
       [](standin::StandinHost& host) {
         Block never(host);
         EXPECT_EQ(never.get(), kErrNotSupported);
         Block ended(host);
         ASSERT_EQ(host.classForm().initProc(ended.at()), kStatusOk);
         host.classForm().termProc(ended.at());
         EXPECT_EQ(ended.get(), kErrNotSupported);
         EXPECT_EQ(never.get(), kErrNotSupported);
       },
       {violationLine("interface-before-init", "module.DllGetInterface",
                      "DllGetInterface for IWavReader on the block at 0x?, which InitReaderInstance has not initialised; refused",
                      "DllGetInterface only on an instance that InitReaderInstance has initialised", true,
                      "the-call-sequence", 1),
        violationLine("interface-after-term", "module.DllGetInterface",
                      "DllGetInterface for IWavReader on the block at 0x?, an instance that TermReaderInstance ended; refused",
                      "no DllGetInterface on an instance after TermReaderInstance", true, "the-call-sequence", 1),
        "{\"event\":\"summary\",\"rule\":null,\"violations\":2,\"repeats\":1,\"live\":0,\"message\":\"2 violations "
        "reported, 1 repeats not shown, 0 objects left alive\"}"}},
      {"one mistake on two readers",
       [](standin::StandinHost& host) {
         Ref<standin::HostInstance> instance = host.createInstance();
         auto receptor = Ref<StreamOnlyReceptor>::adopt(new StreamOnlyReceptor);
         Ref<IWavReader> readers[2];  // both alive: two objects, two names
         for (Ref<IWavReader>& reader : readers) {
           ASSERT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
           EXPECT_EQ(reader->ReadSound(receptor.get(), &kSoundReceptorKind), kErrNotSupported);
         }
         EXPECT_NE(readers[0].get(), readers[1].get());
       },
       {violationLine("receptor-kind", "IWavReader#1.ReadSound",
                      "IWavReader#1.ReadSound with the kind {0D28C804-1AD0-11D0-A429-000502E85810} (sound receptor) for "
                      "a receptor that answers to the stream receptor kind only",
                      "ReadSound's receptor is of the kind passed with it", true, "what-each-host-service-must-do", 1),
        "{\"event\":\"summary\",\"rule\":null,\"violations\":1,\"repeats\":1,\"live\":0,\"message\":\"1 violation "
        "reported, 1 repeats not shown, 0 objects left alive\"}"}},
      {"two threads",
       [](standin::StandinHost& host) {
         Ref<standin::HostInstance> instance = host.createInstance();
         Ref<IWavReader> reader;
         ASSERT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
         EXPECT_EQ(reader->GetReceptorKindCount(nullptr), kErrNotSupported);
         std::thread other([&] { EXPECT_EQ(reader->QueryState(nullptr), kErrNotSupported); });
         other.join();
         EXPECT_EQ(reader->QueryValue(1, nullptr), kErrNotSupported);
       },
       {violationLine("null-argument", "IWavReader#1.GetReceptorKindCount",
                      "IWavReader#1.GetReceptorKindCount with a null count, which the module would use",
                      "pointer arguments the module writes or reads are not null", true, "who-owns-what", 1),
        violationLine("null-argument", "IWavReader#1.QueryState",
                      "IWavReader#1.QueryState with a null value, which the module would use",
                      "pointer arguments the module writes or reads are not null", true, "who-owns-what", 2),
        violationLine("null-argument", "IWavReader#1.QueryValue",
                      "IWavReader#1.QueryValue with a null value, which the module would use",
                      "pointer arguments the module writes or reads are not null", true, "who-owns-what", 1),
        "{\"event\":\"summary\",\"rule\":null,\"violations\":3,\"repeats\":0,\"live\":0,\"message\":\"3 violations "
        "reported, 0 repeats not shown, 0 objects left alive\"}"}},
      {"an instance ended under one object the host holds",
       [](standin::StandinHost& host) {
         Block block(host);
         ASSERT_EQ(host.classForm().initProc(block.at()), kStatusOk);
         Ref<IWavReader> reader;
         ASSERT_EQ(block.get(reader), kStatusOk);
         host.classForm().termProc(block.at());
       },
       {violationLine("term-with-live-objects", "module.TermReaderInstance",
                      "TermReaderInstance on instance#1 while its interface objects live (1 still referenced by the "
                      "host; the module's objects hold 2 references on the instance); they keep the layer's copy of it",
                      "TermReaderInstance only once every interface object of the instance is gone", false,
                      "who-owns-what", 1),
        "{\"event\":\"summary\",\"rule\":null,\"violations\":1,\"repeats\":0,\"live\":0,\"message\":\"1 violation "
        "reported, 0 repeats not shown, 0 objects left alive\"}"}},
  };
  for (const auto& r : rows) {
    std::string file;
    for (const char c : std::string(r.name)) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const ScopedVariable log("WAVREAD_CHECK_LOG", std::string(WAVREAD_CHECK_LOGS) + "/ReportContract.rows." + file + ".log");
    removeCheckLog();
    {
      standin::StandinHost rowHost;
      std::string error;
      ASSERT_TRUE(rowHost.load(layerBesideExecutable(standin::moduleBesideExecutable()), &error)) << error;
      r.host(rowHost);
    }
    std::vector<std::string> threads;
    std::vector<std::string> lines;
    for (const std::string& line : checkLogLines()) {
      EXPECT_TRUE(isJsonLine(line)) << line;
      lines.push_back(recorded(line, threads));
    }
    EXPECT_EQ(joined(lines), joined(r.lines)) << r.name;
  }
}

// A refused call has one line in the trace, which says it was refused; a call
// refused before it began is not traced again when its wrapper ends it.
TEST_F(ReportContract, ARefusedCallIsTracedOnce) {
  const ScopedVariable trace("WAVREAD_CHECK_TRACE", "json");
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    auto receptor = Ref<StreamOnlyReceptor>::adopt(new StreamOnlyReceptor);
    EXPECT_EQ(made->ReadSound(receptor.get(), &kSoundReceptorKind), kErrNotSupported);
    EXPECT_EQ(made->GetReceptorKindCount(nullptr), kErrNotSupported);
  }
  const std::string log = unload();
  for (const char* operation : {"ReadSound", "GetReceptorKindCount"}) {
    const std::vector<std::string> calls = linesWith(std::string("\"operation\":\"") + operation + "\"");
    ASSERT_EQ(calls.size(), 1u) << operation << "\n" << log;
    EXPECT_NE(calls[0].find("\"result\":\"notSupported (0x80040001) (refused)\""), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("\"direction\":\"host>module\""), std::string::npos) << calls[0];
  }
}

// WAVREAD_CHECK_LOG names a file that holds lines already: the report goes after them.
TEST_F(ReportContract, AnExistingLogIsAppendedTo) {
  {
    std::ofstream before(checkLogPath());
    before << "a line of an earlier run\n";
  }
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
  }
  delete host;
  host = nullptr;
  const std::vector<std::string> lines = checkLogLines();
  ASSERT_GE(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[0], "a line of an earlier run");
  EXPECT_NE(lines[1].find("\"rule\":\"null-argument\""), std::string::npos) << lines[1];
}

// An empty WAVREAD_CHECK_LOG is no file name: the report goes to standard error, with
// no word of a log that cannot be opened.
TEST_F(ReportContract, AnEmptyLogNameReportsOnStandardError) {
  const ScopedVariable empty("WAVREAD_CHECK_LOG", "");
  ::testing::internal::CaptureStderr();
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
  }
  delete host;
  host = nullptr;
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("{\"event\":\"violation\",\"rule\":\"null-argument\",\"call\":\"IWavReader#1.QueryState\""),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("cannot open the log"), std::string::npos) << said;
}

// A heading's text as a link's anchor.
std::string anchorOf(const std::string& heading) {
  std::string anchor;
  for (const char ch : heading) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(c));
    else if (c == ' ') anchor += '-';
  }
  return anchor;
}

// The anchors of a Markdown file's headings, as links name them.
std::set<std::string> headingAnchors(const std::string& path) {
  std::set<std::string> anchors;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) != 0) continue;
    const std::size_t text = line.find_first_not_of('#');
    if (text == std::string::npos || line[text] != ' ') continue;
    anchors.insert(anchorOf(line.substr(text + 1)));
  }
  return anchors;
}

TEST(ReportGuide, EveryRuleLinksAHeadingOfTheGuideAndIsListedThere) {
  const std::set<std::string> anchors = headingAnchors(WAVREAD_GUIDE);
  ASSERT_GT(anchors.size(), 5u) << WAVREAD_GUIDE;
  std::ifstream in(WAVREAD_GUIDE);
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Rule {
    const char* name;
    const char* anchor;
  };
  const std::vector<Rule> rules = {
#define WAVREAD_TEST_RULE(id, name, anchor, words) {name, anchor},
      WAVREAD_CHECK_RULES(WAVREAD_TEST_RULE)
#undef WAVREAD_TEST_RULE
  };
  // The guide's table of rules names, for each, the heading that writes it.
  std::map<std::string, std::string> whereByRule;
  {
    std::istringstream lines(guide);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("| `", 0) != 0) continue;
      std::vector<std::string> cells;
      for (std::size_t at = 1, next; (next = line.find('|', at)) != std::string::npos; at = next + 1)
        cells.push_back(line.substr(at, next - at));
      if (cells.size() < 3) continue;
      std::string where = cells[cells.size() - 1];
      where = where.substr(where.find_first_not_of(' '));
      where = where.substr(0, where.find_last_not_of(' ') + 1);
      const std::string names = cells[0];
      for (std::size_t at = names.find('`'); at != std::string::npos; at = names.find('`', names.find('`', at + 1) + 1))
        whereByRule[names.substr(at + 1, names.find('`', at + 1) - at - 1)] = anchorOf(where);
    }
  }
  for (const Rule& rule : rules) {
    EXPECT_EQ(anchors.count(rule.anchor), 1u) << rule.name << " links #" << rule.anchor << ", no heading of the guide";
    EXPECT_EQ(whereByRule[rule.name], rule.anchor) << rule.name << ": the guide's table places it under another heading";
    EXPECT_NE(guide.find(std::string("`") + rule.name + "`"), std::string::npos)
        << rule.name << " is missing from the guide's table of rules";
  }
}

}  // namespace
}  // namespace wavread_test
