// The object registry and the reference ledger. Every module object the host gets
// is shown to it through a wrapper of the layer's (a Shown): the host calls the
// wrapper, the wrapper counts the references the host holds and passes the call on.
// Every host object the module gets is lent to it through a wrapper too (a Lent),
// which checks the host's answers. An object handed back across the boundary loses
// its wrapper again, so each side always holds the other side's own pointers, or the
// wrappers the layer made for them.
//
// Wrappers live as long as the layer: the host may call an object after its last
// Release, and the layer must still be there to say so.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/guid.h"

namespace wavread_check {

struct InstanceRecord;

enum class Kind : std::uint8_t {
  // the module's objects
  Registrar, FormatDescriptor, Reader, View, Writer, ClassReceptor,
  // the host's objects
  Allocator, Callback, StreamService, FormatIdService, AuxService, Stream, SoundReceptor,
  StreamReceptor, Registry, Dictionary,
  // an object passed on without a look inside (a source, an auxiliary object)
  Opaque
};

const char* kindName(Kind kind);
// The kind of the module's interface `interfaceId`; Opaque for any other id.
Kind moduleKindOf(const wavread::Guid* interfaceId);

// A module object as the host holds it.
struct Shown {
  void* raw = nullptr;   // the module's object
  void* face = nullptr;  // what the host holds: the wrapper's table
  Kind kind = Kind::Opaque;
  std::uint32_t id = 0;
  InstanceRecord* instance = nullptr;
  std::atomic<std::uint32_t> hostRefs{0};
  std::atomic<bool> released{false};   // the host gave its last reference back
  std::atomic<bool> borrowed{false};   // handed over without a reference (TakeStream)
  std::atomic<std::uint64_t> gained{0};  // stamp of the last reference the host gained
  std::string madeBy;                  // the call that made it (under the ledger's lock)

  std::string label() const { return std::string(kindName(kind)) + "#" + std::to_string(id); }
  const char* name() const { return kindName(kind); }
  virtual ~Shown() = default;
};

// A host object as the module holds it.
struct Lent {
  void* raw = nullptr;
  void* face = nullptr;
  Kind kind = Kind::Opaque;
  std::uint32_t id = 0;
  InstanceRecord* instance = nullptr;

  std::string label() const { return std::string(kindName(kind)) + "#" + std::to_string(id); }
  virtual ~Lent() = default;
  // Called whenever the host hands the object to the module afresh.
  virtual void handedOut() {}
};

// A module object for the host: its wrapper (made on first sight) or, for one of the
// host's own objects coming back, that object. `withReference`: the host gains a
// reference (an out argument); otherwise it is lent for the call (TakeStream).
void* showToHost(void* raw, Kind kind, InstanceRecord* instance, bool withReference, const char* madeBy);
// A host object for the module: its wrapper, or for one of the module's own objects
// coming back, that object. Opaque objects pass unchanged.
void* lendToModule(void* object, Kind kind, InstanceRecord* instance);

// The wrappers behind a pointer, or null when it is not one of the layer's.
Shown* shownObject(const void* face);
Lent* lentObject(const void* face);

// A stamp for each reference the host gains, to tell whether a call gave one.
std::uint64_t nextGainStamp();
std::uint64_t lastGainStamp();

// The module objects the host still holds references on, one line each.
std::vector<std::string> liveObjects();
// The host-held references of one instance's objects.
std::uint32_t liveObjectsOf(const InstanceRecord* record);

// Drops the lent wrappers made for an instance that is gone, and the module objects'
// links to it.
void forgetInstance(const InstanceRecord* record);

// Frees every wrapper and the registry itself, when the layer is unloaded with no
// object left alive (nothing can reach a wrapper any more).
void freeLedger();

}  // namespace wavread_check
