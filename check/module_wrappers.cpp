// The host-facing wrappers of the module's six interfaces.
#include "check/module_wrappers.h"

#include <new>

#include "check/call_scope.h"
#include "check/receptor_kind.h"
#include "host/ids.h"
#include "host/module_interfaces.h"

namespace wavread_check {

using namespace wavread;

// Stands between the host and the module's objects: the host holds a wrapper with the same
// interface, and each call it makes passes through a HostCall that can refuse it before the
// module's object is reached. Objects coming from the host are exchanged on the way in, by
// lendToModule or by the opaque variant here that names no instance, and new module objects in an
// answer are exchanged by showToHost on the way out. The status and the arguments then go to the
// HostCall for reporting. Reference counts, the gain stamp and the instance live in the shared
// Shown part, and makeShown picks the wrapper class for a kind.
void* backToModule(void* object) { return lendToModule(object, Kind::Opaque, nullptr); }

namespace {

// The first word a module out argument held before the call: a value the module left
// untouched stays the host's, and is not taken for one of the module's objects.
template <class T>
bool written(T* before, T* after) {
  return before != after;
}

// The base operations, alike for the six interfaces.
template <class Interface, Kind K>
class ShownObject : public Interface, public Shown {
 public:
  // Two bases make two addresses: face keeps the address of the Interface part, whose table is the
  // one the host has to call. The instance and the reference counts are not set here.
  explicit ShownObject(void* rawObject) {
    raw = rawObject;
    face = static_cast<Interface*>(this);
    kind = K;
  }

  // The module answers into a local variable, so the host's pointer changes only after the answer
  // has been exchanged for the host's view of it. The kind of wrapper follows from the interface
  // id asked for.
  Status WAVR_CALL QueryInterface(const Guid* interfaceId, void** object) override {
    HostCall call(*this, "QueryInterface");
    if (!call.admitted()) return kErrNotSupported;
    // A null out pointer goes on to the module, which decides the status; the path below would
    // have to read through it.
    if (object == nullptr) return call.done(real()->QueryInterface(interfaceId, nullptr));
    void* const before = *object;
    void* answer = before;
    const Status status = real()->QueryInterface(interfaceId, &answer);
    // An untouched value stays as the host had it. A failed call that wrote something, such as
    // null, has that value passed on as it is, with no wrapper made.
    if (written(before, answer))
      *object = status == kStatusOk
                    ? showToHost(answer, moduleKindOf(interfaceId), instance, true, "QueryInterface")
                    : answer;
    return call.done(status, [&](Args& a) { a.guid("interfaceId", interfaceId).returned().pointer("object", *object); });
  }

  // Counts the host's reference in the wrapper as well as in the module's object. The number
  // returned is the module's own count, which can be higher than hostRefs when the module holds
  // references too.
  std::uint32_t WAVR_CALL AddRef() override {
    HostCall call(*this, "AddRef");
    if (!call.admitted()) return 0;
    hostRefs.fetch_add(1);
    // shadowQueryInterface compares this stamp with the one it took before calling the host: a
    // gain stamped 8 against an earlier 7 proves that a reference was made during that call. It is
    // stored before the module is called, together with the count.
    gained.store(nextGainStamp());
    // The host holds a reference again, so an earlier mark of its last release no longer applies.
    released.store(false);
    const std::uint32_t count = real()->AddRef();
    if (tracing()) call.trace(std::to_string(count), [&](Args& a) { a.returned().number("hostReferences", hostRefs.load()); });
    return count;
  }

  // Takes one reference off the host's count before the module hears of it. A release the host has
  // no reference for is reported and answered with 0, and the module's object is left alone.
  std::uint32_t WAVR_CALL Release() override {
    HostCall call(*this, "Release");
    if (!call.admitted()) return 0;
    std::uint32_t held = hostRefs.load();
    do {
      // Checked again on each turn, because a failed exchange reloads held: if two threads release
      // the last reference, one brings 1 down to 0 and the other then finds 0 and ends in the
      // breach.
      if (held == 0) {
        call.breach(Rule::ReleaseBeyondReferences,
                    label() + ".Release without a reference held by the host" +
                        (borrowed.load() ? " (it was handed over without one)" : "") + "; made by " + madeBy,
                    true, label());
        return 0;
      }
    } while (!hostRefs.compare_exchange_weak(held, held - 1));
    // held is the count before this release, so 1 means the host's last reference. The mark is set
    // before the module's Release, in which the object may be destroyed. A borrowed object was
    // handed over without a reference, so running out of references does not mark it.
    if (held == 1 && !borrowed.load()) released.store(true);
    const std::uint32_t count = real()->Release();
    // Uses the local held, not hostRefs, so the number belongs to this release even if another
    // thread has changed the count since.
    if (tracing()) call.trace(std::to_string(count), [&](Args& a) { a.returned().number("hostReferences", held - 1); });
    return count;
  }

