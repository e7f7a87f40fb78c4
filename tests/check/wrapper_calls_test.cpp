// The host's calls on the module's objects through the checking layer, operation by
// operation: every pointer the module needs is refused when null and named, a pointer
// it does not need passes, and the trace shows each operation's arguments and what it
// wrote back. Each case runs in a process of its own and reads its own log.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "check_log.h"
#include "host/host_services.h"
#include "standin/registry.h"
#include "standin/standin_host.h"

namespace wavread_test {
namespace {

using namespace wavread;
using standin::Ref;

// Writes a pointer as the expected trace text does: the word null, or 0x and hex digits without
// padding, so the comparisons can be exact. Going through uintptr_t to unsigned long long makes
// the value fit %llx whatever the pointer size, and 24 bytes hold the longest 64-bit result (2 +
// 16 digits + the terminator = 19).
std::string pointerText(const void* pointer) {
  if (pointer == nullptr) return "null";
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
  return text;
}

// A call through the layer and what the report should say of it.
struct Case {
  const char* call;  // "IWavReader#1.QueryValue"
  // The lambdas capture the case's locals by reference, so they may run only while those locals
  // live; expectNullsRefused, called after the block has closed, reads just the names.
  std::function<Status()> run;
  const char* null;  // the null pointer named, or null when the call passes
};

// Holds the host and instance a case works on. A case calls load(), takes its objects, makes its
// calls, drops its references, and then unloads and reads the log; a reference still held at
// unload() would outlive the layer its object came from.
class WrapperCall : public ::testing::Test {
 protected:
  // The log is chosen before load(), so it is in place when the layer comes in.
  void SetUp() override { useCaseLog(); }
  // After unload() the pointer is null and this delete does nothing; otherwise the host is freed
  // here.
  void TearDown() override { delete host; }
  // Loads the layer where a plain host would load the module, by a path derived from the module's
  // own. It returns void because ASSERT_TRUE needs that, so a failure is reported through the
  // assertion and not through a result.
  void load() {
    std::string error;
    ASSERT_TRUE(host->load(layerBesideExecutable(standin::moduleBesideExecutable()), &error)) << error;
    instance = host->createInstance();
  }
  template <class T>
  Ref<T> object(const Guid& id) {
    // An EXPECT is used because a fatal assertion can't stand in a function that returns a value;
    // after a failure the caller gets whatever get() left in the reference.
    Ref<T> made;
    EXPECT_EQ(instance->get(id, made), kStatusOk);
    return made;
  }
  // Runs the cases on objects the case then gives back.
  std::vector<Status> run(const std::vector<Case>& cases) {
    std::vector<Status> answers;
    // One answer is kept per case and in the same order, since expectNullsRefused pairs answers[i]
    // with cases[i].
    for (const Case& c : cases) answers.push_back(c.run());
    return answers;
  }
  void unload() {
    // The instance is let go before the host that created it is deleted, and the host is nulled so
    // that TearDown() doesn't delete it a second time.
    instance = nullptr;
    delete host;
    host = nullptr;
  }
  // Unloads the layer and checks what the report says of each case.
  void expectNullsRefused(const std::vector<Case>& cases, const std::vector<Status>& answers) {
    // The log is read after the layer is gone, so the case must have dropped its own object
    // references by now.
    unload();
    const std::vector<std::string> found = violations("null-argument");
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // The closing quote belongs to the key: without it, a search for
      // IWavReader#1.GetReceptorKind would also find the lines of
      // IWavReader#1.GetReceptorKindCount.
      const std::string call = std::string("\"call\":\"") + c.call + "\"";
      std::vector<std::string> named;
      for (const std::string& line : found)
        if (line.find(call) != std::string::npos) named.push_back(line);
      // A passing case is judged by the absence of a null-argument line for its call; its status
      // isn't looked at. Comparing with an empty vector makes a failure print the lines that were
      // found.
      if (c.null == nullptr) {
        EXPECT_EQ(named, std::vector<std::string>{}) << c.call << " passes";
        continue;
      }
      EXPECT_EQ(answers[i], kErrNotSupported) << c.call << " with a null " << c.null;
      // The comma ends the pointer's name, so a longer name with the same beginning doesn't match.
      // QueryText has two cases under one call name, and this text, such as
      // "IWavReader#1.QueryText with a null text,", tells their lines apart.
      const std::string message = std::string(c.call) + " with a null " + c.null + ",";
      bool said = false;
      // One line has to carry both the message and the refused mark; the two found on separate
      // lines don't count.
      for (const std::string& line : named)
        said = said || (line.find(message) != std::string::npos && line.find("\"refused\":true") != std::string::npos);
      EXPECT_TRUE(said) << message << " refused, in\n" << joined(found);
    }
  }
  // The "arguments" the trace gave each call of `operation` on `object` (any object
  // when empty).
  std::vector<std::string> traced(const std::string& object, const std::string& operation) {
    std::vector<std::string> found;
    // Object, operation and arguments are matched as one run of text, so this relies on the log
    // writing these fields side by side in this order. With an empty object the key starts at the
    // operation and matches on any object.
    const std::string key = (object.empty() ? std::string() : "\"object\":\"" + object + "\",") + "\"operation\":\"" +
                            operation + "\",\"arguments\":\"";
    for (const std::string& line : checkLogLines()) {
      const std::size_t at = line.find(key);
      if (at == std::string::npos) continue;
      std::string arguments;  // the JSON string, its escaped quotes and backslashes undone
      // A backslash is dropped and the character after it taken as it stands, so key=\"HasUI\"
      // reads key="HasUI" and an escaped quote doesn't end the loop. The size check keeps a
      // backslash at the very end of a line from reading past it.
      for (std::size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i)
        arguments += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
      found.push_back(arguments);
    }
    return found;
  }

