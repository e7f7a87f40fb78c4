// The host-facing wrappers of the module's six interfaces.
#include "check/module_wrappers.h"

#include <new>

#include "check/call_arguments.h"
#include "check/call_scope.h"
#include "check/receptor_kind.h"
#include "host/ids.h"
#include "host/module_interfaces.h"

namespace wavread_check {

using namespace wavread;

// Stands between a host and the module's objects: each wrapper derives from a module interface, so
// the host calls it as it would the object, and the call goes on to the pointer kept in `raw`.
// Most operations go through `pass`, which admits the call, checks the arguments, converts them,
// calls the module and reports the status. Those with their own needs, such as `QueryInterface`,
// `ReadSound` and `CreateDataView`, do the same steps by hand. Pointers change sides through the
// ledger: `showToHost` wraps what the module gives out, `lendToModule` wraps or unwraps what the
// host hands in. The ledger in turn gets its wrappers from `makeShown`.
void* backToModule(void* object) { return lendToModule(object, Kind::Opaque, nullptr); }

namespace {

// The first word a module out argument held before the call: a value the module left
// untouched stays the host's, and is not taken for one of the module's objects.
template <class T>
bool written(T* before, T* after) {
  // Compares addresses only, so a module that stores the very value that was there counts as not
  // having written.
  return before != after;
}

// The base operations, alike for the six interfaces.
template <class Interface, Kind K>
class ShownObject : public Interface, public Shown {
 public:
  // Leaves `id` and `instance` at their defaults; `showToHost` fills them in once the wrapper
  // exists. It runs under the ledger's lock, which is not recursive, so nothing here may call back
  // into the ledger.
  explicit ShownObject(void* rawObject) {
    raw = rawObject;
    // The wrapper has two bases, so the interface part and the `Shown` part can lie at different
    // addresses. The host holds the interface part, and the ledger looks wrappers up by exactly
    // that address.
    face = static_cast<Interface*>(this);
    kind = K;
  }

  // The module writes to a local, and the host's variable changes only afterwards, so the host
  // does not see a raw module pointer before it has been exchanged for a wrapper.
  Status WAVR_CALL QueryInterface(const Guid* interfaceId, void** object) override {
    HostCall call(*this, "QueryInterface");
    if (!call.admitted()) return call.done(kErrNotSupported);
    // With no place for an answer there is nothing to wrap or to describe; the module itself
    // decides what to return.
    if (object == nullptr) return call.done(real()->QueryInterface(interfaceId, nullptr));
    void* const before = *object;
    // The local starts with the host's own value, so the module finds what the host left there,
    // and a call that writes nothing leaves it as it was.
    void* answer = before;
    const Status status = real()->QueryInterface(interfaceId, &answer);
    // Only a successful answer is wrapped and counted as a reference. On failure the written value
    // goes over as it is: a module that fails and stores null gives the host null, with no count
    // added. An unknown interface id yields `Kind::Opaque`, which `showToHost` also returns
    // without a wrapper.
    if (written(before, answer))
      *object = status == kStatusOk
                    ? showToHost(answer, moduleKindOf(interfaceId), instance, true, "QueryInterface")
                    : answer;
    return call.done(status, [&](Args& a) { a.guid("interfaceId", interfaceId).returned().pointer("object", *object); });
  }

  // Two counts run side by side: `hostRefs` holds only the references the host took through this
  // wrapper, while the returned number is the module's own and may include references held
  // elsewhere.
  std::uint32_t WAVR_CALL AddRef() override {
    HostCall call(*this, "AddRef");
    if (!call.admitted()) return 0;
    hostRefs.fetch_add(1);
    // Each gain takes a fresh stamp and clears `released`, so an object regained after its last
    // `Release` counts as held again.
    gained.store(nextGainStamp());
    released.store(false);
    const std::uint32_t count = real()->AddRef();
    if (tracing()) call.trace(std::to_string(count), [&](Args& a) { a.returned().number("hostReferences", hostRefs.load()); });
    return count;
  }

