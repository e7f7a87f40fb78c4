// The module-facing wrappers of the host's interfaces.
#include "check/host_wrappers.h"

#include <cstdint>
#include <new>

#include "check/call_arguments.h"
#include "check/call_scope.h"
#include "check/receptor_kind.h"
#include "host/host_services.h"

namespace wavread_check {

using namespace wavread;

namespace {

// Chooses the wrapper for an object that CreateInstance answers, from the interface the module
// asked for. A null or unlisted id gives Opaque, a kind for which makeLent builds no wrapper, so a
// new service needs a line here, a class below and a case in makeLent.
Kind serviceKind(const Guid* interfaceId) {
  if (interfaceId == nullptr) return Kind::Opaque;
  if (sameGuid(*interfaceId, kIHostStreamServiceId)) return Kind::StreamService;
  if (sameGuid(*interfaceId, kIFormatIdServiceId)) return Kind::FormatIdService;
  if (sameGuid(*interfaceId, kIHostAuxServiceId)) return Kind::AuxService;
  return Kind::Opaque;
}

// What the module holds in place of a host object. Interface gives it the table the module calls
// through, and Lent carries the host's pointer, the kind and the instance. Each method opens a
// ModuleCall, calls the host's object through real(), and ends with done or a trace. The three
// methods every interface shares are written here once; the classes below add the rest.
template <class Interface, Kind K>
class LentObject : public Interface, public Lent {
 public:
  // The face is stored apart because Lent is the second base: a Lent pointer and the Interface
  // pointer that the module must be given are different addresses in the same object. No reference
  // is taken on the host's object here.
  explicit LentObject(void* rawObject) {
    raw = rawObject;
    face = static_cast<Interface*>(this);
    kind = K;
  }

  // Whatever the host stores in object reaches the module as it is; the answer does not go through
  // objectAnswer.
  Status WAVR_CALL QueryInterface(const Guid* interfaceId, void** object) override {
    ModuleCall call(*this, "QueryInterface");
    return call.done(real()->QueryInterface(interfaceId, object), [&](Args& a) { a.guid("interfaceId", interfaceId); });
  }
  // The wrapper keeps no count of its own: the number returned is the host's. As it is a count and
  // not a Status, it is traced directly instead of going through done.
  std::uint32_t WAVR_CALL AddRef() override {
    ModuleCall call(*this, "AddRef");
    const std::uint32_t count = real()->AddRef();
    if (tracing()) call.trace(std::to_string(count), [](Args&) {});
    return count;
  }
  // Reaching 0 does not delete the wrapper, which still lives when this returns; destroyLent is
  // what ends it.
  std::uint32_t WAVR_CALL Release() override {
    ModuleCall call(*this, "Release");
    const std::uint32_t count = real()->Release();
    // A receptor gone with this Release: its table's memory may come back as another's.
    if constexpr (K == Kind::SoundReceptor || K == Kind::StreamReceptor)
      if (count == 0) receptorGone(raw);
    if (tracing()) call.trace(std::to_string(count), [](Args&) {});
    return count;
  }

 protected:
  // The cast from void* is right only if raw was stored from a pointer to this very Interface. A
  // pointer to another base of the host's object would call through the wrong table.
  Interface* real() const { return static_cast<Interface*>(raw); }

  // A stream and the allocator have no way to the instance: the host's block need not
  // be brought up to date for their calls.
  static constexpr bool kShowsBody = K != Kind::Stream && K != Kind::Allocator;

  // An operation passed on, each argument crossing and traced as its description says.
  template <class Operation, class... Arguments>
  Status pass(const char* name, Operation operation, const Arguments&... arguments) {
    // The ModuleCall is opened before the host is called and closed by done after it, so the
    // description shows what the arguments hold once the host has answered. Each argument is
    // converted by arg::pass in its own place, so callers must list them in the order of the
    // operation's parameters. Operations that answer with an object are written out instead, as
    // they need objectAnswer.
    ModuleCall call(*this, name, kShowsBody);
    const Status status = (real()->*operation)(arg::pass(arguments, instance)...);
    return call.done(status, [&](Args& a) { arg::describe(a, arguments...); });
  }

