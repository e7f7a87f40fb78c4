// The checking layer's report as a contract: each breach once per rule and operation,
// the repeats and the refusals counted and said, a guide link to a heading that
// exists, the summary lines, the trace switches, and JSON that stays valid whatever
// the message holds. Each case runs in a process of its own and reads its own log.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "check/rule_list.h"
#include "check_log.h"
#include "host/host_services.h"
#include "json_check.h"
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

class ReportContract : public ::testing::Test {
 protected:
  void SetUp() override { useCaseLog(); }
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

TEST_F(ReportContract, RefusedSaysWhetherTheCallWentOn) {
  leaksOnPurpose();  // the reader left alive is the case
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    EXPECT_EQ(made->GetReceptorKindCount(nullptr), kErrNotSupported);
    made.detach();  // never given back: reported at unload, nothing refused
    instance.detach();
  }
  const std::string log = unload();
  const std::vector<std::string> refused = violations("null-argument");
  const std::vector<std::string> passed = violations("live-object");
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
  const ScopedVariable variable("WAVREAD_CHECK_TRACE", "0");
  ::testing::internal::CaptureStderr();
  load();
  {
    Ref<standin::HostInstance> instance;
    Ref<IWavReader> made = reader(instance);
    std::int32_t kinds = 0;
    EXPECT_EQ(made->GetReceptorKindCount(&kinds), kStatusOk);
    EXPECT_EQ(made->QueryState(nullptr), kErrNotSupported);
  }
  const std::string log = unload();
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(linesWith("\"event\":\"call\""), std::vector<std::string>{}) << log;
  EXPECT_EQ(text.find("host -> module"), std::string::npos) << text;
  EXPECT_EQ(violations("null-argument").size(), 1u) << log;
}

TEST_F(ReportContract, TheJsonTraceHasEveryCallWithItsArguments) {
  const ScopedVariable variable("WAVREAD_CHECK_TRACE", "json");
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
}

TEST_F(ReportContract, TheTextTraceGoesToStandardErrorAndTheLogKeepsJsonAlone) {
  const ScopedVariable variable("WAVREAD_CHECK_TRACE", "text");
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
}

// A message with a backslash (every Windows path), control bytes and bytes that are
// not UTF-8: the module's path that cannot be loaded is said in the report.
TEST_F(ReportContract, EveryLineIsJsonWhateverTheMessageHolds) {
  const std::string name = std::string(WAVREAD_CHECK_LOGS) + "/no\\such\x01\x1f\x7f" + "folder\xff\xfe\xc3\x28\xe2\x82/WAVRead";
  const ScopedVariable variable("WAVREAD_CHECK_MODULE", name);
  std::string error;
  EXPECT_FALSE(host->load(layerBesideExecutable(standin::moduleBesideExecutable()), &error));
  const std::string log = unload();
  ASSERT_NE(log.find("cannot load the module"), std::string::npos) << log;
  // The house's one JSON encoder: DEL is valid JSON as it stands.
  EXPECT_NE(log.find("no\\\\such\\u0001\\u001F\x7F" "folder\\uFFFD\\uFFFD\\uFFFD(\\uFFFD"), std::string::npos) << log;
}

// The anchors of a Markdown file's headings, as links name them.
std::set<std::string> headingAnchors(const std::string& path) {
  std::set<std::string> anchors;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) != 0) continue;
    const std::size_t text = line.find_first_not_of('#');
    if (text == std::string::npos || line[text] != ' ') continue;
    std::string anchor;
    for (std::size_t i = text + 1; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (std::isalnum(c) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(c));
      else if (c == ' ') anchor += '-';
    }
    anchors.insert(anchor);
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
  for (const Rule& rule : rules) {
    EXPECT_EQ(anchors.count(rule.anchor), 1u) << rule.name << " links #" << rule.anchor << ", no heading of the guide";
    EXPECT_NE(guide.find(std::string("`") + rule.name + "`"), std::string::npos)
        << rule.name << " is missing from the guide's table of rules";
  }
}

}  // namespace
}  // namespace wavread_test