  // Takes one off the host's count before the module hears of it. A release with nothing held is
  // reported and never reaches the module, whose own count therefore stays untouched.
  std::uint32_t WAVR_CALL Release() override {
    HostCall call(*this, "Release");
    if (!call.admitted()) return 0;
    std::uint32_t held = hostRefs.load();
    // The exchange succeeds only if the count is still the one read; otherwise `held` is reloaded
    // and tested for zero again. If two threads release a single reference, one takes 1 to 0 and
    // the other finds 0 and is reported, so the count cannot wrap below zero.
    do {
      if (held == 0) {
        call.breach(Rule::ReleaseBeyondReferences,
                    label() + ".Release without a reference held by the host" +
                        (borrowed.load() ? " (it was handed over without one)" : "") + "; made by " + madeBy,
                    true, label());
        return 0;
      }
    } while (!hostRefs.compare_exchange_weak(held, held - 1));
    // `held` is the count before this release, so 1 means the last one. A borrowed object is not
    // marked, since the host may have it without any reference of its own.
    if (held == 1 && !borrowed.load()) released.store(true);
    const std::uint32_t count = real()->Release();
    // Uses the value this call exchanged, not a new load, which could already show another
    // thread's change.
    if (tracing()) call.trace(std::to_string(count), [&](Args& a) { a.returned().number("hostReferences", held - 1); });
    return count;
  }

 protected:
  // The cast back from `void*` holds only if `raw` came from a pointer to this same interface, so
  // the kind given to `makeShown` must match the object.
  Interface* real() const { return static_cast<Interface*>(raw); }

  // An operation passed on: refused when the call is not admitted or an argument the
  // module needs is null; each argument crosses and is traced as its description says.
  template <class Operation, class... Arguments>
  Status pass(const char* name, Operation operation, const Arguments&... arguments) {
    HostCall call(*this, name);
    // The checks run from left to right and stop at the first refusal, before any argument is
    // converted or the module called. With no arguments, as in `Close` and `Flush`, the fold is
    // true and only admission counts.
    if (!call.admitted() || !(arg::admit(call, arguments) && ...)) return call.done(kErrNotSupported);
    // Conversion needs `instance`, because the ledger keeps a separate lent wrapper for each
    // instance.
    const Status status = (real()->*operation)(arg::pass(arguments, instance)...);
    return call.done(status, [&](Args& a) { arg::describe(a, arguments...); });
  }

  // A receptor for the module; the kind decides the table the module calls.
  IReceptor* lendReceptor(IReceptor* receptor, const Guid* kindId) {
    // A null or other kind falls back to the sound receptor. The choice matters beyond the label:
    // the lent wrapper must have the table the module will call for that kind.
    const Kind lentKind = kindId != nullptr && sameGuid(*kindId, kStreamReceptorKind) ? Kind::StreamReceptor : Kind::SoundReceptor;
    // The result need not be a lent wrapper: a module receptor coming back is unwrapped to the
    // module's own pointer, and without memory the host's receptor passes unchanged.
    return static_cast<IReceptor*>(lendToModule(receptor, lentKind, instance));
  }
};

class ShownRegistrar final : public ShownObject<IRegistrar, Kind::Registrar> {
 public:
  using ShownObject::ShownObject;
  Status WAVR_CALL Register(IHostRegistry* registry, std::uint32_t context) override {
    // The registry is lent under its own kind, so the module calls it through a wrapper, and a
    // null one is refused before the module is reached.
    return pass("Register", &IRegistrar::Register, arg::needed(arg::lent("registry", registry, Kind::Registry)),
                arg::hex("context", context));
  }
};

// Adds nothing to the base operations; it exists so that this interface has a concrete class
// `makeShown` can create.
class ShownFormatDescriptor final : public ShownObject<IFormatDescriptor, Kind::FormatDescriptor> {
 public:
  using ShownObject::ShownObject;
};

// The operations IWavReader and IWavWriter share (the first seven of each table after
// the base): `Source` is what each takes as its source, `kReceptorKinds` how many
// receptor kinds each reads or writes through.
template <class Interface, Kind K, class Source, std::uint32_t kReceptorKinds>
class ShownSoundObject : public ShownObject<Interface, K> {
 public:
  using ShownObject<Interface, K>::ShownObject;
  using ShownObject<Interface, K>::pass;
  using ShownObject<Interface, K>::real;

  Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) override {
    return pass("GetReceptorKindCount", &Interface::GetReceptorKindCount, arg::outNumber("count", count));
  }
  Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) override {
    // An index past the kinds may come with no place for an answer: the module refuses it.
    HostCall call(*this, "GetReceptorKind");
    // Only an index that has an answer needs a place for it. For the reader, with two kinds, 0 and
    // 1 need `kindId`, while index 2 goes on to the module even with null; for the writer that
    // already holds for index 1.
    if (!call.admitted() || (index < kReceptorKinds && !call.needs(kindId, "kindId"))) return call.done(kErrNotSupported);
    const Status status = real()->GetReceptorKind(index, kindId);
    return call.done(status, [&](Args& a) {
      // After a failure `kindId` may be null or hold nothing from the module, so it is described
      // only on success.
      a.number("index", index).returned().guid("kindId", status == kStatusOk ? kindId : nullptr);
    });
  }
  // The source type follows the template argument: the reader accepts any `IComponent`, the writer
  // an `IWavReader`.
  Status WAVR_CALL SetSource(Source* source) override {
    return pass("SetSource", &Interface::SetSource, arg::moduleObject("source", source));
  }
  Status WAVR_CALL SetAuxObject(IComponent* object) override {
    return pass("SetAuxObject", &Interface::SetAuxObject, arg::moduleObject("object", object));
  }
  Status WAVR_CALL GetAuxObject(IComponent** object) override {
    return pass("GetAuxObject", &Interface::GetAuxObject, arg::outPointer("object", object));
  }
  Status WAVR_CALL GetDefaultAuxObject(IComponent** object) override {
    return pass("GetDefaultAuxObject", &Interface::GetDefaultAuxObject, arg::outPointer("object", object));
  }
  Status WAVR_CALL QueryValue(std::uint32_t key, std::uint32_t* value) override {
    return pass("QueryValue", &Interface::QueryValue, arg::hex("key", key), arg::outNumber("value", value));
  }
};