  // A plain pointer, because unload() has to destroy the host in the middle of a test, before the
  // log is read.
  standin::StandinHost* host = new standin::StandinHost;
  Ref<standin::HostInstance> instance;
};

int gNotAnObject = 0;  // a non-null pointer the module never gets: the call is refused first
// For cases where another argument is the null one: the pointer fills a place that must not be
// null, and its target is an int, so nothing may call through it.
template <class T>
T* fake() {
  return reinterpret_cast<T*>(&gNotAnObject);
}

TEST_F(WrapperCall, TheReadersNeededPointersAreRefusedWhenNull) {
  load();
  std::vector<Case> cases;
  std::vector<Status> answers;
  {
    // The inner block ends this reference before expectNullsRefused unloads the layer.
    Ref<IWavReader> reader = object<IWavReader>(kIWavReaderId);
    std::uint32_t value = 0;
    char text[64] = {};
    ISoundDataStream* view = nullptr;
    IHostStream* stream = nullptr;
    IWavReader* r = reader.get();
    // A row names the one needed pointer it leaves null and gives the others a real or fake
    // address. CreateDataView's first argument is null in both its rows but isn't the pointer
    // named. Index 1 for GetReceptorKind is the last of the reader's two kinds, so a place for the
    // answer is needed there.
    cases = {
        {"IWavReader#1.GetReceptorKindCount", [&] { return r->GetReceptorKindCount(nullptr); }, "count"},
        {"IWavReader#1.GetReceptorKind", [&] { return r->GetReceptorKind(1, nullptr); }, "kindId"},
        {"IWavReader#1.GetAuxObject", [&] { return r->GetAuxObject(nullptr); }, "object"},
        {"IWavReader#1.GetDefaultAuxObject", [&] { return r->GetDefaultAuxObject(nullptr); }, "object"},
        {"IWavReader#1.QueryValue", [&] { return r->QueryValue(1, nullptr); }, "value"},
        {"IWavReader#1.QueryState", [&] { return r->QueryState(nullptr); }, "value"},
        {"IWavReader#1.QueryText", [&] { return r->QueryText(1, nullptr, &value); }, "text"},
        {"IWavReader#1.QueryText", [&] { return r->QueryText(1, text, nullptr); }, "value"},
        {"IWavReader#1.ReadSound", [&] { return r->ReadSound(nullptr, &kSoundReceptorKind); }, "receptor"},
        {"IWavReader#1.ReadSound", [&] { return r->ReadSound(fake<IReceptor>(), nullptr); }, "kind"},
        {"IWavReader#1.CreateDataView", [&] { return r->CreateDataView(nullptr, nullptr, &stream); }, "view"},
        {"IWavReader#1.CreateDataView", [&] { return r->CreateDataView(nullptr, &view, nullptr); }, "stream"},
        {"IWavReader#1.TransferPiece",
         [&] { return r->TransferPiece(nullptr, fake<ISoundReceptor>(), 1, &value); }, "view"},
        {"IWavReader#1.TransferPiece",
         [&] { return r->TransferPiece(fake<ISoundDataStream>(), nullptr, 1, &value); }, "receptor"},
        {"IWavReader#1.TransferPiece",
         [&] { return r->TransferPiece(fake<ISoundDataStream>(), fake<ISoundReceptor>(), 1, nullptr); }, "position"},
    };
    // Run inside the block, while the reader and the locals the lambdas refer to still exist.
    answers = run(cases);
  }
  expectNullsRefused(cases, answers);
}

TEST_F(WrapperCall, TheWritersNeededPointersAreRefusedWhenNull) {
  load();
  std::vector<Case> cases;
  std::vector<Status> answers;
  {
    Ref<IWavWriter> writer = object<IWavWriter>(kIWavWriterId);
    IWavWriter* w = writer.get();
    // Index 0 is the writer's single kind, so GetReceptorKind has an answer to write and the null
    // is refused.
    cases = {
        {"IWavWriter#1.GetReceptorKindCount", [&] { return w->GetReceptorKindCount(nullptr); }, "count"},
        {"IWavWriter#1.GetReceptorKind", [&] { return w->GetReceptorKind(0, nullptr); }, "kindId"},
        {"IWavWriter#1.GetAuxObject", [&] { return w->GetAuxObject(nullptr); }, "object"},
        {"IWavWriter#1.GetDefaultAuxObject", [&] { return w->GetDefaultAuxObject(nullptr); }, "object"},
        {"IWavWriter#1.QueryValue", [&] { return w->QueryValue(1, nullptr); }, "value"},
        {"IWavWriter#1.QueryExtent", [&] { return w->QueryExtent(nullptr); }, "extent"},
    };
    answers = run(cases);
  }
  expectNullsRefused(cases, answers);
}

// The writer has one receptor kind, the reader two: past them the module itself
// answers an index with no place for the answer.
TEST_F(WrapperCall, AKindIndexPastTheKindsNeedsNoPlaceForTheAnswer) {
  load();
  std::vector<Case> cases;
  std::vector<Status> answers;
  {
    // Objects are numbered in the order they are obtained, across types: the writer first as #1,
    // the reader as #2. The names in the cases depend on this order, and since passing cases look
    // for missing lines, a name that matches nothing would not show up as a failure.
    Ref<IWavWriter> writer = object<IWavWriter>(kIWavWriterId);
    Ref<IWavReader> reader = object<IWavReader>(kIWavReaderId);
    IWavWriter* w = writer.get();
    IWavReader* r = reader.get();
    // Both indexes are the first past the end: 1 where only 0 exists, 2 where 0 and 1 exist.
    cases = {
        {"IWavWriter#1.GetReceptorKind", [&] { return w->GetReceptorKind(1, nullptr); }, nullptr},
        {"IWavReader#2.GetReceptorKind", [&] { return r->GetReceptorKind(2, nullptr); }, nullptr},
    };
    answers = run(cases);
  }
  expectNullsRefused(cases, answers);
}

TEST_F(WrapperCall, TheViewsNeededPointersAreRefusedWhenNull) {
  load();
  std::vector<Case> cases;
  std::vector<Status> answers;
  {
    Ref<ISoundDataStream> view = object<ISoundDataStream>(kISoundDataStreamId);
    ISoundDataStream* v = view.get();
    std::uint32_t delivered = 0;
    // Read asks for 8 bytes and passes a count, which leaves the buffer as the one thing wrong
    // with the call.
    cases = {
        {"ISoundDataStream#1.Read", [&] { return v->Read(nullptr, 8, &delivered); }, "buffer"},
        {"ISoundDataStream#1.GetPosition", [&] { return v->GetPosition(nullptr); }, "position"},
        {"ISoundDataStream#1.GetEnd", [&] { return v->GetEnd(nullptr); }, "end"},
    };
    answers = run(cases);
  }
  expectNullsRefused(cases, answers);
}

TEST_F(WrapperCall, AViewReadOfNoBytesNeedsNoBufferButACount) {
  load();
  std::vector<Case> cases;
  std::vector<Status> answers;
  {
    Ref<ISoundDataStream> view = object<ISoundDataStream>(kISoundDataStreamId);
    ISoundDataStream* v = view.get();
    std::uint32_t delivered = 0;
    // The same call as the refused one with a size of 0 instead of 8; the count pointer is still
    // given.
    cases = {{"ISoundDataStream#1.Read", [&] { return v->Read(nullptr, 0, &delivered); }, nullptr}};
    answers = run(cases);
  }
  expectNullsRefused(cases, answers);
}

TEST_F(WrapperCall, AViewReadWithoutACountIsRefused) {
  load();
  std::vector<Case> cases;
  std::vector<Status> answers;
  {
    Ref<ISoundDataStream> view = object<ISoundDataStream>(kISoundDataStreamId);
    ISoundDataStream* v = view.get();
    std::uint8_t bytes[8] = {};
    // The buffer is real and matches the size, so the refusal can come only from the missing
    // count.
    cases = {{"ISoundDataStream#1.Read", [&] { return v->Read(bytes, 8, nullptr); }, "delivered"}};
    answers = run(cases);
  }
  expectNullsRefused(cases, answers);
}

TEST_F(WrapperCall, TheTraceShowsEachOperationsArgumentsAndAnswers) {
  // Tracing is asked for before load(), and the variable stays set until the test ends.
  const ScopedVariable variable("WAVREAD_CHECK_TRACE", "json");
  load();
  // The order of these four lines gives the numbers #1 to #4 in the expected rows; a new object
  // goes after them or the rows must be renumbered.
  Ref<IWavReader> reader = object<IWavReader>(kIWavReaderId);
  Ref<IWavWriter> writer = object<IWavWriter>(kIWavWriterId);
  Ref<ISoundDataStream> view = object<ISoundDataStream>(kISoundDataStreamId);
  Ref<ISoundReceptor> own = object<ISoundReceptor>(kISoundReceptorId);
  // The expected rows are built from these variables after the calls, so they follow whatever the
  // module wrote. One that a call leaves alone still holds its start value, and its row would read
  // 57005.
  std::uint32_t value = 0xDEAD;
  std::uint32_t state = 0xDEAD;
  std::uint32_t position = 0xDEAD;
  std::uint32_t extent = 0;
  std::int32_t kinds = 0;
  char text[64] = {};
  IComponent* aux = nullptr;
  std::uint8_t bytes[8] = {};
  std::uint32_t delivered = 0;
  void* buffer = nullptr;
  std::uint32_t capacity = 0;

  // The statuses are ignored, as the trace is what is tested. An operation is called once per
  // object here, because its row is compared with a list of exactly one trace entry.
  reader->PutValue(0x10, 5);
  reader->QueryValue(0x20, &value);
  reader->QueryState(&state);
  reader->QueryText(0x40, text, &extent);
  reader->Perform(0x30);
  reader->GetReceptorKindCount(&kinds);
  reader->SetAuxObject(nullptr);
  reader->GetAuxObject(&aux);
  writer->WriteTarget(3);
  writer->QueryExtent(&extent);
  // This must stay the last call that is given extent: its row prints the variable's final value,
  // while QueryExtent's row prints only the address.
  writer->QueryValue(0x21, &extent);
  view->Open(1, 2);
  view->StreamOp4(1, 2, 3);
  view->StreamOp5(4, 5, 6);
  view->StreamOp10(7, 8);
  view->StreamOp13(9);
  view->StreamOp14(10);
  view->StreamOp15(&position);
  view->SetPosition(11);
  // Comes after StreamOp15, which is given the same variable, so that position holds this call's
  // answer when the row is built.
  view->GetPosition(&position);
  view->Read(bytes, 8, &delivered);
  own->AcceptValue(7);
  own->CommitBuffer(1, 2);
  own->GetBuffer(5, &buffer, &capacity);
  own->SetDescription(nullptr);
  // The text is taken while the reference is still held; it reads null if no object came back.
  const std::string auxText = pointerText(aux);
  if (aux != nullptr) aux->Release();  // an out argument's reference
  // The references live in the test's own scope, because the rows below need the locals beside
  // them, so they are dropped by hand before unload().
  reader = nullptr;
  writer = nullptr;
  view = nullptr;
  own = nullptr;
  unload();

  const struct {
    const char* object;
    const char* operation;
    // What follows the arrow is what the call wrote back. Keys and raw words are eight upper-case
    // hex digits, so 10 reads 0x0000000A, while counts, sizes and positions are decimal.
    std::string arguments;
  } expected[] = {
      {"IWavReader#1", "PutValue", "key=0x00000010, value=5"},
      {"IWavReader#1", "QueryValue", "key=0x00000020 -> value=" + std::to_string(value)},
      {"IWavReader#1", "QueryState", "-> value=" + std::to_string(state)},
      {"IWavReader#1", "QueryText", "key=0x00000040, text=" + pointerText(text)},
      {"IWavReader#1", "Perform", "key=0x00000030"},
      {"IWavReader#1", "GetReceptorKindCount", "-> count=2"},
      {"IWavReader#1", "SetAuxObject", "object=null"},
      {"IWavReader#1", "GetAuxObject", "-> object=" + auxText},
      {"IWavWriter#2", "WriteTarget", "target=3"},
      {"IWavWriter#2", "QueryExtent", "extent=" + pointerText(&extent)},
      {"IWavWriter#2", "QueryValue", "key=0x00000021 -> value=" + std::to_string(extent)},
      {"ISoundDataStream#3", "Open", "first=1, second=2"},
      {"ISoundDataStream#3", "StreamOp4", "a=0x00000001, b=0x00000002, c=0x00000003"},
      {"ISoundDataStream#3", "StreamOp5", "a=0x00000004, b=0x00000005, c=0x00000006"},
      {"ISoundDataStream#3", "StreamOp10", "a=0x00000007, b=0x00000008"},
      {"ISoundDataStream#3", "StreamOp13", "value=0x00000009"},
      {"ISoundDataStream#3", "StreamOp14", "value=0x0000000A"},
      {"ISoundDataStream#3", "StreamOp15", "value=" + pointerText(&position)},
      {"ISoundDataStream#3", "SetPosition", "position=11"},
      {"ISoundDataStream#3", "GetPosition", "-> position=" + std::to_string(position)},
      {"ISoundDataStream#3", "Read", "buffer=" + pointerText(bytes) + " (8 bytes) -> delivered=" + std::to_string(delivered)},
      {"ISoundReceptor(module)#4", "AcceptValue", "value=0x00000007"},
      {"ISoundReceptor(module)#4", "CommitBuffer", "word=0x00000001, count=2"},
      {"ISoundReceptor(module)#4", "GetBuffer", "size=5"},
      {"ISoundReceptor(module)#4", "SetDescription", "description=null"},
  };
  // Comparing whole lists catches a call that was traced twice as well as one that is missing.
  for (const auto& e : expected)
    EXPECT_EQ(traced(e.object, e.operation), std::vector<std::string>{e.arguments}) << e.object << "." << e.operation;

  // The depth: each of the host's calls at the top, the module's calls inside one below it.
  std::size_t hostCalls = 0;
  std::size_t moduleCalls = 0;
  for (const std::string& line : checkLogLines()) {
    if (line.find("\"event\":\"call\"") == std::string::npos) continue;
    // A call line with any other direction counts as the module's own and must sit at depth 1,
    // directly inside a host call at depth 0.
    const bool fromHost = line.find("\"direction\":\"host>module\"") != std::string::npos;
    (fromHost ? hostCalls : moduleCalls) += 1;
    EXPECT_NE(line.find(fromHost ? "\"depth\":0," : "\"depth\":1,"), std::string::npos) << line;
  }
  // The rows cover 25 host calls, so at least one more must have been traced.
  EXPECT_GT(hostCalls, std::size(expected));
  EXPECT_GT(moduleCalls, 0u);
}

// The registration's calls on the host's registry and dictionaries, as the trace
// shows them: every value with its size and key.
TEST_F(WrapperCall, TheTraceShowsWhatTheRegistrarPutsInTheHostsDictionaries) {
  const ScopedVariable variable("WAVREAD_CHECK_TRACE", "json");
  load();
  {
    // The registrar and the registry, which is built on the host's watch(), both go at the end of
    // this block, before unload() deletes the host.
    Ref<IRegistrar> registrar = object<IRegistrar>(kIRegistrarId);
    auto registry = Ref<standin::HostRegistry>::adopt(new standin::HostRegistry(host->watch()));
    // The 7 is the context to look for again: the trace shows it as context=0x00000007 in Register
    // and in GetEntryDictionary.
    ASSERT_EQ(registrar->Register(registry.get(), 7), kStatusOk);
  }
  unload();
  const std::vector<std::string> registers = traced("", "Register");
  // Fatal, like the count of dictionaries below, because the lines after it index into the list.
  ASSERT_EQ(registers.size(), 1u);
  EXPECT_NE(registers[0].find(", context=0x00000007"), std::string::npos) << registers[0];
  const std::vector<std::string> dictionaries = traced("", "GetEntryDictionary");
  ASSERT_EQ(dictionaries.size(), 3u);
  // A search from position 0 with rfind tests that the text starts this way.
  EXPECT_EQ(dictionaries[1].rfind("context=0x00000007, classId={", 0), 0u) << dictionaries[1];
  EXPECT_NE(dictionaries[1].find("interfaceId=" + std::string("{")), std::string::npos) << dictionaries[1];
  EXPECT_NE(dictionaries[1].find(" -> dictionary=0x"), std::string::npos) << dictionaries[1];
  // The address of the value isn't known here, so the prefix stops right after 0x and the size and
  // key are searched for separately.
  const std::string block = "type=" + std::to_string(kEntryTypeBlock) + ", value=0x";
  bool kinds = false;
  bool flag = false;
  // The two entries may be found in different Put calls and in either order; once seen, a flag
  // stays set.
  for (const std::string& put : traced("", "Put")) {
    kinds = kinds || (put.rfind(block, 0) == 0 && put.find(" (32 bytes), key=\"UnderstoodReceptors\"") != std::string::npos);
    flag = flag || put.find(" (1 bytes), key=\"HasUI\"") != std::string::npos;
  }
  EXPECT_TRUE(kinds && flag) << joined(traced("", "Put"));
}

}  // namespace
}  // namespace wavread_test