 protected:
  // raw is a void pointer, so this cast holds only if it was stored as a pointer to exactly this
  // Interface; makeShown has to be given the kind that fits the object.
  Interface* real() const { return static_cast<Interface*>(raw); }
  // A receptor for the module; the kind decides the table the module calls.
  IReceptor* lendReceptor(IReceptor* receptor, const Guid* kindId) {
    // Any id other than kStreamReceptorKind, and a null id too, leads to the sound receptor.
    const Kind lentKind = kindId != nullptr && sameGuid(*kindId, kStreamReceptorKind) ? Kind::StreamReceptor : Kind::SoundReceptor;
    return static_cast<IReceptor*>(lendToModule(receptor, lentKind, instance));
  }
};

// The registry is the one host object that comes in here, and it is lent with this wrapper's
// instance.
class ShownRegistrar final : public ShownObject<IRegistrar, Kind::Registrar> {
 public:
  using ShownObject::ShownObject;
  Status WAVR_CALL Register(IHostRegistry* registry, std::uint32_t context) override {
    HostCall call(*this, "Register");
    // The checks run from left to right, so a refused call is not examined for missing arguments
    // as well. The same order holds in the methods below.
    if (!call.admitted() || !call.needs(registry, "registry")) return kErrNotSupported;
    const Status status = real()->Register(
        static_cast<IHostRegistry*>(lendToModule(registry, Kind::Registry, instance)), context);
    // Reports the host's own registry pointer, not the lent one, so the report shows the address
    // the host passed.
    return call.done(status, [&](Args& a) { a.pointer("registry", registry).hex("context", context); });
  }
};

// Adds no method to the base operations; the class exists so that its kind and interface table
// match the object.
class ShownFormatDescriptor final : public ShownObject<IFormatDescriptor, Kind::FormatDescriptor> {
 public:
  using ShownObject::ShownObject;
};

// Besides exchanging objects, it remembers the last receptor that ReadSound accepted, because that
// check would otherwise be repeated for each piece of a transfer.
class ShownReader final : public ShownObject<IWavReader, Kind::Reader> {
 public:
  using ShownObject::ShownObject;

  Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) override {
    HostCall call(*this, "GetReceptorKindCount");
    // The pointer is required here because the report below reads the count through it after the
    // module has returned.
    if (!call.admitted() || !call.needs(count, "count")) return kErrNotSupported;
    const Status status = real()->GetReceptorKindCount(count);
    return call.done(status, [&](Args& a) { a.returned().number("count", static_cast<std::uint32_t>(*count)); });
  }
  Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) override {
    HostCall call(*this, "GetReceptorKind");
    // The id is required for index 0 and 1 only. With index 2 and a null kindId the call still
    // reaches the module, so a host that counts past the end gets the module's own status.
    if (!call.admitted() || (index < 2 && !call.needs(kindId, "kindId"))) return kErrNotSupported;
    const Status status = real()->GetReceptorKind(index, kindId);
    // The id is reported only after success; on failure the host's variable may never have been
    // filled.
    return call.done(status, [&](Args& a) {
      a.number("index", index).returned().guid("kindId", status == kStatusOk ? kindId : nullptr);
    });
  }
  // A null source is not refused here; it takes the same way through backToModule as any other.
  Status WAVR_CALL SetSource(IComponent* source) override {
    HostCall call(*this, "SetSource");
    if (!call.admitted()) return kErrNotSupported;
    const Status status = real()->SetSource(static_cast<IComponent*>(backToModule(source)));
    return call.done(status, [&](Args& a) { a.pointer("source", source); });
  }
  Status WAVR_CALL SetAuxObject(IComponent* object) override {
    HostCall call(*this, "SetAuxObject");
    if (!call.admitted()) return kErrNotSupported;
    const Status status = real()->SetAuxObject(static_cast<IComponent*>(backToModule(object)));
    return call.done(status, [&](Args& a) { a.pointer("object", object); });
  }
  Status WAVR_CALL GetAuxObject(IComponent** object) override {
    HostCall call(*this, "GetAuxObject");
    // Required because the report reads the pointer back through object.
    if (!call.admitted() || !call.needs(object, "object")) return kErrNotSupported;
    const Status status = real()->GetAuxObject(object);
    return call.done(status, [&](Args& a) { a.returned().pointer("object", *object); });
  }
  Status WAVR_CALL GetDefaultAuxObject(IComponent** object) override {
    HostCall call(*this, "GetDefaultAuxObject");
    if (!call.admitted() || !call.needs(object, "object")) return kErrNotSupported;
    const Status status = real()->GetDefaultAuxObject(object);
    return call.done(status, [&](Args& a) { a.returned().pointer("object", *object); });
  }
  Status WAVR_CALL QueryValue(std::uint32_t key, std::uint32_t* value) override {
    HostCall call(*this, "QueryValue");
    if (!call.admitted() || !call.needs(value, "value")) return kErrNotSupported;
    // The module's call is an argument of done, so it has finished before the lambda reads the
    // value. This is why the lambda captures by reference: it sees what the module wrote, not what
    // stood there before.
    return call.done(real()->QueryValue(key, value), [&](Args& a) { a.hex("key", key).returned().number("value", *value); });
  }
  Status WAVR_CALL PutValue(std::uint32_t key, std::uint32_t value) override {
    HostCall call(*this, "PutValue");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->PutValue(key, value), [&](Args& a) { a.hex("key", key).number("value", value); });
  }
  Status WAVR_CALL QueryState(std::uint32_t* value) override {
    HostCall call(*this, "QueryState");
    if (!call.admitted() || !call.needs(value, "value")) return kErrNotSupported;
    return call.done(real()->QueryState(value), [&](Args& a) { a.returned().number("value", *value); });
  }
  // Both out pointers must be present. The text is reported by its address, so its contents need
  // not be terminated or even written for the report.
  Status WAVR_CALL QueryText(std::uint32_t key, char* text, std::uint32_t* value) override {
    HostCall call(*this, "QueryText");
    if (!call.admitted() || !call.needs(text, "text") || !call.needs(value, "value")) return kErrNotSupported;
    return call.done(real()->QueryText(key, text, value), [&](Args& a) { a.hex("key", key).pointer("text", text); });
  }
  Status WAVR_CALL Perform(std::uint32_t key) override {
    HostCall call(*this, "Perform");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->Perform(key), [&](Args& a) { a.hex("key", key); });
  }
  // Checks that the receptor answers to the requested kind before the module uses it, then lends
  // it under that kind. For a transfer of ten pieces with an unchanged receptor, the first call
  // runs the check and the other nine take the remembered result.
  Status WAVR_CALL ReadSound(IReceptor* receptor, const Guid* kindId) override {
    HostCall call(*this, "ReadSound");
    if (!call.admitted() || !call.needs(receptor, "receptor") || !call.needs(kindId, "kind")) return kErrNotSupported;
    // A transfer calls ReadSound once a piece with the same receptor: the receptor
    // checked last time, with the same table and kind, on the same instance (the
    // wrapper outlives its object, and a later object at the same address may be of
    // another instance), is not asked again.
    const void* const table = *reinterpret_cast<void* const*>(receptor);
    IReceptor* lent = nullptr;
    // All four must agree. A null receptor was refused above, so the empty memory of a new
    // wrapper, with checkedReceptor_ null, cannot match.
    if (receptor == checkedReceptor_ && table == checkedTable_ && instance == checkedInstance_ &&
        sameGuid(*kindId, checkedKind_)) {
      lent = lentReceptor_;
      // This path skips lendToModule, so the wrapper is told here that it goes out once more.
      // There is none to tell if the receptor was lent without a wrapper.
      if (lentWrapper_ != nullptr) lentWrapper_->handedOut();
    } else {
      // Returns before anything is remembered: a receptor that fails is checked again next time,
      // and the entry of the last accepted one stays whole.
      if (!receptorAnswersTo(call, receptor, *kindId)) return kErrNotSupported;
      lent = lendReceptor(receptor, kindId);
      // These six fields describe one accepted receptor and must change together; a new key beside
      // an old lentReceptor_ would give the module the wrong object.
      checkedReceptor_ = receptor;
      checkedTable_ = table;
      checkedInstance_ = instance;
      checkedKind_ = *kindId;
      lentReceptor_ = lent;
      lentWrapper_ = lentObject(lent);
    }
    const Status status = real()->ReadSound(lent, kindId);
    return call.done(status, [&](Args& a) { a.pointer("receptor", receptor).guid("kind", kindId); });
  }
  // The description may lie inside the host's instance block, while the module works on the
  // shadow. hostToShadow moves such a pointer to the same offset there: offset 0x800 in the host's
  // block becomes offset 0x800 in the shadow, if that is past the header. A description elsewhere
  // keeps its address.
  Status WAVR_CALL ScanWaveChunks(IHostStream* stream, SoundDescription* description) override {
    HostCall call(*this, "ScanWaveChunks");
    if (!call.admitted()) return kErrNotSupported;
    const Status status = real()->ScanWaveChunks(
        static_cast<IHostStream*>(lendToModule(stream, Kind::Stream, instance)),
        static_cast<SoundDescription*>(hostToShadow(instance, description)));
    return call.done(status, [&](Args& a) { a.pointer("stream", stream).pointer("description", description); });
  }
  // Two answers come back, each through a local variable that starts with the host's value, so
  // that one the module did not write can be told apart and left alone.
  Status WAVR_CALL CreateDataView(IComponent* source, ISoundDataStream** view, IHostStream** stream) override {
    HostCall call(*this, "CreateDataView");
    if (!call.admitted() || !call.needs(view, "view") || !call.needs(stream, "stream")) return kErrNotSupported;
    ISoundDataStream* const viewBefore = *view;
    IHostStream* const streamBefore = *stream;
    ISoundDataStream* viewAnswer = viewBefore;
    IHostStream* streamAnswer = streamBefore;
    const Status status =
        real()->CreateDataView(static_cast<IComponent*>(backToModule(source)), &viewAnswer, &streamAnswer);
    // Unlike in QueryInterface, a written view is exchanged even when the call failed; the status
    // is passed along so that showToHost knows which case it has.
    if (written(viewBefore, viewAnswer))
      *view = static_cast<ISoundDataStream*>(showToHost(viewAnswer, Kind::View, instance, status == kStatusOk, "CreateDataView"));
    // makeShown has no class for Kind::Stream: streams are host objects lent to the module, not
    // objects of the module's own.
    if (written(streamBefore, streamAnswer))
      *stream = static_cast<IHostStream*>(showToHost(streamAnswer, Kind::Stream, instance, false, "CreateDataView"));
    return call.done(status, [&](Args& a) { a.pointer("source", source).returned().pointer("view", *view).pointer("stream", *stream); });
  }
  // The two objects go in by different ways: the view through backToModule, the receptor lent as a
  // sound receptor of this instance. The receptor's kind is fixed by the parameter type, so no id
  // is consulted as in ReadSound.
  Status WAVR_CALL TransferPiece(ISoundDataStream* view, ISoundReceptor* receptor, std::uint32_t size,
                                 std::uint32_t* position) override {
    HostCall call(*this, "TransferPiece");
    if (!call.admitted() || !call.needs(view, "view") || !call.needs(receptor, "receptor") ||
        !call.needs(position, "position"))
      return kErrNotSupported;
    const Status status = real()->TransferPiece(
        static_cast<ISoundDataStream*>(backToModule(view)),
        static_cast<ISoundReceptor*>(lendToModule(receptor, Kind::SoundReceptor, instance)), size, position);
    // Position is read after the call, so the report shows where the module left it.
    return call.done(status, [&](Args& a) { a.pointer("view", view).pointer("receptor", receptor).number("size", size).returned().number("position", *position); });
  }

 private:
  // The receptor of the last ReadSound that passed the kind check, and what the module got for it.
  IReceptor* checkedReceptor_ = nullptr;
  // The receptor's first word at the time of the check. Another object placed at the same address
  // with a different table is thereby noticed and checked anew.
  const void* checkedTable_ = nullptr;
  // Compared and never followed, so it may name an instance that has ended.
  const InstanceRecord* checkedInstance_ = nullptr;
  // Kept as a copy, since the host's id may be gone or changed by the next call.
  Guid checkedKind_{};
  IReceptor* lentReceptor_ = nullptr;
  // Null when lentReceptor_ has no wrapper of the layer around it.
  Lent* lentWrapper_ = nullptr;
};

