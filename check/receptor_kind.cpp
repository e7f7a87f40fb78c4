// The receptor kind check of ReadSound, and the kinds the layer has seen tables serve.
#include "check/receptor_kind.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "check/code_memory.h"
#include "check/report.h"
#include "check/shared_state.h"
#include "host/ids.h"

namespace wavread_check {
namespace {

using namespace wavread;

// Slots of a receptor table: the four shared operations follow the three base ones.
constexpr std::size_t kQueryInterfaceSlot = 0;
constexpr std::size_t kReleaseSlot = 2;
constexpr std::size_t kKindSlot = 7;        // GetBuffer, or TakeStream
constexpr std::size_t kSoundSlotCount = 9;  // ... and CommitBuffer

// What a table taught: its kind, the receptor that served, and the words the table
// held up to the kind's first slot (both kinds have them), so that memory rewritten
// as another kind's table is not taken for the table that served.
struct Learnt {
  bool sound;
  const void* servedBy;
  std::array<const void*, kKindSlot + 1> words;
};

struct KindMemory {
  std::mutex mutex;
  std::unordered_map<const void*, Learnt> byTable;
};

SharedState<KindMemory> kinds;

const void* const* tableOf(const void* receptor) { return *static_cast<const void* const* const*>(receptor); }

std::array<const void*, kKindSlot + 1> wordsOf(const void* const* table) {
  std::array<const void*, kKindSlot + 1> words{};
  std::memcpy(words.data(), table, sizeof words);  // the table may lie off its alignment
  return words;
}

// What the module's use of the table showed: 1 sound, 0 stream, -1 nothing (yet, or
// not for the words the table holds now).
int servedAs(const void* const* table) {
  KindMemory& memory = kinds.get();
  const std::lock_guard<std::mutex> lock(memory.mutex);
  const auto found = memory.byTable.find(table);
  if (found == memory.byTable.end() || found->second.words != wordsOf(table)) return -1;
  return found->second.sound ? 1 : 0;
}

enum class Answer : std::uint8_t { Yes, No, CannotAsk };

// Whether the receptor's QueryInterface answers `id`, asked only when its slot, and
// the Release slot of what it answers, hold code.
Answer answers(IReceptor* receptor, const Guid& id) {
  const void* const* table = tableOf(receptor);
  if (lookAtSlots(table + kQueryInterfaceSlot, 1) != CodeLook::Code) return Answer::CannotAsk;
  void* object = nullptr;
  const Status status = receptor->QueryInterface(&id, &object);
  if (status != kStatusOk || object == nullptr) return Answer::No;
  const void* const* answerTable = object == receptor ? table : nullptr;
  if (answerTable == nullptr && lookAtWords(static_cast<const void* const*>(object), 1) == CodeLook::Code)
    answerTable = tableOf(object);
  // The reference the answer carries goes back; an answer whose Release is no code
  // keeps it rather than crash the host.
  if (answerTable != nullptr && lookAtSlots(answerTable + kReleaseSlot, 1) == CodeLook::Code)
    static_cast<IComponent*>(object)->Release();
  return Answer::Yes;
}

const char* kindWord(bool sound) { return sound ? "sound" : "stream"; }

// Said once in the report: the layer cannot see the memory map, so it cannot tell
// code from data in a receptor's table.
void sayMapUnreadable(const std::string& call) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  writeReportLine("{\"event\":\"notice\",\"rule\":null,\"call\":" + jsonString(call) + ",\"message\":" +
                  jsonString("the layer cannot read the process's memory map, so it cannot tell whether a "
                             "receptor's table holds code; such receptors are passed on unjudged") +
                  "}");
}

}  // namespace

void receptorTableServed(const void* receptor, bool soundKind) {
  const void* const* table = tableOf(receptor);
  KindMemory& memory = kinds.get();
  const std::lock_guard<std::mutex> lock(memory.mutex);
  memory.byTable.insert_or_assign(table, Learnt{soundKind, receptor, wordsOf(table)});
}

void receptorGone(const void* receptor) {
  KindMemory* const memory = kinds.peek();
  if (memory == nullptr) return;
  const std::lock_guard<std::mutex> lock(memory->mutex);
  for (auto it = memory->byTable.begin(); it != memory->byTable.end();)
    it = it->second.servedBy == receptor ? memory->byTable.erase(it) : std::next(it);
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
  const void* const* const table = tableOf(receptor);
  std::string why;
  std::string unjudged;
  bool shown = false;  // something the layer saw says the receptor is of the kind
  const int served = servedAs(table);
  if (served == (sound ? 0 : 1)) {
    why = std::string("a receptor whose table served as a ") + kindWord(!sound) + " receptor before";
  } else if (served >= 0) {
    shown = true;
  } else {
    if (sound) {
      std::string notCode;
      bool unknown = false;
      for (std::size_t slot = kKindSlot; slot < kSoundSlotCount; ++slot) {
        const CodeLook look = lookAtSlots(table + slot, 1);
        unknown = unknown || look == CodeLook::Unknown;
        if (look == CodeLook::NotCode) notCode += (notCode.empty() ? "" : " and ") + std::to_string(slot);
      }
      if (!notCode.empty()) {
        why = std::string("a receptor whose table has no GetBuffer and CommitBuffer (its slot") +
              (notCode.size() > 1 ? "s " : " ") + notCode + (notCode.size() > 1 ? " are" : " is") + " not code)";
      } else if (unknown) {
        sayMapUnreadable(call.call());
        unjudged = "the memory map cannot be read";
      } else {
        shown = true;  // the sound kind's slots hold code
      }
    }
    if (why.empty() && unjudged.empty()) {
      const Answer own = answers(receptor, kind);
      if (own == Answer::CannotAsk) {
        if (!shown) unjudged = "its QueryInterface slot holds no code, so it is not asked";
      } else if (own == Answer::Yes) {
        shown = true;
      } else if (answers(receptor, sound ? kStreamReceptorKind : kSoundReceptorKind) == Answer::Yes) {
        why = std::string("a receptor that answers to the ") + kindWord(!sound) + " receptor kind only";
      }
    }
  }
  if (!why.empty()) {
    call.breach(Rule::ReceptorKind,
                call.call() + " with the kind " + guidText(kind) + " (" + kindWord(sound) + " receptor) for " + why,
                true);
    return false;
  }
  if (!shown)
    call.note("receptor " + pointerText(receptor) + " passed on as a " + kindWord(sound) +
              " receptor unjudged: " + (unjudged.empty() ? "nothing the layer sees tells its kind" : unjudged));
  return true;
}

}  // namespace wavread_check