  // An out argument that must come with an object when the host answers 0. `out` is
  // the module's variable, `answer` what the host stored in a copy of it.
  template <class T>
  Status objectAnswer(ModuleCall& call, Status status, T** out, T* before, T* answer, Kind answerKind,
                      bool refuse) {
    // Success with a null object is the one case judged here. When it is refused, the function
    // returns before *out is written, so the module's variable keeps its earlier value and the
    // module sees a failure it can handle.
    if (status == kStatusOk && answer == nullptr) {
      call.breach(Rule::NullObjectAnswer, call.call() + " answered 0 with no object" +
                                              (refuse ? "; the module would use it, so the call is refused" : ""),
                  refuse);
      if (refuse) return kErrNotSupported;
    }
    // Only a changed answer is stored. If the variable was null and the host answers 0 with an
    // object, the module gets the wrapper from lendToModule. If the host fails but still stored
    // something, that value is passed on unwrapped. If it stored nothing, the variable is left
    // alone.
    if (answer != before) *out = status == kStatusOk ? static_cast<T*>(lendToModule(answer, answerKind, instance)) : answer;
    return status;
  }
};

// The blocks themselves are the host's own memory and are not wrapped or padded, so the pointer
// that Alloc gives is the one that Free takes back.
class LentAllocator final : public LentObject<IHostAllocator, Kind::Allocator> {
 public:
  using LentObject::LentObject;
  void* WAVR_CALL Alloc(std::uint32_t size) override {
    ModuleCall call(*this, "Alloc", false);
    void* block = real()->Alloc(size);
    // With 8-byte pointers, a block at 0x1004 leaves a remainder of 4 and is refused, while 0x1008
    // passes. A null answer is no breach: it goes to the module as the allocator's ordinary
    // failure.
    if (block != nullptr && reinterpret_cast<std::uintptr_t>(block) % alignof(void*) != 0) {
      call.breach(Rule::AllocatorBlock,
                  call.call() + "(" + std::to_string(size) + ") answered " + pointerText(block) +
                      ", not aligned to " + std::to_string(alignof(void*)) +
                      " bytes; the block is given back and the module gets null",
                  true);
      // Goes to the host's Free directly and not through the method below, so the trace does not
      // show a Free that the module never made. The breach is written first, while block still
      // holds the address to print.
      real()->Free(block);
      block = nullptr;
    }
    if (tracing()) call.trace(pointerText(block), [&](Args& a) { a.number("size", size); });
    return block;
  }
  Status WAVR_CALL Free(void* block) override {
    return pass("Free", &IHostAllocator::Free, arg::pointer("block", block));
  }
};

class LentCallback final : public LentObject<IHostCallback, Kind::Callback> {
 public:
  using LentObject::LentObject;
  // The module's variable is read before the call, so object must point to one that is already
  // set. The host writes into a copy of it, and objectAnswer decides what the module gets to see.
  Status WAVR_CALL CreateInstance(const Guid* classId, const Guid* interfaceId, void** object) override {
    ModuleCall call(*this, "CreateInstance");
    void* const before = *object;
    void* answer = before;
    Status status = real()->CreateInstance(classId, interfaceId, &answer);
    status = objectAnswer(call, status, object, before, answer, serviceKind(interfaceId), true);
    return call.done(status, [&](Args& a) { a.guid("classId", classId).guid("interfaceId", interfaceId).returned().pointer("object", *object); });
  }
};

// The six ServiceOp calls take no arguments and are only traced. The two Open calls answer with a
// stream, which must be wrapped so that its reads and positions can be followed.
class LentStreamService final : public LentObject<IHostStreamService, Kind::StreamService> {
 public:
  using LentObject::LentObject;
  Status WAVR_CALL ServiceOp1() override { return pass("ServiceOp1", &IHostStreamService::ServiceOp1); }
  Status WAVR_CALL ServiceOp2() override { return pass("ServiceOp2", &IHostStreamService::ServiceOp2); }
  Status WAVR_CALL ServiceOp3() override { return pass("ServiceOp3", &IHostStreamService::ServiceOp3); }
  Status WAVR_CALL ServiceOp4() override { return pass("ServiceOp4", &IHostStreamService::ServiceOp4); }
  Status WAVR_CALL ServiceOp5() override { return pass("ServiceOp5", &IHostStreamService::ServiceOp5); }
  Status WAVR_CALL ServiceOp6() override { return pass("ServiceOp6", &IHostStreamService::ServiceOp6); }
  Status WAVR_CALL OpenSourceStream(IComponent* source, StreamFormatSpec* spec, IHostStream** stream) override {
    ModuleCall call(*this, "OpenSourceStream");
    IHostStream* const before = *stream;
    IHostStream* answer = before;
    // Objects cross both ways here: the source goes out to the host through showToHost, while the
    // stream comes in through objectAnswer. The spec is handed over as the module's own pointer.
    Status status = real()->OpenSourceStream(
        static_cast<IComponent*>(showToHost(source, Kind::Opaque, instance, false, "")), spec, &answer);
    status = objectAnswer(call, status, stream, before, answer, Kind::Stream, true);
    // The trace names the source by the pointer the module passed, not by the one shown to the
    // host.
    return call.done(status, [&](Args& a) { a.pointer("source", source).pointer("spec", spec).returned().pointer("stream", *stream); });
  }
  Status WAVR_CALL OpenTargetStream(std::uint32_t target, IHostStream** stream) override {
    ModuleCall call(*this, "OpenTargetStream");
    IHostStream* const before = *stream;
    IHostStream* answer = before;
    Status status = real()->OpenTargetStream(target, &answer);
    // The kind is fixed by the signature, so no id has to be looked up as in CreateInstance.
    status = objectAnswer(call, status, stream, before, answer, Kind::Stream, true);
    return call.done(status, [&](Args& a) { a.number("target", target).returned().pointer("stream", *stream); });
  }
};

class LentFormatIdService final : public LentObject<IFormatIdService, Kind::FormatIdService> {
 public:
  using LentObject::LentObject;
  Status WAVR_CALL LookupFormatId(const char* name, StreamFormatSpec* spec) override {
    ModuleCall call(*this, "LookupFormatId");
    const Status status = real()->LookupFormatId(name, spec);
    // The id is read from spec after the call, so the trace shows what the host filled in.
    return call.done(status, [&](Args& a) { a.text("name", name).pointer("spec", spec).returned().number("formatId", spec->formatId); });
  }
};

class LentAuxService final : public LentObject<IHostAuxService, Kind::AuxService> {
 public:
  using LentObject::LentObject;
  Status WAVR_CALL Obtain(IComponent** object) override {
    ModuleCall call(*this, "Obtain");
    // The host fills the module's variable directly. No copy is needed to compare with, since the
    // object is not wrapped.
    const Status status = real()->Obtain(object);
    // The module passes the object on without using it, so a null one is only reported.
    if (status == kStatusOk && *object == nullptr)
      call.breach(Rule::NullObjectAnswer, call.call() + " answered 0 with no object", false);
    return call.done(status, [&](Args& a) { a.returned().pointer("object", *object); });
  }
};

// A host stream, with the position the layer expects it to stand at: unknown at
// first, known after a SetPosition, moved by every Read, compared at GetPosition.
class LentStream final : public LentObject<IHostStream, Kind::Stream> {
 public:
  using LentObject::LentObject;
  // The host may have moved the stream while the module did not hold it, so a position learnt
  // earlier no longer counts.
  void handedOut() override { known_ = false; }

