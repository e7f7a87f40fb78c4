// The C++ tables of host/ against the C header's tables, slot by slot: an object that
// implements a C++ interface is called through the C header's table, once per
// operation, with arguments of its own; the operation that answers must be the one of
// that name, and it must receive exactly those arguments. On 32-bit Windows this also
// proves the convention: a stdcall callee that pops the wrong number of bytes leaves
// the caller's stack unbalanced. Sizes, offsets, codes and ids are tied at compile
// time (host/c_header_check.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "wavread/wavread.h"

namespace {

using namespace wavread;

// Operation arguments are either 32-bit integers or pointers, and both must fit one vector so that
// a whole argument list can be compared at once. An integer is zero-extended, so 32 is stored as
// 32 on either pointer width.
std::uintptr_t word(std::uint32_t value) { return value; }
template <class T>
std::uintptr_t word(T* pointer) {
  // The address itself is recorded, not what it points to. T also takes const types, so a const
  // Guid* or a const char* ends up here as a plain number like any other pointer.
  return reinterpret_cast<std::uintptr_t>(pointer);
}

// What the last operation saw: its name and its arguments, as words.
struct Seen {
  // Empty in a fresh Seen, so if a call reaches no operation of the probe, the name still differs
  // from the one expected.
  std::string operation;
  // Arguments in the order of the C++ signature. The object is not among them: the C call passes
  // it first, the C++ side receives it as `this`, and the operations do not hand it to hit().
  std::vector<std::uintptr_t> arguments;

