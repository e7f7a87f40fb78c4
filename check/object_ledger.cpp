// The registry of wrappers in both directions and the references the host holds.
#include "check/object_ledger.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "check/host_wrappers.h"
#include "check/instance_records.h"
#include "check/module_wrappers.h"
#include "check/shared_state.h"
#include "host/ids.h"

namespace wavread_check {
namespace {

// Keeps the wrappers of both directions, each findable by the address its holder uses and by the
// object behind it, so an object crossing again gets the wrapper it had and one coming back loses
// it. `showToHost` and `lendToModule` do the exchange, creating wrappers on first sight. One mutex
// guards the maps, while reference counts and stamps are atomic. Shown wrappers stay until
// `freeLedger`; lent ones go earlier, when `forgetInstance` drops their instance.
struct Ledger {
  std::mutex mutex;
  std::unordered_map<const void*, Shown*> shownByFace;
  // The kind is part of the key because one address may serve two interfaces, and each needs a
  // wrapper with its own table.
  std::map<std::pair<const void*, Kind>, Shown*> shownByRaw;
  std::unordered_map<const void*, Lent*> lentByFace;
  // The instance is part of the key, so a host object lent to two instances has two wrappers and
  // dropping one instance leaves the other's alone.
  std::map<std::tuple<const void*, Kind, const InstanceRecord*>, Lent*> lentByRaw;
  std::uint32_t nextShownId = 1;
  std::uint32_t nextLentId = 1;
};

// On the heap: outlives the static destructors that report, and is freed at unload.
SharedState<Ledger> registry;

Ledger& ledger() { return registry.get(); }

std::atomic<std::uint64_t> stamps{0};

// Relies on the order of the enumeration: the module's kinds come first and `ClassReceptor` is the
// last of them.
bool isModuleKind(Kind kind) { return kind <= Kind::ClassReceptor; }

}  // namespace

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Registrar: return "IRegistrar";
    case Kind::FormatDescriptor: return "IFormatDescriptor";
    case Kind::Reader: return "IWavReader";
    case Kind::View: return "ISoundDataStream";
    case Kind::Writer: return "IWavWriter";
    case Kind::ClassReceptor: return "ISoundReceptor(module)";
    case Kind::Allocator: return "IHostAllocator";
    case Kind::Callback: return "IHostCallback";
    case Kind::StreamService: return "IHostStreamService";
    case Kind::FormatIdService: return "IFormatIdService";
    case Kind::AuxService: return "IHostAuxService";
    case Kind::Stream: return "IHostStream";
    case Kind::SoundReceptor: return "ISoundReceptor";
    case Kind::StreamReceptor: return "IStreamReceptor";
    case Kind::Registry: return "IHostRegistry";
    case Kind::Dictionary: return "IHostDictionary";
    case Kind::Opaque: break;
  }
  return "object";
}

Kind moduleKindOf(const wavread::Guid* id) {
  using namespace wavread;
  if (id == nullptr) return Kind::Opaque;
  if (sameGuid(*id, kIRegistrarId)) return Kind::Registrar;
  if (sameGuid(*id, kIFormatDescriptorId)) return Kind::FormatDescriptor;
  if (sameGuid(*id, kIWavReaderId)) return Kind::Reader;
  if (sameGuid(*id, kISoundDataStreamId)) return Kind::View;
  if (sameGuid(*id, kIWavWriterId)) return Kind::Writer;
  if (sameGuid(*id, kISoundReceptorId)) return Kind::ClassReceptor;
  return Kind::Opaque;
}

void* showToHost(void* raw, Kind kind, InstanceRecord* instance, bool withReference, const char* madeBy) {
  if (raw == nullptr) return nullptr;
  Ledger& all = ledger();
  std::unique_lock<std::mutex> lock(all.mutex);
  // Looked up before the kind matters: a host object coming back is returned as the host knows it,
  // and no reference is counted even if `withReference` is set.
  if (const auto lent = all.lentByFace.find(raw); lent != all.lentByFace.end()) return lent->second->raw;
  if (!isModuleKind(kind)) return raw;
  Shown*& slot = all.shownByRaw[{raw, kind}];
  if (slot == nullptr) {
    slot = makeShown(kind, raw);
    if (slot == nullptr) {  // no memory for a wrapper: the host gets the object itself
      // The lookup has already inserted an empty entry, which must not stay behind.
      all.shownByRaw.erase({raw, kind});
      return raw;
    }
    slot->id = all.nextShownId++;
    all.shownByFace[slot->face] = slot;
  }
  Shown* const shown = slot;
  // Set at every showing, since the same address may later hold an object of another instance.
  shown->instance = instance;
  if (withReference) {
    shown->madeBy = madeBy;
    shown->hostRefs.fetch_add(1);
    shown->gained.store(nextGainStamp());
  } else {
    // A borrowed showing adds no count and names the maker only if none is known, while a counted
    // one always replaces the name.
    shown->borrowed.store(true);
    if (shown->madeBy.empty()) shown->madeBy = madeBy;
  }
  shown->released.store(false);
  return shown->face;
}