class ShownReader final : public ShownSoundObject<IWavReader, Kind::Reader, IComponent, 2> {
 public:
  using ShownSoundObject::ShownSoundObject;

  Status WAVR_CALL PutValue(std::uint32_t key, std::uint32_t value) override {
    return pass("PutValue", &IWavReader::PutValue, arg::hex("key", key), arg::number("value", value));
  }
  Status WAVR_CALL QueryState(std::uint32_t* value) override {
    return pass("QueryState", &IWavReader::QueryState, arg::outNumber("value", value));
  }
  Status WAVR_CALL QueryText(std::uint32_t key, char* text, std::uint32_t* value) override {
    return pass("QueryText", &IWavReader::QueryText, arg::hex("key", key), arg::needed(arg::pointer("text", text)),
                arg::neededQuietly("value", value));
  }
  Status WAVR_CALL Perform(std::uint32_t key) override {
    return pass("Perform", &IWavReader::Perform, arg::hex("key", key));
  }
  // Written out by hand, not through `pass`, because the receptor's check and wrapper are kept
  // from one call to the next.
  Status WAVR_CALL ReadSound(IReceptor* receptor, const Guid* kindId) override {
    HostCall call(*this, "ReadSound");
    if (!call.admitted() || !call.needs(receptor, "receptor") || !call.needs(kindId, "kind")) return call.done(kErrNotSupported);
    // A transfer calls ReadSound once a piece with the same receptor: the receptor
    // checked last time, with the same table and kind, on the same instance (the
    // wrapper outlives its object, and a later object at the same address may be of
    // another instance, whose record may lie where the first one's did), is not asked again.
    const void* const table = *reinterpret_cast<void* const*>(receptor);
    IReceptor* lent = nullptr;
    // With no instance the test fails, so the receptor is then checked on every call. Comparing
    // the table as well catches an object of another class that now lies at the old receptor's
    // address.
    if (receptor == checkedReceptor_ && table == checkedTable_ && instance != nullptr &&
        instance->id == checkedInstance_ && sameGuid(*kindId, checkedKind_)) {
      lent = lentReceptor_;
      // A miss announces the handover inside `lendToModule`; a hit skips that function, so it must
      // be announced here. The pointer is null when the module got something other than a lent
      // wrapper.
      if (lentWrapper_ != nullptr) lentWrapper_->handedOut();
    } else {
      // A refused receptor returns before any field is changed, so the record still describes the
      // last one that passed.
      if (!receptorAnswersTo(call, receptor, *kindId)) return call.done(kErrNotSupported);
      lent = lendReceptor(receptor, kindId);
      checkedReceptor_ = receptor;
      checkedTable_ = table;
      checkedInstance_ = instance != nullptr ? instance->id : 0;
      checkedKind_ = *kindId;
      lentReceptor_ = lent;
      // Looked up from the pointer actually passed on, which gives null for an unwrapped module
      // receptor or one passed on for lack of memory.
      lentWrapper_ = lentObject(lent);
    }
    const Status status = real()->ReadSound(lent, kindId);
    // The trace names the host's own pointer, not the wrapper the module was given.
    return call.done(status, [&](Args& a) { a.pointer("receptor", receptor).guid("kind", kindId); });
  }
  Status WAVR_CALL ScanWaveChunks(IHostStream* stream, SoundDescription* description) override {
    return pass("ScanWaveChunks", &IWavReader::ScanWaveChunks, arg::lent("stream", stream, Kind::Stream),
                arg::intoShadow("description", description));
  }
  Status WAVR_CALL CreateDataView(IComponent* source, ISoundDataStream** view, IHostStream** stream) override {
    HostCall call(*this, "CreateDataView");
    // Both places are read just below and again for the trace, so neither may be null.
    if (!call.admitted() || !call.needs(view, "view") || !call.needs(stream, "stream")) return call.done(kErrNotSupported);
    ISoundDataStream* const viewBefore = *view;
    IHostStream* const streamBefore = *stream;
    ISoundDataStream* viewAnswer = viewBefore;
    IHostStream* streamAnswer = streamBefore;
    const Status status =
        real()->CreateDataView(static_cast<IComponent*>(backToModule(source)), &viewAnswer, &streamAnswer);
    // The view brings the host a reference only if the call succeeded; one written by a failing
    // call is still wrapped, but as borrowed.
    if (written(viewBefore, viewAnswer))
      *view = static_cast<ISoundDataStream*>(showToHost(viewAnswer, Kind::View, instance, status == kStatusOk, "CreateDataView"));
    // The stream is borrowed even on success. If the host releases it without an `AddRef` first,
    // its count is still 0 and `Release` reports the breach.
    if (written(streamBefore, streamAnswer))
      *stream = static_cast<IHostStream*>(showToHost(streamAnswer, Kind::Stream, instance, false, "CreateDataView"));
    return call.done(status, [&](Args& a) { a.pointer("source", source).returned().pointer("view", *view).pointer("stream", *stream); });
  }
  Status WAVR_CALL TransferPiece(ISoundDataStream* view, ISoundReceptor* receptor, std::uint32_t size,
                                 std::uint32_t* position) override {
    // The receptor is lent as a sound receptor without the kind question `ReadSound` asks, as this
    // operation takes no kind.
    return pass("TransferPiece", &IWavReader::TransferPiece, arg::needed(arg::moduleObject("view", view)),
                arg::needed(arg::lent("receptor", receptor, Kind::SoundReceptor)), arg::number("size", size),
                arg::outNumber("position", position));
  }