  Status WAVR_CALL Open(std::uint32_t first, std::uint32_t second) override {
    // Forgotten before the host is called, so that it holds for a failing call as well. The
    // position is learnt again at the next GetPosition or SetPosition that answers kStatusOk.
    known_ = false;
    return pass("Open", &IHostStream::Open, arg::number("first", first), arg::number("second", second));
  }
  Status WAVR_CALL Close() override {
    known_ = false;
    return pass("Close", &IHostStream::Close);
  }
  // Lets the host read, brings the bytes to where the module asked for them, then judges the
  // count. The order matters: expected_ has to be moved before shortOfEnd, which takes it for the
  // position after the read.
  Status WAVR_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    ModuleCall call(*this, "Read", false);
    // The scan reads the format extension straight into the instance: the host writes
    // into its own block, whose bytes go to the module's when the call returns.
    void* const into = shadowToHost(instance, buffer);
    const Status status = real()->Read(into, count, delivered);
    const std::uint32_t got = *delivered;
    // When shadowToHost gives the same pointer back, the host has written straight to the module's
    // buffer and there is nothing to bring over. Otherwise at most count bytes are copied: asked
    // for 16, a host that reports 10 has 10 copied, and one that reports 20 has 16 copied.
    if (into != buffer) hostRangeToShadow(instance, into, got < count ? got : count);
    // Changed only after the comparison above. From here on, buffer serves the trace, which shows
    // the address the host wrote to.
    buffer = into;
    if (got > count) {
      call.breach(Rule::StreamOverDelivery,
                  call.call() + " asked for " + std::to_string(count) + " bytes and reported " + std::to_string(got) +
                      " delivered",
                  false);
      // A count larger than the request cannot be trusted as a distance, so the position is
      // unknown until it is learnt again.
      known_ = false;
    } else if (known_) {
      // Moved by the bytes delivered, not by those asked for, and whatever the status: at 44, a
      // read that delivers 8 of 16 bytes leaves 52.
      expected_ += got;
    }
    if (status == kStatusOk && got < count) shortOfEnd(call, count, got);
    return call.done(status, [&](Args& a) { a.buffer("buffer", buffer, count).returned().number("delivered", got); });
  }
  Status WAVR_CALL StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {
    // What this operation does to the position is not known here, so no comparison is made until
    // the position is learnt afresh. StreamOp5 and StreamOp10 are treated alike.
    known_ = false;
    return pass("StreamOp4", &IHostStream::StreamOp4, arg::hex("a", a), arg::hex("b", b), arg::hex("c", c));
  }
  Status WAVR_CALL StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {
    known_ = false;
    return pass("StreamOp5", &IHostStream::StreamOp5, arg::hex("a", a), arg::hex("b", b), arg::hex("c", c));
  }
  Status WAVR_CALL GetPosition(std::uint32_t* position) override {
    ModuleCall call(*this, "GetPosition", false);
    const Status status = real()->GetPosition(position);
    if (status == kStatusOk) {
      // The first answer after the position was unknown is only learnt, with nothing to compare it
      // to.
      if (known_ && *position != expected_)
        call.breach(Rule::StreamPosition,
                    call.call() + " answered " + std::to_string(*position) + " where the stream should stand at " +
                        std::to_string(expected_) + " (after the last SetPosition and the bytes read since)",
                    false);
      // The host's answer is taken over even when it was wrong. Expecting 150 and told 140, the
      // layer reports once and counts on from 140, so that one slip is not reported again at every
      // later call.
      known_ = true;
      expected_ = *position;
    }
    return call.done(status, [&](Args& a) { a.returned().number("position", *position); });
  }
  Status WAVR_CALL SetPosition(std::uint32_t position) override {
    ModuleCall call(*this, "SetPosition", false);
    const Status status = real()->SetPosition(position);
    // After a failed SetPosition the stream may stand anywhere. The value stored in expected_ then
    // means nothing, as it is not used while known_ is false.
    known_ = status == kStatusOk;
    expected_ = position;
    return call.done(status, [&](Args& a) { a.number("position", position); });
  }
  // GetEnd and Flush leave known_ as it is: they are taken not to move the stream.
  Status WAVR_CALL GetEnd(std::uint32_t* end) override {
    return pass("GetEnd", &IHostStream::GetEnd, arg::pointer("end", end));
  }
  Status WAVR_CALL Flush() override { return pass("Flush", &IHostStream::Flush); }
  Status WAVR_CALL StreamOp10(std::uint32_t a, std::uint32_t b) override {
    known_ = false;
    return pass("StreamOp10", &IHostStream::StreamOp10, arg::hex("a", a), arg::hex("b", b));
  }