  // Every probe operation ends here, passing its own name and its parameters unchanged. The pack
  // may mix integers and pointers, and word() picks the conversion for each one separately.
  template <class... Args>
  Status hit(const char* name, Args... args) {
    operation = name;
    // The braces make an element list: a single argument of 21 gives a vector holding 21, not a
    // vector of 21 elements. An operation without arguments gives an empty vector, which also
    // clears whatever was stored before.
    arguments = {word(args)...};
    // The status is computed from the name alone, so the test can work out the same value without
    // asking the probe. It travels back through the C table and so checks the return path as well
    // as the arguments.
    return answerFor(name);
  }
  // A status of the operation's own, so that a caller reached the one it named.
  static Status answerFor(const std::string& name) {
    // This is the 32-bit FNV-1a hash. The arithmetic is unsigned and wraps by definition, and the
    // cast to unsigned char keeps a character with its high bit set from being sign-extended into
    // the upper bits.
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // The low 28 bits of the hash are kept and the top four are fixed, so a hash of 0xE1234567
    // gives 0x41234567. The result is never 0, and its clear top bit means that widening it to a
    // 64-bit word gives the same number whether the type is signed or not.
    return 0x40000000u | (hash & 0x0FFFFFFFu);
  }
};

// A fake pointer argument: never dereferenced, only compared.
template <class T = void>
T* fake(std::uintptr_t value) {
  // T defaults to void for untyped parameters; elsewhere the caller names the C type that the slot
  // expects. The tests write pointer values in hexadecimal and integers in decimal, and no value
  // repeats within one call, so two exchanged arguments show up as a mismatch.
  return reinterpret_cast<T*>(value);
}

// The record and the three operations that every probe shares. AddRef and Release count nothing
// and destroy nothing, they just answer with their hash, so probes can live on the stack and have
// Release called on them. `override` makes the compiler reject a signature that no longer matches
// the C++ interface.
#define PROBE_BASE                                                                                    \
  Seen seen;                                                                                          \
  Status WAVR_CALL QueryInterface(const Guid* id, void** object) override {                          \
    return seen.hit("QueryInterface", id, object);                                                    \
  }                                                                                                   \
  std::uint32_t WAVR_CALL AddRef() override { return seen.hit("AddRef"); }                             \
  std::uint32_t WAVR_CALL Release() override { return seen.hit("Release"); }

// The operations common to both kinds of receptor, kept in one place so that the two probes cannot
// drift apart. The pointer parameters are recorded and not written through, since the test passes
// addresses that point at nothing.
#define PROBE_RECEPTOR                                                                                \
  Status WAVR_CALL AttachStream(IHostStream* s) override { return seen.hit("AttachStream", s); }      \
  Status WAVR_CALL AcceptValue(std::uint32_t v) override { return seen.hit("AcceptValue", v); }       \
  Status WAVR_CALL NegotiateFormat(std::uint32_t a1, std::uint32_t* rate, std::uint32_t a3,          \
                                   std::uint32_t a4, std::uint32_t* bits, std::uint32_t a6,          \
                                   Guid* formats, std::uint32_t a8, Guid* encoding) override {       \
    return seen.hit("NegotiateFormat", a1, rate, a3, a4, bits, a6, formats, a8, encoding);           \
  }                                                                                                   \
  Status WAVR_CALL SetDescription(SoundDescription* d) override { return seen.hit("SetDescription", d); }

// The stream operations shared by StreamProbe and DataStreamProbe. StreamOp4 and StreamOp5 have
// the same parameter list, as do Open and StreamOp10, so the name passed to hit() is what tells
// such a pair apart. It must match the operation it stands in.
#define PROBE_STREAM                                                                                  \
  Status WAVR_CALL Open(std::uint32_t a, std::uint32_t b) override { return seen.hit("Open", a, b); } \
  Status WAVR_CALL Close() override { return seen.hit("Close"); }                                     \
  Status WAVR_CALL Read(void* b, std::uint32_t n, std::uint32_t* d) override {                       \
    return seen.hit("Read", b, n, d);                                                                 \
  }                                                                                                   \
  Status WAVR_CALL StreamOp4(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {           \
    return seen.hit("StreamOp4", a, b, c);                                                            \
  }                                                                                                   \
  Status WAVR_CALL StreamOp5(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {           \
    return seen.hit("StreamOp5", a, b, c);                                                            \
  }                                                                                                   \
  Status WAVR_CALL GetPosition(std::uint32_t* p) override { return seen.hit("GetPosition", p); }      \
  Status WAVR_CALL SetPosition(std::uint32_t p) override { return seen.hit("SetPosition", p); }       \
  Status WAVR_CALL GetEnd(std::uint32_t* e) override { return seen.hit("GetEnd", e); }                \
  Status WAVR_CALL Flush() override { return seen.hit("Flush"); }                                     \
  Status WAVR_CALL StreamOp10(std::uint32_t a, std::uint32_t b) override {                           \
    return seen.hit("StreamOp10", a, b);                                                              \
  }

// The operations that ReaderProbe and WriterProbe share. The macro parameter is there because
// SetSource takes a different type in each. The preprocessor replaces whole tokens, so the name
// SetSource and its string stay as written.
#define PROBE_READER_HEAD(Source)                                                                     \
  Status WAVR_CALL GetReceptorKindCount(std::int32_t* c) override {                                  \
    return seen.hit("GetReceptorKindCount", c);                                                       \
  }                                                                                                   \
  Status WAVR_CALL GetReceptorKind(std::uint32_t i, Guid* k) override {                              \
    return seen.hit("GetReceptorKind", i, k);                                                         \
  }                                                                                                   \
  Status WAVR_CALL SetSource(Source* s) override { return seen.hit("SetSource", s); }                 \
  Status WAVR_CALL SetAuxObject(IComponent* o) override { return seen.hit("SetAuxObject", o); }       \
  Status WAVR_CALL GetAuxObject(IComponent** o) override { return seen.hit("GetAuxObject", o); }      \
  Status WAVR_CALL GetDefaultAuxObject(IComponent** o) override {                                    \
    return seen.hit("GetDefaultAuxObject", o);                                                        \
  }                                                                                                   \
  Status WAVR_CALL QueryValue(std::uint32_t k, std::uint32_t* v) override {                          \
    return seen.hit("QueryValue", k, v);                                                              \
  }

// The position of an operation in the C++ table follows from the interface's declaration, not from
// the order of the overrides in a probe. Rearranging the members of a probe therefore changes
// nothing in what the tests check.
struct ComponentProbe : IComponent {
  PROBE_BASE
};
// Alloc hands out no memory. It turns its status into a pointer value, so that the same comparison
// works for an operation that returns a pointer instead of a status.
struct AllocatorProbe : IHostAllocator {
  PROBE_BASE
  void* WAVR_CALL Alloc(std::uint32_t size) override { return fake(seen.hit("Alloc", size)); }
  Status WAVR_CALL Free(void* b) override { return seen.hit("Free", b); }
};
struct CallbackProbe : IHostCallback {
  PROBE_BASE
  Status WAVR_CALL CreateInstance(const Guid* c, const Guid* i, void** o) override {
    // The first two parameters have the same type, so the compiler would accept them exchanged.
    // The recorded order is what shows it.
    return seen.hit("CreateInstance", c, i, o);
  }
};
struct StreamProbe : IHostStream {
  PROBE_BASE
  PROBE_STREAM
};
// The first six operations take no arguments, which leaves the recorded name and the status
// derived from it as the means of telling their slots apart.
struct StreamServiceProbe : IHostStreamService {
  PROBE_BASE
  Status WAVR_CALL ServiceOp1() override { return seen.hit("ServiceOp1"); }
  Status WAVR_CALL ServiceOp2() override { return seen.hit("ServiceOp2"); }
  Status WAVR_CALL ServiceOp3() override { return seen.hit("ServiceOp3"); }
  Status WAVR_CALL ServiceOp4() override { return seen.hit("ServiceOp4"); }
  Status WAVR_CALL ServiceOp5() override { return seen.hit("ServiceOp5"); }
  Status WAVR_CALL ServiceOp6() override { return seen.hit("ServiceOp6"); }
  Status WAVR_CALL OpenSourceStream(IComponent* s, StreamFormatSpec* f, IHostStream** o) override {
    return seen.hit("OpenSourceStream", s, f, o);
  }
  Status WAVR_CALL OpenTargetStream(std::uint32_t t, IHostStream** o) override {
    return seen.hit("OpenTargetStream", t, o);
  }
};
struct FormatIdProbe : IFormatIdService {
  PROBE_BASE
  Status WAVR_CALL LookupFormatId(const char* n, StreamFormatSpec* s) override {
    // The name is recorded as an address and its characters are not read, so the test can pass a
    // number in place of a string.
    return seen.hit("LookupFormatId", n, s);
  }
};
struct AuxServiceProbe : IHostAuxService {
  PROBE_BASE
  Status WAVR_CALL Obtain(IComponent** o) override { return seen.hit("Obtain", o); }
};
// The three operations without arguments occupy the slots ahead of Put. If the C table and the C++
// interface disagreed on how many there are, the call to Put would arrive at another operation.
struct DictionaryProbe : IHostDictionary {
  PROBE_BASE
  Status WAVR_CALL DictionaryOp1() override { return seen.hit("DictionaryOp1"); }
  Status WAVR_CALL DictionaryOp2() override { return seen.hit("DictionaryOp2"); }
  Status WAVR_CALL DictionaryOp3() override { return seen.hit("DictionaryOp3"); }
  Status WAVR_CALL Put(std::uint32_t t, const void* v, std::uint32_t s, const char* k) override {
    return seen.hit("Put", t, v, s, k);
  }
};
struct RegistryProbe : IHostRegistry {
  PROBE_BASE
  Status WAVR_CALL RegistryOp1() override { return seen.hit("RegistryOp1"); }
  Status WAVR_CALL RegistryOp2() override { return seen.hit("RegistryOp2"); }
  Status WAVR_CALL RegistryOp3() override { return seen.hit("RegistryOp3"); }
  Status WAVR_CALL RegistryOp4() override { return seen.hit("RegistryOp4"); }
  Status WAVR_CALL GetEntryDictionary(std::uint32_t c, const Guid* k, const Guid* i,
                                      IHostDictionary** d) override {
    return seen.hit("GetEntryDictionary", c, k, i, d);
  }
};
struct SoundReceptorProbe : ISoundReceptor {
  PROBE_BASE
  PROBE_RECEPTOR
  Status WAVR_CALL GetBuffer(std::uint32_t s, void** b, std::uint32_t* c) override {
    // Nothing is stored through the two output pointers, so a caller of this probe gets no buffer
    // and no capacity, just the status.
    return seen.hit("GetBuffer", s, b, c);
  }
  Status WAVR_CALL CommitBuffer(std::uint32_t w, std::uint32_t n) override {
    return seen.hit("CommitBuffer", w, n);
  }
};
struct StreamReceptorProbe : IStreamReceptor {
  PROBE_BASE
  PROBE_RECEPTOR
  Status WAVR_CALL TakeStream(ISoundDataStream* s) override { return seen.hit("TakeStream", s); }
};
struct RegistrarProbe : IRegistrar {
  PROBE_BASE
  Status WAVR_CALL Register(IHostRegistry* r, std::uint32_t c) override { return seen.hit("Register", r, c); }
};
// Adds no operation to the base three. It still needs its own probe because the C header has a
// separate table type for this interface, and that type's slots are checked too.
struct FormatDescriptorProbe : IFormatDescriptor {
  PROBE_BASE
};
// Has the operations of a host stream followed by five of its own. StreamOp13 and StreamOp14
// differ in name alone, while StreamOp15 takes a pointer.
struct DataStreamProbe : ISoundDataStream {
  PROBE_BASE
  PROBE_STREAM
  Status WAVR_CALL SetInnerStream(IHostStream* s) override { return seen.hit("SetInnerStream", s); }
  Status WAVR_CALL SetOwner(void* o) override { return seen.hit("SetOwner", o); }
  Status WAVR_CALL StreamOp13(std::uint32_t v) override { return seen.hit("StreamOp13", v); }
  Status WAVR_CALL StreamOp14(std::uint32_t v) override { return seen.hit("StreamOp14", v); }
  Status WAVR_CALL StreamOp15(std::uint32_t* v) override { return seen.hit("StreamOp15", v); }
};
// Here the source is an IComponent; for the writer below it is an IWavReader.
struct ReaderProbe : IWavReader {
  PROBE_BASE
  PROBE_READER_HEAD(IComponent)
  Status WAVR_CALL PutValue(std::uint32_t k, std::uint32_t v) override { return seen.hit("PutValue", k, v); }
  Status WAVR_CALL QueryState(std::uint32_t* v) override { return seen.hit("QueryState", v); }
  Status WAVR_CALL QueryText(std::uint32_t k, char* t, std::uint32_t* v) override {
    return seen.hit("QueryText", k, t, v);
  }
  Status WAVR_CALL Perform(std::uint32_t k) override { return seen.hit("Perform", k); }
  Status WAVR_CALL ReadSound(IReceptor* r, const Guid* k) override { return seen.hit("ReadSound", r, k); }
  Status WAVR_CALL ScanWaveChunks(IHostStream* s, SoundDescription* d) override {
    return seen.hit("ScanWaveChunks", s, d);
  }
  Status WAVR_CALL CreateDataView(IComponent* s, ISoundDataStream** v, IHostStream** h) override {
    return seen.hit("CreateDataView", s, v, h);
  }
  Status WAVR_CALL TransferPiece(ISoundDataStream* v, ISoundReceptor* r, std::uint32_t s,
                                 std::uint32_t* p) override {
    return seen.hit("TransferPiece", v, r, s, p);
  }
};
// Uses the shared reader operations with IWavReader as the source type, then adds three of its
// own.
struct WriterProbe : IWavWriter {
  PROBE_BASE
  PROBE_READER_HEAD(IWavReader)
  Status WAVR_CALL QueryExtent(std::uint32_t* e) override { return seen.hit("QueryExtent", e); }
  Status WAVR_CALL WriteTarget(std::uint32_t t) override { return seen.hit("WriteTarget", t); }
  Status WAVR_CALL WriteStream(IHostStream* s) override { return seen.hit("WriteStream", s); }
};

// The C view of a C++ object: the table pointer is the object's first word in both.
template <class C, class Cxx>
C* asC(Cxx& object) {
  // The address is reused without adjustment. That holds because each probe derives from a single
  // interface, whose table pointer comes first, with `seen` after it. A probe with a second base
  // or with data ahead of the interface would break this. C is named by the caller and Cxx is
  // deduced.
  return reinterpret_cast<C*>(static_cast<void*>(&object));
}

// Calls `call` (an operation through the C table) and expects the C++ operation of the
// same name to have answered, with `arguments`.
#define EXPECT_SLOT(probe, name, call, ...)                                                \
  do {                                                                                     \
    (probe).seen = Seen{};                                                                 \
    const std::uintptr_t answer = (std::uintptr_t)(call);                                  \
    EXPECT_EQ((probe).seen.operation, name) << "the C slot " name " reached another";      \
    EXPECT_EQ(answer, (std::uintptr_t)Seen::answerFor(name)) << name;                      \
    EXPECT_EQ((probe).seen.arguments, (std::vector<std::uintptr_t>{__VA_ARGS__})) << name; \
  } while (0)

// Checks the three base slots through whichever C table `c` has. EXPECT_SLOT joins the name with
// other string literals, so it has to be given as a literal and not as a variable. When no
// arguments follow the call, as for AddRef, the expected list is empty.
#define EXPECT_BASE_SLOTS(probe, c)                                                                   \
  EXPECT_SLOT(probe, "QueryInterface", c->table->QueryInterface(c, fake<const wavr_Guid>(0x11), fake<void*>(0x12)), 0x11, 0x12); \
  EXPECT_SLOT(probe, "AddRef", c->table->AddRef(c));                                                  \
  EXPECT_SLOT(probe, "Release", c->table->Release(c))

// C types cannot inherit, so the host stream and the data stream each have a complete table type
// of their own in the C header. The template runs the same calls against either one; C must be
// given explicitly because it appears in no parameter.
template <class C, class Probe>
void expectStreamSlots(Probe& probe) {
  C* c = asC<C>(probe);
  EXPECT_BASE_SLOTS(probe, c);
  EXPECT_SLOT(probe, "Open", c->table->Open(c, 21, 22), 21, 22);
  EXPECT_SLOT(probe, "Close", c->table->Close(c));
  // Traced through: the C slot receives the object, 0x31, 32 and 0x33; the probe's Read records
  // the words 0x31, 32 and 0x33; the macro then compares the name, the status and those three
  // words.
  EXPECT_SLOT(probe, "Read", c->table->Read(c, fake(0x31), 32, fake<std::uint32_t>(0x33)), 0x31, 32, 0x33);
  // This call and the next have the same shape but different numbers, so a mix-up of the two slots
  // fails on the name, the status and the arguments alike.
  EXPECT_SLOT(probe, "StreamOp4", c->table->StreamOp4(c, 41, 42, 43), 41, 42, 43);
  EXPECT_SLOT(probe, "StreamOp5", c->table->StreamOp5(c, 51, 52, 53), 51, 52, 53);
  EXPECT_SLOT(probe, "GetPosition", c->table->GetPosition(c, fake<std::uint32_t>(0x61)), 0x61);
  EXPECT_SLOT(probe, "SetPosition", c->table->SetPosition(c, 71), 71);
  EXPECT_SLOT(probe, "GetEnd", c->table->GetEnd(c, fake<std::uint32_t>(0x81)), 0x81);
  EXPECT_SLOT(probe, "Flush", c->table->Flush(c));
  EXPECT_SLOT(probe, "StreamOp10", c->table->StreamOp10(c, 101, 102), 101, 102);
}

// Runs on any C table that begins with the receptor operations. The sound receptor goes through it
// twice, once as its own type and once as the general receptor type.
template <class C, class Probe>
void expectReceptorSlots(Probe& probe) {
  C* c = asC<C>(probe);
  EXPECT_BASE_SLOTS(probe, c);
  EXPECT_SLOT(probe, "AttachStream", c->table->AttachStream(c, fake<wavr_IHostStream>(0x11)), 0x11);
  EXPECT_SLOT(probe, "AcceptValue", c->table->AcceptValue(c, 21), 21);
  // The longest argument list here: nine arguments plus the object make ten words, 40 bytes for a
  // stdcall callee to remove on 32-bit Windows. Integers and pointers alternate, so a dropped or
  // added parameter shifts the rest of the recorded list.
  EXPECT_SLOT(probe, "NegotiateFormat",
              c->table->NegotiateFormat(c, 31, fake<std::uint32_t>(0x32), 33, 34, fake<std::uint32_t>(0x35),
                                        36, fake<wavr_Guid>(0x37), 38, fake<wavr_Guid>(0x39)),
              31, 0x32, 33, 34, 0x35, 36, 0x37, 38, 0x39);
  EXPECT_SLOT(probe, "SetDescription", c->table->SetDescription(c, fake<wavr_SoundDescription>(0x41)), 0x41);
}

// SetSource is left out although both tables have it: its C parameter type differs between reader
// and writer, so one call could not compile for both. Each test calls it separately.
template <class C, class Probe>
void expectReaderHeadSlots(Probe& probe) {
  C* c = asC<C>(probe);
  EXPECT_BASE_SLOTS(probe, c);
  EXPECT_SLOT(probe, "GetReceptorKindCount", c->table->GetReceptorKindCount(c, fake<std::int32_t>(0x11)), 0x11);
  EXPECT_SLOT(probe, "GetReceptorKind", c->table->GetReceptorKind(c, 21, fake<wavr_Guid>(0x22)), 21, 0x22);
  EXPECT_SLOT(probe, "SetAuxObject", c->table->SetAuxObject(c, fake<wavr_IComponent>(0x41)), 0x41);
  EXPECT_SLOT(probe, "GetAuxObject", c->table->GetAuxObject(c, fake<wavr_IComponent*>(0x51)), 0x51);
  EXPECT_SLOT(probe, "GetDefaultAuxObject", c->table->GetDefaultAuxObject(c, fake<wavr_IComponent*>(0x61)), 0x61);
  EXPECT_SLOT(probe, "QueryValue", c->table->QueryValue(c, 71, fake<std::uint32_t>(0x72)), 71, 0x72);
}

// Covers the interfaces that the module calls on the host. Each probe is a local object, and
// EXPECT_SLOT clears its record before a call, so the checks do not depend on one another's order.
TEST(CInterfaceTest, HostTablesAnswerThroughTheCTables) {
  ComponentProbe component;
  auto* cc = asC<wavr_IComponent>(component);
  EXPECT_BASE_SLOTS(component, cc);

  AllocatorProbe allocator;
  auto* ca = asC<wavr_IHostAllocator>(allocator);
  EXPECT_BASE_SLOTS(allocator, ca);
  // The returned pointer is cast back to a word by the macro and compared with the status derived
  // from "Alloc".
  EXPECT_SLOT(allocator, "Alloc", ca->table->Alloc(ca, 11), 11);
  EXPECT_SLOT(allocator, "Free", ca->table->Free(ca, fake(0x21)), 0x21);

  CallbackProbe callback;
  auto* cb = asC<wavr_IHostCallback>(callback);
  EXPECT_BASE_SLOTS(callback, cb);
  EXPECT_SLOT(callback, "CreateInstance",
              cb->table->CreateInstance(cb, fake<const wavr_Guid>(0x11), fake<const wavr_Guid>(0x12), fake<void*>(0x13)),
              0x11, 0x12, 0x13);

  StreamProbe stream;
  expectStreamSlots<wavr_IHostStream>(stream);

  StreamServiceProbe service;
  auto* cs = asC<wavr_IHostStreamService>(service);
  EXPECT_BASE_SLOTS(service, cs);
  // Without arguments to compare, a slot that is one place off is caught by the name and the
  // status alone.
  EXPECT_SLOT(service, "ServiceOp1", cs->table->ServiceOp1(cs));
  EXPECT_SLOT(service, "ServiceOp2", cs->table->ServiceOp2(cs));
  EXPECT_SLOT(service, "ServiceOp3", cs->table->ServiceOp3(cs));
  EXPECT_SLOT(service, "ServiceOp4", cs->table->ServiceOp4(cs));
  EXPECT_SLOT(service, "ServiceOp5", cs->table->ServiceOp5(cs));
  EXPECT_SLOT(service, "ServiceOp6", cs->table->ServiceOp6(cs));
  EXPECT_SLOT(service, "OpenSourceStream",
              cs->table->OpenSourceStream(cs, fake<wavr_IComponent>(0x71), fake<wavr_StreamFormatSpec>(0x72),
                                          fake<wavr_IHostStream*>(0x73)),
              0x71, 0x72, 0x73);
  EXPECT_SLOT(service, "OpenTargetStream", cs->table->OpenTargetStream(cs, 81, fake<wavr_IHostStream*>(0x82)), 81, 0x82);

  FormatIdProbe formats;
  auto* cf = asC<wavr_IFormatIdService>(formats);
  EXPECT_BASE_SLOTS(formats, cf);
  EXPECT_SLOT(formats, "LookupFormatId",
              cf->table->LookupFormatId(cf, fake<const char>(0x11), fake<wavr_StreamFormatSpec>(0x12)), 0x11, 0x12);

  AuxServiceProbe aux;
  auto* cx = asC<wavr_IHostAuxService>(aux);
  EXPECT_BASE_SLOTS(aux, cx);
  EXPECT_SLOT(aux, "Obtain", cx->table->Obtain(cx, fake<wavr_IComponent*>(0x11)), 0x11);

  DictionaryProbe dictionary;
  auto* cd = asC<wavr_IHostDictionary>(dictionary);
  EXPECT_BASE_SLOTS(dictionary, cd);
  EXPECT_SLOT(dictionary, "DictionaryOp1", cd->table->DictionaryOp1(cd));
  EXPECT_SLOT(dictionary, "DictionaryOp2", cd->table->DictionaryOp2(cd));
  EXPECT_SLOT(dictionary, "DictionaryOp3", cd->table->DictionaryOp3(cd));
  // The integers 41 and 43 stand between the pointers 0x42 and 0x44, so neighbouring arguments
  // differ both in kind and in value.
  EXPECT_SLOT(dictionary, "Put", cd->table->Put(cd, 41, fake<const void>(0x42), 43, fake<const char>(0x44)),
              41, 0x42, 43, 0x44);

  RegistryProbe registry;
  auto* cr = asC<wavr_IHostRegistry>(registry);
  EXPECT_BASE_SLOTS(registry, cr);
  EXPECT_SLOT(registry, "RegistryOp1", cr->table->RegistryOp1(cr));
  EXPECT_SLOT(registry, "RegistryOp2", cr->table->RegistryOp2(cr));
  EXPECT_SLOT(registry, "RegistryOp3", cr->table->RegistryOp3(cr));
  EXPECT_SLOT(registry, "RegistryOp4", cr->table->RegistryOp4(cr));
  EXPECT_SLOT(registry, "GetEntryDictionary",
              cr->table->GetEntryDictionary(cr, 51, fake<const wavr_Guid>(0x52), fake<const wavr_Guid>(0x53),
                                            fake<wavr_IHostDictionary*>(0x54)),
              51, 0x52, 0x53, 0x54);

  SoundReceptorProbe sound;
  expectReceptorSlots<wavr_ISoundReceptor>(sound);
  auto* cu = asC<wavr_ISoundReceptor>(sound);
  // The two operations below belong to the sound receptor alone and are therefore called outside
  // the shared template.
  EXPECT_SLOT(sound, "GetBuffer", cu->table->GetBuffer(cu, 51, fake<void*>(0x52), fake<std::uint32_t>(0x53)),
              51, 0x52, 0x53);
  EXPECT_SLOT(sound, "CommitBuffer", cu->table->CommitBuffer(cu, 61, 62), 61, 62);
  // Either receptor, as ReadSound takes it, shares the first four.
  expectReceptorSlots<wavr_IReceptor>(sound);

  StreamReceptorProbe streamReceptor;
  expectReceptorSlots<wavr_IStreamReceptor>(streamReceptor);
  auto* ct = asC<wavr_IStreamReceptor>(streamReceptor);
  // TakeStream receives an object that the module provides, so its C parameter is the module's
  // data stream type and not the host's stream type.
  EXPECT_SLOT(streamReceptor, "TakeStream", ct->table->TakeStream(ct, fake<wavr_ISoundDataStream>(0x51)), 0x51);
}

// Covers the interfaces that the module itself implements. Their probes stand in for the module's
// objects, so this test checks the tables and does not need the module to be loaded.
TEST(CInterfaceTest, ModuleTablesAnswerThroughTheCTables) {
  RegistrarProbe registrar;
  auto* cr = asC<wavr_IRegistrar>(registrar);
  EXPECT_BASE_SLOTS(registrar, cr);
  EXPECT_SLOT(registrar, "Register", cr->table->Register(cr, fake<wavr_IHostRegistry>(0x11), 12), 0x11, 12);

  FormatDescriptorProbe descriptor;
  auto* cf = asC<wavr_IFormatDescriptor>(descriptor);
  EXPECT_BASE_SLOTS(descriptor, cf);

  DataStreamProbe view;
  // The data stream must answer the host stream's operations in its own table as well; the five
  // further slots are called after this.
  expectStreamSlots<wavr_ISoundDataStream>(view);
  auto* cv = asC<wavr_ISoundDataStream>(view);
  EXPECT_SLOT(view, "SetInnerStream", cv->table->SetInnerStream(cv, fake<wavr_IHostStream>(0x111)), 0x111);
  EXPECT_SLOT(view, "SetOwner", cv->table->SetOwner(cv, fake(0x121)), 0x121);
  EXPECT_SLOT(view, "StreamOp13", cv->table->StreamOp13(cv, 131), 131);
  EXPECT_SLOT(view, "StreamOp14", cv->table->StreamOp14(cv, 141), 141);
  EXPECT_SLOT(view, "StreamOp15", cv->table->StreamOp15(cv, fake<std::uint32_t>(0x151)), 0x151);

  ReaderProbe reader;
  expectReaderHeadSlots<wavr_IWavReader>(reader);
  auto* cw = asC<wavr_IWavReader>(reader);
  // The reader's own SetSource call, made here because the shared template leaves it out.
  EXPECT_SLOT(reader, "SetSource", cw->table->SetSource(cw, fake<wavr_IComponent>(0x31)), 0x31);
  EXPECT_SLOT(reader, "PutValue", cw->table->PutValue(cw, 81, 82), 81, 82);
  EXPECT_SLOT(reader, "QueryState", cw->table->QueryState(cw, fake<std::uint32_t>(0x91)), 0x91);
  EXPECT_SLOT(reader, "QueryText", cw->table->QueryText(cw, 101, fake<char>(0x102), fake<std::uint32_t>(0x103)),
              101, 0x102, 0x103);
  EXPECT_SLOT(reader, "Perform", cw->table->Perform(cw, 111), 111);
  EXPECT_SLOT(reader, "ReadSound", cw->table->ReadSound(cw, fake<wavr_IReceptor>(0x121), fake<const wavr_Guid>(0x122)),
              0x121, 0x122);
  EXPECT_SLOT(reader, "ScanWaveChunks",
              cw->table->ScanWaveChunks(cw, fake<wavr_IHostStream>(0x131), fake<wavr_SoundDescription>(0x132)),
              0x131, 0x132);
  // Both outputs are pointers to pointers, of different types. The values 0x142 and 0x143 show
  // that the view's place and the stream's place are not exchanged.
  EXPECT_SLOT(reader, "CreateDataView",
              cw->table->CreateDataView(cw, fake<wavr_IComponent>(0x141), fake<wavr_ISoundDataStream*>(0x142),
                                        fake<wavr_IHostStream*>(0x143)),
              0x141, 0x142, 0x143);
  // The integer sits between pointers, so the recorded order is 0x151, 0x152, 153, 0x154; the
  // decimal 153 is a different word from the hexadecimal 0x153.
  EXPECT_SLOT(reader, "TransferPiece",
              cw->table->TransferPiece(cw, fake<wavr_ISoundDataStream>(0x151), fake<wavr_ISoundReceptor>(0x152), 153,
                                       fake<std::uint32_t>(0x154)),
              0x151, 0x152, 153, 0x154);

  WriterProbe writer;
  expectReaderHeadSlots<wavr_IWavWriter>(writer);
  auto* cx = asC<wavr_IWavWriter>(writer);
  // The same slot name as in the reader's table, but here the argument is a reader and not a plain
  // component.
  EXPECT_SLOT(writer, "SetSource", cx->table->SetSource(cx, fake<wavr_IWavReader>(0x31)), 0x31);
  EXPECT_SLOT(writer, "QueryExtent", cx->table->QueryExtent(cx, fake<std::uint32_t>(0x81)), 0x81);
  EXPECT_SLOT(writer, "WriteTarget", cx->table->WriteTarget(cx, 91), 91);
  EXPECT_SLOT(writer, "WriteStream", cx->table->WriteStream(cx, fake<wavr_IHostStream>(0xA1)), 0xA1);
}

}  // namespace
