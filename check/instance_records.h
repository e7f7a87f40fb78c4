// The layer's record of each instance the host initialised. The module gets an
// instance of its own beside the host's (the shadow): the same size, the same body,
// and a header whose base table, hostCallback and hostAllocator lead into the layer,
// so that the module's calls back to the host pass through it too. The two bodies act
// as one memory: whenever the host gets control (a call of the module's to the host,
// the return of a host's call) the bytes the module wrote since the last look go into
// the host's block, and whenever the module gets control again the bytes the host
// wrote go into the shadow. A third copy (the mirror) holds what both last agreed on,
// which tells who wrote what. The record lives from InitReaderInstance until the
// instance ended and no object of it is left.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/records.h"

namespace wavread_check {

struct InstanceRecord {
  std::uint32_t id = 0;
  std::uint8_t* hostBlock = nullptr;
  std::uint8_t* shadow = nullptr;
  std::uint8_t* mirror = nullptr;  // the body both sides last agreed on
  std::uint32_t size = 0;
  wavread::InstanceHeader host{};  // the host's header words at initialisation
  std::atomic<bool> terminated{false};
  // References the module's objects hold on the instance: more than 0 while any lives.
  std::atomic<std::int32_t> moduleRefs{0};
  // The thread calling into the instance right now (0: none), and its nesting depth.
  std::atomic<std::uint32_t> owner{0};
  std::int32_t depth = 0;
  bool retireWhenIdle = false;

  std::string label() const { return "instance#" + std::to_string(id); }
};

// Records a new instance: the shadow is made from the host's block (header words
// copied, body as the host left it). Null when no memory is left.
InstanceRecord* recordInstance(void* hostBlock, std::uint32_t size);
// The live record of a host block, or null.
InstanceRecord* findInstance(const void* hostBlock);
// Whether a host block was an instance that TermReaderInstance ended.
bool wasTerminated(const void* hostBlock);
// Marks the instance ended; its record goes once no object of it is left.
void terminateInstance(InstanceRecord* record);
// Frees the record once the instance ended, no module object holds it and no call is
// in it; the record must not be used after this call.
void retireIfDone(InstanceRecord* record);
// Frees every record and shadow, when the layer is unloaded with no object left alive.
void freeRecords();

// What the module wrote into its body since the last look, into the host's block.
void bodyToHost(InstanceRecord* record);
// What the host wrote into its block's body since the last look, into the shadow.
void bodyToModule(InstanceRecord* record);
// `size` bytes the host wrote at `hostPointer` into the shadow, when they lie in the
// host's block (as shadowToHost gave them).
void hostRangeToShadow(InstanceRecord* record, const void* hostPointer, std::uint32_t size);

// A pointer into the shadow's body as the host sees it (the same offset in its
// block), and back; other pointers unchanged.
void* shadowToHost(const InstanceRecord* record, void* pointer);
void* hostToShadow(const InstanceRecord* record, void* pointer);

// The thread rule: entering fails while another thread is inside the instance.
bool enterInstance(InstanceRecord* record);
void leaveInstance(InstanceRecord* record);

// The record behind a shadow block (its header's second word).
inline InstanceRecord* recordOfShadow(void* shadow) {
  return static_cast<InstanceRecord*>(static_cast<wavread::InstanceHeader*>(shadow)->hostWord1);
}

}  // namespace wavread_check