 private:
  // A Read that answered 0 with fewer bytes than asked: the module takes it for the
  // end of the file. Named when the stream's own position and end say more is there.
  void shortOfEnd(ModuleCall& call, std::uint32_t count, std::uint32_t got) {
    // Both questions go to the host's object directly, so they are not traced as calls of the
    // module, and known_ and expected_ stay unchanged. If either one fails, nothing is said. With
    // an end of 1000, a read of 512 that delivers 100 and leaves the stream at 600 is reported;
    // one that leaves it at 1000 is a true end of file.
    std::uint32_t position = expected_;
    if (!known_ && real()->GetPosition(&position) != kStatusOk) return;
    std::uint32_t end = 0;
    if (real()->GetEnd(&end) != kStatusOk || position >= end) return;
    call.breach(Rule::StreamShortRead,
                call.call() + " asked for " + std::to_string(count) + " bytes and answered 0 with " +
                    std::to_string(got) + " delivered at position " + std::to_string(position) +
                    ", where the stream's end is " + std::to_string(end) +
                    "; the module takes it for the end of the file",
                false);
  }

  // While this is false, expected_ holds no usable value.
  bool known_ = false;
  std::uint32_t expected_ = 0;
};

// The four operations both receptor kinds share.
template <class Interface, Kind K>
class LentReceptor : public LentObject<Interface, K> {
 public:
  using LentObject<Interface, K>::LentObject;
  using LentObject<Interface, K>::real;
  using LentObject<Interface, K>::instance;
  using LentObject<Interface, K>::pass;