// Most calls carry plain numbers and pass unchanged; the inner stream and the owner are the two
// objects that have to be exchanged on the way in.
class ShownView final : public ShownObject<ISoundDataStream, Kind::View> {
 public:
  using ShownObject::ShownObject;

  Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) override {
    HostCall call(*this, "Open");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->Open(first, second), [&](Args& a) { a.number("first", first).number("second", second); });
  }
  Status WAVR_CALL Close() override {
    HostCall call(*this, "Close");
    if (!call.admitted()) return kErrNotSupported;
    // With no arguments to describe, done gets the status alone.
    return call.done(real()->Close());
  }
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    HostCall call(*this, "Read");
    // The buffer may be missing when count is 0, since nothing is to be stored then. delivered is
    // required in either case, as the report reads it.
    if (!call.admitted() || !call.needs(delivered, "delivered") || (count > 0 && !call.needs(buffer, "buffer")))
      return kErrNotSupported;
    const Status status = real()->Read(buffer, count, delivered);
    // The buffer is reported with the requested count, which can be larger than delivered; the
    // bytes after delivered need not come from this call.
    return call.done(status, [&](Args& a) { a.buffer("buffer", buffer, count).returned().number("delivered", *delivered); });
  }
  Status WAVR_CALL StreamOp4(std::uint32_t a1, std::uint32_t b, std::uint32_t c) override {
    HostCall call(*this, "StreamOp4");
    if (!call.admitted()) return kErrNotSupported;
    // Inside the lambda the name a belongs to the Args object, so the parameter is called a1 and
    // still reported under the name a.
    return call.done(real()->StreamOp4(a1, b, c), [&](Args& a) { a.hex("a", a1).hex("b", b).hex("c", c); });
  }
  Status WAVR_CALL StreamOp5(std::uint32_t a1, std::uint32_t b, std::uint32_t c) override {
    HostCall call(*this, "StreamOp5");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->StreamOp5(a1, b, c), [&](Args& a) { a.hex("a", a1).hex("b", b).hex("c", c); });
  }
  Status WAVR_CALL GetPosition(std::uint32_t* position) override {
    HostCall call(*this, "GetPosition");
    if (!call.admitted() || !call.needs(position, "position")) return kErrNotSupported;
    const Status status = real()->GetPosition(position);
    return call.done(status, [&](Args& a) { a.returned().number("position", *position); });
  }
  Status WAVR_CALL SetPosition(std::uint32_t position) override {
    HostCall call(*this, "SetPosition");
    if (!call.admitted()) return kErrNotSupported;
    // No range is checked here; a position past the end is left to the module, whose status the
    // host receives.
    return call.done(real()->SetPosition(position), [&](Args& a) { a.number("position", position); });
  }
  Status WAVR_CALL GetEnd(std::uint32_t* end) override {
    HostCall call(*this, "GetEnd");
    if (!call.admitted() || !call.needs(end, "end")) return kErrNotSupported;
    const Status status = real()->GetEnd(end);
    return call.done(status, [&](Args& a) { a.returned().number("end", *end); });
  }
  Status WAVR_CALL Flush() override {
    HostCall call(*this, "Flush");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->Flush());
  }
  Status WAVR_CALL StreamOp10(std::uint32_t a1, std::uint32_t b) override {
    HostCall call(*this, "StreamOp10");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->StreamOp10(a1, b), [&](Args& a) { a.hex("a", a1).hex("b", b); });
  }
  // The stream is lent with this instance, so the reads the module makes on it come through the
  // layer. A null stream is not refused here.
  Status WAVR_CALL SetInnerStream(IHostStream* stream) override {
    HostCall call(*this, "SetInnerStream");
    if (!call.admitted()) return kErrNotSupported;
    const Status status =
        real()->SetInnerStream(static_cast<IHostStream*>(lendToModule(stream, Kind::Stream, instance)));
    return call.done(status, [&](Args& a) { a.pointer("stream", stream); });
  }
  Status WAVR_CALL SetOwner(void* owner) override {
    HostCall call(*this, "SetOwner");
    if (!call.admitted()) return kErrNotSupported;
    // The owner is an untyped pointer on both sides, so the result of backToModule goes in without
    // a cast.
    return call.done(real()->SetOwner(backToModule(owner)), [&](Args& a) { a.pointer("owner", owner); });
  }
  Status WAVR_CALL StreamOp13(std::uint32_t value) override {
    HostCall call(*this, "StreamOp13");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->StreamOp13(value), [&](Args& a) { a.hex("value", value); });
  }
  Status WAVR_CALL StreamOp14(std::uint32_t value) override {
    HostCall call(*this, "StreamOp14");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->StreamOp14(value), [&](Args& a) { a.hex("value", value); });
  }
  Status WAVR_CALL StreamOp15(std::uint32_t* value) override {
    HostCall call(*this, "StreamOp15");
    if (!call.admitted()) return kErrNotSupported;
    // value is reported as an address and not read, which is why it is not required to be present.
    return call.done(real()->StreamOp15(value), [&](Args& a) { a.pointer("value", value); });
  }
};

