// The rules of the host's side of the contract that the layer checks: one row per
// rule with the name that reports carry, the section of docs/host-guide.md where the
// rule is written, and what it asks in words.
#pragma once

#include <cstdint>
#include <string>

namespace wavread_check {

enum class Rule : std::uint8_t {
  InstanceHeader,           // header filled before InitReaderInstance
  InstanceBlock,            // block of the catalogue's size, aligned to the pointer size
  InterfaceBeforeInit,      // DllGetInterface on an instance not yet initialised
  InterfaceAfterTerm,       // DllGetInterface on an instance after TermReaderInstance
  TermWithLiveObjects,      // TermReaderInstance while interface objects live
  CallAfterRelease,         // a call on an object after its last Release
  ReleaseBeyondReferences,  // a Release without a reference held
  LiveObject,               // an object still referenced when the layer is unloaded
  NullArgument,             // a null pointer where the module needs one
  ReceptorKind,             // a receptor passed with a kind it does not answer to
  AllocatorBlock,           // an allocator block not aligned to the pointer size
  NullObjectAnswer,         // a host call that answers 0 with no object
  StreamOverDelivery,       // a stream that delivers more bytes than asked
  StreamPosition,           // a stream whose position does not move as asked
  BufferLent,               // GetBuffer answering 0 with no buffer or no capacity
  QueryInterfaceReference,  // a QueryInterface answer without a reference for the caller
  ConcurrentCalls,          // two calls at once on one instance from two threads
  Count
};

struct RuleInfo {
  const char* name;     // the report's "rule"
  const char* section;  // where docs/host-guide.md writes it
  const char* words;    // the rule in words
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