void* lendToModule(void* object, Kind kind, InstanceRecord* instance) {
  if (object == nullptr) return nullptr;
  Ledger& all = ledger();
  std::unique_lock<std::mutex> lock(all.mutex);
  // Tested before the kind, which is why `backToModule` can pass `Opaque` and still have a wrapper
  // replaced by its object.
  if (const auto shown = all.shownByFace.find(object); shown != all.shownByFace.end()) return shown->second->raw;
  if (kind == Kind::Opaque || isModuleKind(kind)) return object;
  Lent*& slot = all.lentByRaw[{object, kind, instance}];
  if (slot == nullptr) {
    slot = makeLent(kind, object);
    if (slot == nullptr) {
      all.lentByRaw.erase({object, kind, instance});
      return object;
    }
    slot->id = all.nextLentId++;
    slot->instance = instance;
    all.lentByFace[slot->face] = slot;
  }
  Lent* const lent = slot;
  // `handedOut` is virtual and the mutex is not recursive, so it runs unlocked; an override that
  // used the ledger would otherwise block itself.
  lock.unlock();
  lent->handedOut();
  return lent->face;
}

// Finds only the exact address the host was given. The result remains valid after the lock is
// released, because shown wrappers last until `freeLedger`.
Shown* shownObject(const void* face) {
  if (face == nullptr) return nullptr;
  Ledger& all = ledger();
  const std::lock_guard<std::mutex> lock(all.mutex);
  const auto found = all.shownByFace.find(face);
  return found == all.shownByFace.end() ? nullptr : found->second;
}

Lent* lentObject(const void* face) {
  if (face == nullptr) return nullptr;
  Ledger& all = ledger();
  const std::lock_guard<std::mutex> lock(all.mutex);
  const auto found = all.lentByFace.find(face);
  return found == all.lentByFace.end() ? nullptr : found->second;
}

// Adds one to the old value, so the first stamp is 1 and 0 means never gained. If `lastGainStamp`
// gave 7 before a call, a stamp of 8 or more was gained later.
std::uint64_t nextGainStamp() { return stamps.fetch_add(1) + 1; }
std::uint64_t lastGainStamp() { return stamps.load(); }

// A line reads, for example, "IWavReader#3 of instance#1, 2 references held, made by
// QueryInterface".
std::vector<std::string> liveObjects() {
  Ledger& all = ledger();
  const std::lock_guard<std::mutex> lock(all.mutex);
  std::vector<std::pair<std::uint32_t, std::string>> found;
  for (const auto& [face, shown] : all.shownByFace) {
    const std::uint32_t refs = shown->hostRefs.load();
    if (refs == 0) continue;
    found.emplace_back(shown->id, shown->label() + " of " + (shown->instance != nullptr ? "instance#" + std::to_string(shown->instance->id) : std::string("no instance")) +
                                      ", " + std::to_string(refs) + (refs == 1 ? " reference" : " references") +
                                      " held, made by " + shown->madeBy);
  }
  // The hash map has no useful order; sorting by id lists the objects in the order they were first
  // shown.
  std::sort(found.begin(), found.end());
  std::vector<std::string> lines;
  for (auto& entry : found) lines.push_back(std::move(entry.second));
  return lines;
}

std::uint32_t liveObjectsOf(const InstanceRecord* record) {
  Ledger& all = ledger();
  const std::lock_guard<std::mutex> lock(all.mutex);
  std::uint32_t count = 0;
  // Counts objects, not references: one object held three times adds 1.
  for (const auto& [face, shown] : all.shownByFace)
    if (shown->instance == record && shown->hostRefs.load() > 0) ++count;
  return count;
}

// Shown wrappers only lose their link, as the host may still call them. Lent ones leave both maps
// under the lock and are destroyed after it, when no lookup can find them.
void forgetInstance(const InstanceRecord* record) {
  Ledger& all = ledger();
  std::vector<Lent*> gone;
  {
    const std::lock_guard<std::mutex> lock(all.mutex);
    for (const auto& [face, shown] : all.shownByFace)
      if (shown->instance == record) shown->instance = nullptr;
    for (auto it = all.lentByRaw.begin(); it != all.lentByRaw.end();) {
      if (std::get<2>(it->first) == record) {
        all.lentByFace.erase(it->second->face);
        gone.push_back(it->second);
        it = all.lentByRaw.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Lent* lent : gone) destroyLent(lent);
}

void freeLedger() {
  Ledger* const all = registry.peek();
  if (all == nullptr) return;
  // Each wrapper stands once in the map by face, so walking that map alone deletes it exactly
  // once. No lock is taken, so no other thread may be using the ledger.
  for (const auto& [face, shown] : all->shownByFace) delete shown;
  for (const auto& [face, lent] : all->lentByFace) destroyLent(lent);
  registry.free();
}

}  // namespace wavread_check