// Resembles the reader's wrapper in its first methods, but has its own interface and hence its own
// table order, so the two cannot share a class.
class ShownWriter final : public ShownObject<IWavWriter, Kind::Writer> {
 public:
  using ShownObject::ShownObject;

  Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) override {
    HostCall call(*this, "GetReceptorKindCount");
    if (!call.admitted() || !call.needs(count, "count")) return kErrNotSupported;
    const Status status = real()->GetReceptorKindCount(count);
    return call.done(status, [&](Args& a) { a.returned().number("count", static_cast<std::uint32_t>(*count)); });
  }
  Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) override {
    HostCall call(*this, "GetReceptorKind");
    // Here the id is required for index 0 only: index 1 with a null kindId goes on to the module,
    // whereas the reader's wrapper would refuse it.
    if (!call.admitted() || (index == 0 && !call.needs(kindId, "kindId"))) return kErrNotSupported;
    const Status status = real()->GetReceptorKind(index, kindId);
    return call.done(status, [&](Args& a) {
      a.number("index", index).returned().guid("kindId", status == kStatusOk ? kindId : nullptr);
    });
  }
  Status WAVR_CALL SetSource(IWavReader* source) override {
    HostCall call(*this, "SetSource");
    if (!call.admitted()) return kErrNotSupported;
    // The host passes the reader as it knows it, so the pointer goes through backToModule before
    // the module gets it.
    const Status status = real()->SetSource(static_cast<IWavReader*>(backToModule(source)));
    return call.done(status, [&](Args& a) { a.pointer("source", source); });
  }
  Status WAVR_CALL SetAuxObject(IComponent* object) override {
    HostCall call(*this, "SetAuxObject");
    if (!call.admitted()) return kErrNotSupported;
    const Status status = real()->SetAuxObject(static_cast<IComponent*>(backToModule(object)));
    return call.done(status, [&](Args& a) { a.pointer("object", object); });
  }
  Status WAVR_CALL GetAuxObject(IComponent** object) override {
    HostCall call(*this, "GetAuxObject");
    if (!call.admitted() || !call.needs(object, "object")) return kErrNotSupported;
    const Status status = real()->GetAuxObject(object);
    return call.done(status, [&](Args& a) { a.returned().pointer("object", *object); });
  }
  Status WAVR_CALL GetDefaultAuxObject(IComponent** object) override {
    HostCall call(*this, "GetDefaultAuxObject");
    if (!call.admitted() || !call.needs(object, "object")) return kErrNotSupported;
    const Status status = real()->GetDefaultAuxObject(object);
    return call.done(status, [&](Args& a) { a.returned().pointer("object", *object); });
  }
  Status WAVR_CALL QueryValue(std::uint32_t key, std::uint32_t* value) override {
    HostCall call(*this, "QueryValue");
    if (!call.admitted() || !call.needs(value, "value")) return kErrNotSupported;
    return call.done(real()->QueryValue(key, value), [&](Args& a) { a.hex("key", key).returned().number("value", *value); });
  }
  Status WAVR_CALL QueryExtent(std::uint32_t* extent) override {
    HostCall call(*this, "QueryExtent");
    if (!call.admitted() || !call.needs(extent, "extent")) return kErrNotSupported;
    // The extent is reported by its address; the value behind it does not appear in the report.
    return call.done(real()->QueryExtent(extent), [&](Args& a) { a.pointer("extent", extent); });
  }
  Status WAVR_CALL WriteTarget(std::uint32_t target) override {
    HostCall call(*this, "WriteTarget");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->WriteTarget(target), [&](Args& a) { a.number("target", target); });
  }
  // Lending the stream puts the layer between the module and the host's stream, so what the module
  // does with it while writing is checked as well. A null stream goes on to the module's own
  // judgement.
  Status WAVR_CALL WriteStream(IHostStream* stream) override {
    HostCall call(*this, "WriteStream");
    if (!call.admitted()) return kErrNotSupported;
    const Status status = real()->WriteStream(static_cast<IHostStream*>(lendToModule(stream, Kind::Stream, instance)));
    return call.done(status, [&](Args& a) { a.pointer("stream", stream); });
  }
};