  // The stream is an object and not plain data, so it is passed as arg::shown and not as
  // arg::pointer.
  Status WAVR_CALL AttachStream(IHostStream* stream) override {
    return pass("AttachStream", &Interface::AttachStream, arg::shown("stream", stream));
  }
  Status WAVR_CALL AcceptValue(std::uint32_t value) override {
    return pass("AcceptValue", &Interface::AcceptValue, arg::hex("value", value));
  }
  // The host may change the rate, the sample size and the two ids through the module's own
  // pointers. The trace is made after the call and so shows the values as the host left them. Both
  // sampleRate and bitsPerSample are read there and must not be null.
  Status WAVR_CALL NegotiateFormat(std::uint32_t arg1, std::uint32_t* sampleRate, std::uint32_t arg3, std::uint32_t arg4,
                                   std::uint32_t* bitsPerSample, std::uint32_t arg6, Guid* transferFormatIds,
                                   std::uint32_t arg8, Guid* encodingId) override {
    ModuleCall call(*this, "NegotiateFormat");
    const Status status = real()->NegotiateFormat(arg1, sampleRate, arg3, arg4, bitsPerSample, arg6, transferFormatIds,
                                                  arg8, encodingId);
    return call.done(status, [&](Args& a) {
      a.number("sampleRate", *sampleRate).number("bitsPerSample", *bitsPerSample).guid("transferFormat", transferFormatIds)
          .guid("encoding", encodingId);
    });
  }
  Status WAVR_CALL SetDescription(SoundDescription* description) override {
    // The host reads the description in its own block.
    auto* const shown = static_cast<SoundDescription*>(shadowToHost(instance, description));
    return pass("SetDescription", &Interface::SetDescription, arg::pointer("description", shown));
  }
};

// Keeps a little state between calls, as one answer of GetBuffer cannot show that a transfer has
// stalled.
class LentSoundReceptor final : public LentReceptor<ISoundReceptor, Kind::SoundReceptor> {
 public:
  using LentReceptor::LentReceptor;
  Status WAVR_CALL GetBuffer(std::uint32_t size, void** buffer, std::uint32_t* capacity) override {
    ModuleCall call(*this, "GetBuffer");
    Status status = real()->GetBuffer(size, buffer, capacity);
    if (!served_) receptorTableServed(raw, true);  // once: a transfer calls it every piece
    served_ = true;
    // A null buffer with room in it would be written into: refused. No room, with a
    // buffer or without, only stalls the transfer; a single piece of no bytes does
    // not (a host may ask for the description that way), a second one in a row does,
    // and is refused so that ReadSound fails instead of answering kStatusContinue for ever.
    const bool noRoom = status == kStatusOk && *capacity == 0;
    // Anything but a success with capacity 0 ends the run, a failure included. Capacities of 0,
    // 512, 0 count 1, 0, 1 and all pass; 0 and 0 count 1, 2 and the second is refused, as is each
    // further one in that run.
    noRoomRun_ = noRoom ? noRoomRun_ + 1 : 0;
    const bool nullWithRoom = status == kStatusOk && *buffer == nullptr && *capacity > 0;
    // The two cases exclude each other, since one needs a capacity above 0 and the other a
    // capacity of 0. A null buffer without room therefore counts only towards the run.
    if (nullWithRoom || noRoomRun_ >= 2) {
      call.breach(Rule::BufferLent,
                  call.call() + " answered 0 with " +
                      (nullWithRoom ? "a null buffer of capacity " + std::to_string(*capacity)
                                    : std::string("no room (capacity 0) twice in a row, so the transfer cannot move")) +
                      "; the call is refused",
                  true, nullWithRoom ? "GetBuffer null" : "GetBuffer no room");
      // Only the status is changed. The buffer and capacity stay as the host wrote them, so the
      // module must go by the status.
      status = kErrNotSupported;
    }
    return call.done(status, [&](Args& a) { a.number("size", size).returned().buffer("buffer", *buffer, *capacity); });
  }
  Status WAVR_CALL CommitBuffer(std::uint32_t word, std::uint32_t count) override {
    return pass("CommitBuffer", &ISoundReceptor::CommitBuffer, arg::hex("word", word), arg::number("count", count));
  }

