// The rules of the host's side of the contract that the layer checks (made from the
// list in check/rule_list.h) and the once-per-breach report of a breach.
#pragma once

#include <cstdint>
#include <string>

#include "check/rule_list.h"

namespace wavread_check {

enum class Rule : std::uint8_t {
#define WAVREAD_CHECK_RULE_ENUMERATOR(id, name, anchor, words) id,
  WAVREAD_CHECK_RULES(WAVREAD_CHECK_RULE_ENUMERATOR)
#undef WAVREAD_CHECK_RULE_ENUMERATOR
  Count
};

struct RuleInfo {
  const char* name;    // the report's "rule"
  const char* anchor;  // the heading of docs/host-guide.md that writes it
  const char* words;   // the rule in words
};

const RuleInfo& ruleInfo(Rule rule);

// Reports a breach of `rule` by `call` (such as "IWavReader#2.ReadSound"), once for
// each rule and `key` (by default the call's operation): a host that repeats a mistake
// in a loop reads one line for it. `refused` says that the call did not reach the
// module or the host.
void reportViolation(Rule rule, const std::string& call, const std::string& message, bool refused,
                     const std::string& key = {});

// Forgets which breaches were reported, when the layer is unloaded.
void freeReported();

// Breaches reported (each counted once) and repeats left unreported.
std::uint32_t violationsReported();
std::uint32_t violationsRepeated();

}  // namespace wavread_check