 private:
  // The receptor of the last ReadSound that passed the kind check, and what the module got for it.
  IReceptor* checkedReceptor_ = nullptr;
  // The first word of the receptor object, which is its table pointer.
  const void* checkedTable_ = nullptr;
  std::uint32_t checkedInstance_ = 0;  // by number: a record is freed once its instance is gone
  Guid checkedKind_{};
  IReceptor* lentReceptor_ = nullptr;
  Lent* lentWrapper_ = nullptr;
};

class ShownView final : public ShownObject<ISoundDataStream, Kind::View> {
 public:
  using ShownObject::ShownObject;

  Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) override {
    return pass("Open", &ISoundDataStream::Open, arg::number("first", first), arg::number("second", second));
  }
  Status WAVR_CALL Close() override { return pass("Close", &ISoundDataStream::Close); }
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    // `count` appears twice: once as the size that goes with the buffer's description, and once as
    // the argument the module receives.
    return pass("Read", &ISoundDataStream::Read, arg::bytes("buffer", buffer, count), count,
                arg::outNumber("delivered", delivered));
  }
  Status WAVR_CALL StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {
    return pass("StreamOp4", &ISoundDataStream::StreamOp4, arg::hex("a", a), arg::hex("b", b), arg::hex("c", c));
  }
  Status WAVR_CALL StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {
    return pass("StreamOp5", &ISoundDataStream::StreamOp5, arg::hex("a", a), arg::hex("b", b), arg::hex("c", c));
  }
  Status WAVR_CALL GetPosition(std::uint32_t* position) override {
    return pass("GetPosition", &ISoundDataStream::GetPosition, arg::outNumber("position", position));
  }
  Status WAVR_CALL SetPosition(std::uint32_t position) override {
    return pass("SetPosition", &ISoundDataStream::SetPosition, arg::number("position", position));
  }
  Status WAVR_CALL GetEnd(std::uint32_t* end) override {
    return pass("GetEnd", &ISoundDataStream::GetEnd, arg::outNumber("end", end));
  }
  Status WAVR_CALL Flush() override { return pass("Flush", &ISoundDataStream::Flush); }
  Status WAVR_CALL StreamOp10(std::uint32_t a, std::uint32_t b) override {
    return pass("StreamOp10", &ISoundDataStream::StreamOp10, arg::hex("a", a), arg::hex("b", b));
  }
  Status WAVR_CALL SetInnerStream(IHostStream* stream) override {
    return pass("SetInnerStream", &ISoundDataStream::SetInnerStream, arg::lent("stream", stream, Kind::Stream));
  }
  Status WAVR_CALL SetOwner(void* owner) override {
    return pass("SetOwner", &ISoundDataStream::SetOwner, arg::moduleObject("owner", owner));
  }
  Status WAVR_CALL StreamOp13(std::uint32_t value) override {
    return pass("StreamOp13", &ISoundDataStream::StreamOp13, arg::hex("value", value));
  }
  Status WAVR_CALL StreamOp14(std::uint32_t value) override {
    return pass("StreamOp14", &ISoundDataStream::StreamOp14, arg::hex("value", value));
  }
  Status WAVR_CALL StreamOp15(std::uint32_t* value) override {
    return pass("StreamOp15", &ISoundDataStream::StreamOp15, arg::pointer("value", value));
  }
};