// For a receptor the module itself implements, which the host calls. Its kind is separate from the
// two lent receptor kinds, which serve the opposite direction.
class ShownClassReceptor final : public ShownObject<ISoundReceptor, Kind::ClassReceptor> {
 public:
  using ShownObject::ShownObject;

  Status WAVR_CALL AttachStream(IHostStream* stream) override {
    HostCall call(*this, "AttachStream");
    if (!call.admitted()) return kErrNotSupported;
    const Status status = real()->AttachStream(static_cast<IHostStream*>(lendToModule(stream, Kind::Stream, instance)));
    return call.done(status, [&](Args& a) { a.pointer("stream", stream); });
  }
  Status WAVR_CALL AcceptValue(std::uint32_t value) override {
    HostCall call(*this, "AcceptValue");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->AcceptValue(value), [&](Args& a) { a.hex("value", value); });
  }
  Status WAVR_CALL NegotiateFormat(std::uint32_t arg1, std::uint32_t* sampleRate, std::uint32_t arg3,
                                   std::uint32_t arg4, std::uint32_t* bitsPerSample, std::uint32_t arg6,
                                   Guid* transferFormatIds, std::uint32_t arg8, Guid* encodingId) override {
    HostCall call(*this, "NegotiateFormat");
    if (!call.admitted()) return kErrNotSupported;
    // The nine arguments go on unchanged and none is reported or read here, so null pointers among
    // them are left to the module to judge.
    return call.done(real()->NegotiateFormat(arg1, sampleRate, arg3, arg4, bitsPerSample, arg6, transferFormatIds, arg8,
                                             encodingId));
  }
  Status WAVR_CALL SetDescription(SoundDescription* description) override {
    HostCall call(*this, "SetDescription");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->SetDescription(description), [&](Args& a) { a.pointer("description", description); });
  }
  Status WAVR_CALL GetBuffer(std::uint32_t size, void** buffer, std::uint32_t* capacity) override {
    HostCall call(*this, "GetBuffer");
    if (!call.admitted()) return kErrNotSupported;
    // Only size is reported. The buffer and capacity pointers are not checked above, so the lambda
    // must not read through them.
    return call.done(real()->GetBuffer(size, buffer, capacity), [&](Args& a) { a.number("size", size); });
  }
  Status WAVR_CALL CommitBuffer(std::uint32_t word, std::uint32_t count) override {
    HostCall call(*this, "CommitBuffer");
    if (!call.admitted()) return kErrNotSupported;
    return call.done(real()->CommitBuffer(word, count), [&](Args& a) { a.hex("word", word).number("count", count); });
  }
};

}  // namespace

// Makes the wrapper class whose interface matches the kind; raw must point to that interface, as
// real() casts without a check. Null means either no memory or a kind without a class, and the
// caller cannot tell which from the result.
Shown* makeShown(Kind kind, void* raw) {
  switch (kind) {
    case Kind::Registrar: return new (std::nothrow) ShownRegistrar(raw);
    case Kind::FormatDescriptor: return new (std::nothrow) ShownFormatDescriptor(raw);
    case Kind::Reader: return new (std::nothrow) ShownReader(raw);
    case Kind::View: return new (std::nothrow) ShownView(raw);
    case Kind::Writer: return new (std::nothrow) ShownWriter(raw);
    case Kind::ClassReceptor: return new (std::nothrow) ShownClassReceptor(raw);
    // Kinds such as Stream, Registry and Opaque end here; a new module interface needs its own
    // case above, or its objects get no wrapper.
    default: return nullptr;
  }
}

}  // namespace wavread_check