 private:
  std::uint32_t noRoomRun_ = 0;  // GetBuffer answers of capacity 0 in a row
  bool served_ = false;          // the layer has learnt the table's kind from this object
};

class LentStreamReceptor final : public LentReceptor<IStreamReceptor, Kind::StreamReceptor> {
 public:
  using LentReceptor::LentReceptor;
  // The module's stream is wrapped as a View before the host sees it, so the host's reads pass
  // through the layer as well. The trace shows that wrapper, the pointer the host knows.
  Status WAVR_CALL TakeStream(ISoundDataStream* stream) override {
    ModuleCall call(*this, "TakeStream");
    auto* const shown = static_cast<ISoundDataStream*>(showToHost(stream, Kind::View, instance, false, "TakeStream"));
    const Status status = real()->TakeStream(shown);
    // The false marks the table as a stream receptor's, where GetBuffer passes true for a sound
    // receptor's.
    receptorTableServed(raw, false);
    return call.done(status, [&](Args& a) { a.pointer("stream", shown); });
  }
};

class LentRegistry final : public LentObject<IHostRegistry, Kind::Registry> {
 public:
  using LentObject::LentObject;
  Status WAVR_CALL RegistryOp1() override { return pass("RegistryOp1", &IHostRegistry::RegistryOp1); }
  Status WAVR_CALL RegistryOp2() override { return pass("RegistryOp2", &IHostRegistry::RegistryOp2); }
  Status WAVR_CALL RegistryOp3() override { return pass("RegistryOp3", &IHostRegistry::RegistryOp3); }
  Status WAVR_CALL RegistryOp4() override { return pass("RegistryOp4", &IHostRegistry::RegistryOp4); }
  Status WAVR_CALL GetEntryDictionary(std::uint32_t context, const Guid* classId, const Guid* interfaceId,
                                      IHostDictionary** dictionary) override {
    ModuleCall call(*this, "GetEntryDictionary");
    IHostDictionary* const before = *dictionary;
    IHostDictionary* answer = before;
    Status status = real()->GetEntryDictionary(context, classId, interfaceId, &answer);
    // The dictionary is wrapped so that each Put the module makes on it is traced too.
    status = objectAnswer(call, status, dictionary, before, answer, Kind::Dictionary, true);
    return call.done(status, [&](Args& a) {
      a.hex("context", context).guid("classId", classId).guid("interfaceId", interfaceId).returned().pointer("dictionary", *dictionary);
    });
  }
};

class LentDictionary final : public LentObject<IHostDictionary, Kind::Dictionary> {
 public:
  using LentObject::LentObject;
  Status WAVR_CALL DictionaryOp1() override { return pass("DictionaryOp1", &IHostDictionary::DictionaryOp1); }
  Status WAVR_CALL DictionaryOp2() override { return pass("DictionaryOp2", &IHostDictionary::DictionaryOp2); }
  Status WAVR_CALL DictionaryOp3() override { return pass("DictionaryOp3", &IHostDictionary::DictionaryOp3); }
  Status WAVR_CALL Put(std::uint32_t typeCode, const void* valueData, std::uint32_t valueSize, const char* keyName) override {
    // The size appears twice: inside arg::bytes, so that the value can be described with its
    // length, and on its own as the third argument of the host's Put.
    return pass("Put", &IHostDictionary::Put, arg::number("type", typeCode), arg::bytes("value", valueData, valueSize),
                valueSize, arg::text("key", keyName));
  }
};

}  // namespace

