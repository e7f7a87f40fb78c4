// The receptor kind check of ReadSound, and the kinds the layer has seen tables serve.
#include "check/receptor_kind.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "check/code_memory.h"
#include "check/shared_state.h"
#include "host/ids.h"

namespace wavread_check {
namespace {

using namespace wavread;

// Slots of a receptor table: the four shared operations follow the three base ones.
constexpr std::size_t kKindSlot = 7;        // GetBuffer, or TakeStream
constexpr std::size_t kSoundSlotCount = 9;  // ... and CommitBuffer

struct KindMemory {
  std::mutex mutex;
  std::unordered_map<const void*, bool> soundByTable;  // true: sound, false: stream
};

SharedState<KindMemory> kinds;

const void* tableOf(const void* receptor) { return *static_cast<const void* const*>(receptor); }

// What the module's use of the table showed: 1 sound, 0 stream, -1 nothing yet.
int servedAs(const void* table) {
  KindMemory& memory = kinds.get();
  const std::lock_guard<std::mutex> lock(memory.mutex);
  const auto found = memory.soundByTable.find(table);
  return found == memory.soundByTable.end() ? -1 : (found->second ? 1 : 0);
}

bool answers(IReceptor* receptor, const Guid& id) {
  void* object = nullptr;
  const Status status = receptor->QueryInterface(&id, &object);
  if (status != kStatusOk || object == nullptr) return false;
  static_cast<IComponent*>(object)->Release();
  return true;
}

const char* kindWord(bool sound) { return sound ? "sound" : "stream"; }

}  // namespace

void receptorTableServed(const void* receptor, bool soundKind) {
  KindMemory& memory = kinds.get();
  const std::lock_guard<std::mutex> lock(memory.mutex);
  memory.soundByTable.emplace(tableOf(receptor), soundKind);
}

void forgetReceptorKinds() { kinds.free(); }

bool receptorAnswersTo(HostCall& call, IReceptor* receptor, const Guid& kind) {
  const bool sound = sameGuid(kind, kSoundReceptorKind);
  if (!sound && !sameGuid(kind, kStreamReceptorKind)) return true;  // not served: only negotiated with
  if (shownObject(receptor) != nullptr) {                            // the module's own receptor
    if (sound) return true;
    call.breach(Rule::ReceptorKind,
                call.call() + " with the stream receptor kind for the class's own receptor, a sound receptor", true);
    return false;
  }
  const void* const table = tableOf(receptor);
  std::string why;
  const int served = servedAs(table);
  if (served == (sound ? 0 : 1)) {
    why = std::string("a receptor whose table served as a ") + kindWord(!sound) + " receptor before";
  } else if (served < 0 && sound &&
             !slotsAreCode(static_cast<const void* const*>(table) + kKindSlot, kSoundSlotCount - kKindSlot)) {
    why = "a receptor whose table has no GetBuffer and CommitBuffer (its slots 7 and 8 are not code)";
  } else if (served < 0 && !answers(receptor, kind) && answers(receptor, sound ? kStreamReceptorKind : kSoundReceptorKind)) {
    why = std::string("a receptor that answers to the ") + kindWord(!sound) + " receptor kind only";
  } else {
    return true;
  }
  call.breach(Rule::ReceptorKind,
              call.call() + " with the kind " + guidText(kind) + " (" + kindWord(sound) + " receptor) for " + why, true);
  return false;
}

}  // namespace wavread_check
