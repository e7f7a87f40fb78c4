// The rules table, made from the one list, and the once-per-breach report.
#include "check/rules.h"

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "check/report.h"
#include "check/shared_state.h"
#include "check/trace.h"

namespace wavread_check {
namespace {

// The guide as the kit installs it, from the install's prefix.
constexpr const char* kGuide = "share/doc/wavread-dev/host-guide.md";

constexpr bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

constexpr std::array<RuleInfo, static_cast<std::size_t>(Rule::Count)> kRules = {{
#define WAVREAD_CHECK_RULE_ROW(id, name, anchor, words) {name, anchor, words},
    WAVREAD_CHECK_RULES(WAVREAD_CHECK_RULE_ROW)
#undef WAVREAD_CHECK_RULE_ROW
}};

// Every row says something: a rule with an empty name, anchor or text does not build.
constexpr bool everyRowFilled() {
  for (const RuleInfo& rule : kRules)
    if (!filled(rule.name) || !filled(rule.anchor) || !filled(rule.words)) return false;
  return true;
}
static_assert(everyRowFilled(), "every rule needs its name, guide anchor and words");

struct Seen {
  std::mutex mutex;
  std::set<std::pair<int, std::string>> keys;
};

SharedState<Seen> seenKeys;  // freed at unload

Seen& seen() { return seenKeys.get(); }

std::atomic<std::uint32_t> reported{0};
std::atomic<std::uint32_t> repeated{0};

}  // namespace

// The index is not checked, so Rule::Count must not be passed.
const RuleInfo& ruleInfo(Rule rule) { return kRules[static_cast<std::size_t>(rule)]; }

void reportViolation(Rule rule, const std::string& call, const std::string& message, bool refused,
                     const std::string& key) {
  std::string onceKey = key;
  if (onceKey.empty()) {
    const std::size_t dot = call.rfind('.');
    onceKey = dot == std::string::npos ? call : call.substr(dot + 1);
  }
  {
    Seen& record = seen();
    const std::lock_guard<std::mutex> lock(record.mutex);
    if (!record.keys.emplace(static_cast<int>(rule), onceKey).second) {
      repeated.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
  reported.fetch_add(1, std::memory_order_relaxed);
  const RuleInfo& info = ruleInfo(rule);
  std::string line = "{\"event\":\"violation\",\"rule\":" + jsonString(info.name) +
                     ",\"call\":" + jsonString(call) + ",\"message\":" + jsonString(message) +
                     ",\"rule_text\":" + jsonString(info.words) +
                     ",\"refused\":" + (refused ? "true" : "false") +
                     ",\"guide\":" + jsonString(std::string(kGuide) + "#" + info.anchor) +
                     ",\"thread\":" + std::to_string(threadNumber()) + "}";
  writeReportLine(line);
}

void freeReported() { seenKeys.free(); }

std::uint32_t violationsReported() { return reported.load(); }
std::uint32_t violationsRepeated() { return repeated.load(); }

}  // namespace wavread_check
