// The rules table and the once-per-breach report.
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

constexpr const char* kGuide = "docs/host-guide.md";

const std::array<RuleInfo, static_cast<std::size_t>(Rule::Count)> kRules = {{
    {"instance-header", "#the-call-sequence",
     "the host fills the header (base table, hostCallback, hostAllocator) before InitReaderInstance"},
    {"instance-block", "#record-layouts",
     "the instance block has the size DllGetClassForm gives and is aligned to the pointer size"},
    {"interface-before-init", "#the-call-sequence",
     "DllGetInterface only on an instance that InitReaderInstance has initialised"},
    {"interface-after-term", "#the-call-sequence",
     "no DllGetInterface on an instance after TermReaderInstance"},
    {"term-with-live-objects", "#who-owns-what",
     "TermReaderInstance only once every interface object of the instance is gone"},
    {"call-after-release", "#who-owns-what", "no call on an object after its last Release"},
    {"release-beyond-references", "#who-owns-what",
     "Release only a reference the host holds (an object handed over by TakeStream comes with none)"},
    {"live-object", "#who-owns-what", "every reference the host got is given back before the module is unloaded"},
    {"null-argument", "#who-owns-what", "pointer arguments the module writes or reads are not null"},
    {"receptor-kind", "#what-each-host-service-must-do",
     "ReadSound's receptor is of the kind passed with it"},
    {"allocator-block", "#what-each-host-service-must-do",
     "Alloc answers a block aligned at least to the pointer size, or null"},
    {"null-object", "#what-each-host-service-must-do",
     "a host call that answers 0 stores an object in its out argument"},
    {"stream-delivered-more", "#what-each-host-service-must-do",
     "a stream's Read delivers at most the count asked"},
    {"stream-position", "#what-each-host-service-must-do",
     "a stream's position moves by the bytes read and to the position set"},
    {"buffer-lent", "#what-each-host-service-must-do",
     "GetBuffer answering 0 lends a buffer, and room in it at least every other piece"},
    {"query-interface-reference", "#who-owns-what",
     "a QueryInterface answer carries a reference for the caller"},
    {"concurrent-calls", "#limits-a-host-must-respect",
     "one instance, and the objects of one instance, are called from one thread at a time"},
}};

struct Seen {
  std::mutex mutex;
  std::set<std::pair<int, std::string>> keys;
};

SharedState<Seen> seenKeys;  // freed at unload

Seen& seen() { return seenKeys.get(); }

std::atomic<std::uint32_t> reported{0};
std::atomic<std::uint32_t> repeated{0};

}  // namespace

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
                     ",\"guide\":" + jsonString(std::string(kGuide) + info.section) +
                     ",\"thread\":" + std::to_string(threadNumber()) + "}";
  writeReportLine(line);
}

void freeReported() { seenKeys.free(); }

std::uint32_t violationsReported() { return reported.load(); }
std::uint32_t violationsRepeated() { return repeated.load(); }

}  // namespace wavread_check