class ShownWriter final : public ShownSoundObject<IWavWriter, Kind::Writer, IWavReader, 1> {
 public:
  using ShownSoundObject::ShownSoundObject;

  Status WAVR_CALL QueryExtent(std::uint32_t* extent) override {
    return pass("QueryExtent", &IWavWriter::QueryExtent, arg::needed(arg::pointer("extent", extent)));
  }
  Status WAVR_CALL WriteTarget(std::uint32_t target) override {
    return pass("WriteTarget", &IWavWriter::WriteTarget, arg::number("target", target));
  }
  Status WAVR_CALL WriteStream(IHostStream* stream) override {
    return pass("WriteStream", &IWavWriter::WriteStream, arg::lent("stream", stream, Kind::Stream));
  }
};

// The class's own receptor, which a host may call as any other.
class ShownClassReceptor final : public ShownObject<ISoundReceptor, Kind::ClassReceptor> {
 public:
  using ShownObject::ShownObject;

  Status WAVR_CALL AttachStream(IHostStream* stream) override {
    return pass("AttachStream", &ISoundReceptor::AttachStream, arg::lent("stream", stream, Kind::Stream));
  }
  Status WAVR_CALL AcceptValue(std::uint32_t value) override {
    return pass("AcceptValue", &ISoundReceptor::AcceptValue, arg::hex("value", value));
  }
  Status WAVR_CALL NegotiateFormat(std::uint32_t arg1, std::uint32_t* sampleRate, std::uint32_t arg3,
                                   std::uint32_t arg4, std::uint32_t* bitsPerSample, std::uint32_t arg6,
                                   Guid* transferFormatIds, std::uint32_t arg8, Guid* encodingId) override {
    // These arguments go in bare, without the names or the stated needs that the `arg::`
    // descriptions give elsewhere.
    return pass("NegotiateFormat", &ISoundReceptor::NegotiateFormat, arg1, sampleRate, arg3, arg4, bitsPerSample, arg6,
                transferFormatIds, arg8, encodingId);
  }
  Status WAVR_CALL SetDescription(SoundDescription* description) override {
    return pass("SetDescription", &ISoundReceptor::SetDescription, arg::pointer("description", description));
  }
  Status WAVR_CALL GetBuffer(std::uint32_t size, void** buffer, std::uint32_t* capacity) override {
    return pass("GetBuffer", &ISoundReceptor::GetBuffer, arg::number("size", size), buffer, capacity);
  }
  Status WAVR_CALL CommitBuffer(std::uint32_t word, std::uint32_t count) override {
    return pass("CommitBuffer", &ISoundReceptor::CommitBuffer, arg::hex("word", word), arg::number("count", count));
  }
};

}  // namespace

// Called by `showToHost` with the ledger locked. The ledger owns the result and deletes it through
// the virtual destructor of `Shown` in `freeLedger`.
Shown* makeShown(Kind kind, void* raw) {
  switch (kind) {
    case Kind::Registrar: return new (std::nothrow) ShownRegistrar(raw);
    case Kind::FormatDescriptor: return new (std::nothrow) ShownFormatDescriptor(raw);
    case Kind::Reader: return new (std::nothrow) ShownReader(raw);
    case Kind::View: return new (std::nothrow) ShownView(raw);
    case Kind::Writer: return new (std::nothrow) ShownWriter(raw);
    case Kind::ClassReceptor: return new (std::nothrow) ShownClassReceptor(raw);
    // Host kinds and `Opaque` have no wrapper here. The caller treats this null just like lack of
    // memory and hands over the raw pointer.
    default: return nullptr;
  }
}

}  // namespace wavread_check