// Builds the wrapper for a kind. The raw pointer must be of the interface that the kind names,
// because real() casts it back unchecked. Null has two meanings, no memory or a kind without a
// wrapper (Opaque and View among them), and callers must expect both. The constructors set raw,
// face and kind, but not the instance.
Lent* makeLent(Kind kind, void* raw) {
  switch (kind) {
    case Kind::Allocator: return new (std::nothrow) LentAllocator(raw);
    case Kind::Callback: return new (std::nothrow) LentCallback(raw);
    case Kind::StreamService: return new (std::nothrow) LentStreamService(raw);
    case Kind::FormatIdService: return new (std::nothrow) LentFormatIdService(raw);
    case Kind::AuxService: return new (std::nothrow) LentAuxService(raw);
    case Kind::Stream: return new (std::nothrow) LentStream(raw);
    case Kind::SoundReceptor: return new (std::nothrow) LentSoundReceptor(raw);
    case Kind::StreamReceptor: return new (std::nothrow) LentStreamReceptor(raw);
    case Kind::Registry: return new (std::nothrow) LentRegistry(raw);
    case Kind::Dictionary: return new (std::nothrow) LentDictionary(raw);
    default: return nullptr;
  }
}

// Deletes through the Lent base, which is not the first one, so Lent's destructor has to be
// virtual. The host's object is not released here: its references are counted only by the AddRef
// and Release calls passed on.
void destroyLent(Lent* lent) { delete lent; }

}  // namespace wavread_check
