// How the checking layer judges the receptor a host hands to ReadSound, row by row:
// receptor tables written by hand as a C host writes them (each slot code, data or
// null; a table at a page's edge; memory rewritten as another kind's table) and
// receptors whose QueryInterface answers one kind, both or none. Each row runs on a
// layer loaded afresh with a log of its own (the layer reports a breach once per load),
// and is held against what ReadSound answers, the report line it gives (or none), and
// the references the receptor is left with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "check_log.h"
#include "host/host_services.h"
#include "standin/host_object.h"
#include "standin/sources.h"
#include "standin/standin_host.h"
#include "tests/support/wav_fixture.h"

namespace wavread_test {
namespace {

using namespace wavread;
using standin::Ref;

std::vector<std::uint8_t> waveFile() { return WavBuilder().riff().fmt(pcm(1, 8000, 16)).data(pattern(1000)).bytes(); }

// A receptor as a C host writes one: its first word leads to a table of nine words
// (three base operations, four shared ones, then GetBuffer and CommitBuffer for the
// sound kind, TakeStream for the stream kind), which a row fills as it likes.
struct PlainReceptor {
  const void* const* table = nullptr;
  int pieces = 0;  // GetBuffer calls
  int taken = 0;   // TakeStream calls
  std::uint8_t buffer[4096] = {};

  static Status WAVR_CALL queryInterface(PlainReceptor*, const Guid*, void** object) {
    *object = nullptr;
    return kErrNoSuchInterface;
  }
  static std::uint32_t WAVR_CALL addRef(PlainReceptor*) { return 1; }
  static std::uint32_t WAVR_CALL release(PlainReceptor*) { return 1; }
  static Status WAVR_CALL attachStream(PlainReceptor*, IHostStream*) { return kStatusOk; }
  static Status WAVR_CALL acceptValue(PlainReceptor*, std::uint32_t) { return kStatusOk; }
  static Status WAVR_CALL negotiateFormat(PlainReceptor*, std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t,
                                          std::uint32_t*, std::uint32_t, Guid* transferFormatIds, std::uint32_t,
                                          Guid*) {
    transferFormatIds[0] = kNullGuid;
    return kStatusOk;
  }
  static Status WAVR_CALL setDescription(PlainReceptor*, SoundDescription*) { return kStatusOk; }
  static Status WAVR_CALL getBuffer(PlainReceptor* self, std::uint32_t, void** buffer, std::uint32_t* capacity) {
    ++self->pieces;
    *buffer = self->buffer;
    *capacity = sizeof self->buffer;
    return kStatusOk;
  }
  static Status WAVR_CALL commitBuffer(PlainReceptor*, std::uint32_t, std::uint32_t) { return kStatusOk; }
  static Status WAVR_CALL takeStream(PlainReceptor* self, ISoundDataStream*) {
    ++self->taken;
    return kStatusOk;
  }

  IReceptor* receptor() { return reinterpret_cast<IReceptor*>(this); }
};

inline const int kNotCode = 0;  // a word of data, as the next variable after a table may hold

enum class Slot : std::uint8_t { Code, Data, Null };

// The nine words of a table of `sound` kind, slot by slot as `slots` says (Code by default).
std::vector<const void*> tableWords(bool sound, std::vector<Slot> slots = {}) {
  const void* const code[9] = {
      reinterpret_cast<const void*>(&PlainReceptor::queryInterface),
      reinterpret_cast<const void*>(&PlainReceptor::addRef),
      reinterpret_cast<const void*>(&PlainReceptor::release),
      reinterpret_cast<const void*>(&PlainReceptor::attachStream),
      reinterpret_cast<const void*>(&PlainReceptor::acceptValue),
      reinterpret_cast<const void*>(&PlainReceptor::negotiateFormat),
      reinterpret_cast<const void*>(&PlainReceptor::setDescription),
      sound ? reinterpret_cast<const void*>(&PlainReceptor::getBuffer)
            : reinterpret_cast<const void*>(&PlainReceptor::takeStream),
      sound ? reinterpret_cast<const void*>(&PlainReceptor::commitBuffer) : &kNotCode};
  std::vector<const void*> words(code, code + 9);
  slots.resize(9, Slot::Code);
  for (std::size_t i = 0; i < 9; ++i)
    if (slots[i] != Slot::Code) words[i] = slots[i] == Slot::Data ? &kNotCode : nullptr;
  return words;
}

// Pages of the process's own, each with the access a row gives it.
class Pages {
 public:
  enum class Access : std::uint8_t { ReadWrite, ReadExecute, None };
  explicit Pages(std::size_t count) : count_(count) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_ = info.dwPageSize;
    base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size_ * count, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const made = mmap(nullptr, size_ * count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = made == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(made);
#endif
  }
  ~Pages() {
#if defined(_WIN32)
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_ != nullptr) munmap(base_, size_ * count_);
#endif
  }
  bool made() const { return base_ != nullptr; }
  std::uint8_t* page(std::size_t index) const { return base_ + index * size_; }
  std::size_t size() const { return size_; }
  bool set(std::size_t index, Access access) {
#if defined(_WIN32)
    const DWORD protection = access == Access::ReadWrite     ? PAGE_READWRITE
                             : access == Access::ReadExecute ? PAGE_EXECUTE_READ
                                                             : PAGE_NOACCESS;
    DWORD before = 0;
    return VirtualProtect(page(index), size_, protection, &before) != 0;
#else
    const int protection = access == Access::ReadWrite     ? PROT_READ | PROT_WRITE
                           : access == Access::ReadExecute ? PROT_READ | PROT_EXEC
                                                           : PROT_NONE;
    return mprotect(page(index), size_, protection) == 0;
#endif
  }

 private:
  std::size_t count_;
  std::size_t size_ = 0;
  std::uint8_t* base_ = nullptr;
};

// A receptor with a QueryInterface that answers the kinds a row names, counting
// its references as a C++ host's objects do.
class AnsweringReceptor final : public standin::HostObject<ISoundReceptor> {
 public:
  AnsweringReceptor(bool sound, bool stream) : sound_(sound), stream_(stream) {}
  Status WAVR_CALL QueryInterface(const Guid* id, void** object) override {
    if ((sound_ && sameGuid(*id, kSoundReceptorKind)) || (stream_ && sameGuid(*id, kStreamReceptorKind))) {
      AddRef();
      *object = this;
      return kStatusOk;
    }
    *object = nullptr;
    return kErrNoSuchInterface;
  }
  Status WAVR_CALL AttachStream(IHostStream*) override { return kStatusOk; }
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return kStatusOk; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t*,
                                   std::uint32_t, Guid* transferFormatIds, std::uint32_t, Guid*) override {
    transferFormatIds[0] = kNullGuid;
    return kStatusOk;
  }
  Status WAVR_CALL SetDescription(SoundDescription*) override { return kStatusOk; }
  Status WAVR_CALL GetBuffer(std::uint32_t, void** buffer, std::uint32_t* capacity) override {
    *buffer = buffer_;
    *capacity = sizeof buffer_;
    return kStatusOk;
  }
  Status WAVR_CALL CommitBuffer(std::uint32_t, std::uint32_t) override { return kStatusOk; }

 private:
  bool sound_;
  bool stream_;
  std::uint8_t buffer_[4096];
};

// What a row gave: ReadSound's answers, and the report's lines.
struct Outcome {
  std::vector<Status> statuses;
  std::vector<std::string> lines;
  std::vector<std::string> violations() const {
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.find("\"event\":\"violation\"") != std::string::npos) found.push_back(line);
    return found;
  }
};

class ReceptorJudgement : public ::testing::Test {
 protected:
  // Runs `body` on a reader of a layer loaded for the row alone, and unloads it.
  Outcome row(const std::string& name, const std::function<void(IWavReader&, Outcome&)>& body,
              const char* trace = nullptr) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file;
    for (const char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const ScopedVariable log("WAVREAD_CHECK_LOG", std::string(WAVREAD_CHECK_LOGS) + "/" + info->test_suite_name() +
                                                      "." + info->name() + "." + file + ".log");
    removeCheckLog();
    std::optional<ScopedVariable> traced;
    if (trace != nullptr) traced.emplace("WAVREAD_CHECK_TRACE", trace);
    Outcome outcome;
    {
      standin::StandinHost host;
      std::string error;
      EXPECT_TRUE(host.load(layerBesideExecutable(standin::moduleBesideExecutable()), &error)) << error;
      if (!error.empty()) return outcome;
      Ref<standin::HostInstance> instance = host.createInstance();
      Ref<IWavReader> reader;
      EXPECT_EQ(instance->get(kIWavReaderId, reader), kStatusOk);
      body(*reader, outcome);
    }
    outcome.lines = checkLogLines();
    return outcome;
  }

  // One ReadSound of a new source, through `receptor` as `kind`.
  static Status read(IWavReader& reader, IReceptor* receptor, const Guid& kind) {
    auto source = Ref<IComponent>::adopt(new standin::MemorySource(waveFile()));
    EXPECT_EQ(reader.SetSource(source.get()), kStatusOk);
    return reader.ReadSound(receptor, &kind);
  }
};

// The refusal a row expects: a fragment of the message, or null when nothing is reported.
void expectJudged(const std::string& name, const Outcome& outcome, Status status, const char* refusal) {
  ASSERT_FALSE(outcome.statuses.empty()) << name;
  EXPECT_EQ(outcome.statuses.back(), status) << name;
  const std::vector<std::string> found = outcome.violations();
  if (refusal == nullptr) {
    EXPECT_EQ(joined(found), "") << name;
    return;
  }
  ASSERT_EQ(found.size(), 1u) << name << "\n" << joined(outcome.lines);
  EXPECT_NE(found[0].find("\"rule\":\"receptor-kind\""), std::string::npos) << name << ": " << found[0];
  EXPECT_NE(found[0].find("\"refused\":true"), std::string::npos) << name << ": " << found[0];
  EXPECT_NE(found[0].find(refusal), std::string::npos) << name << ": " << found[0];
}

// Tables slot by slot: which slots of the sound kind are not code is named, and a
// null QueryInterface (a slot the module never calls) is no reason to crash or refuse.
TEST_F(ReceptorJudgement, TablesSlotBySlot) {
  const Slot C = Slot::Code, D = Slot::Data, N = Slot::Null;
  const struct {
    const char* name;
    bool soundTable;
    std::vector<Slot> slots;
    bool passedAsSound;
    Status status;
    const char* refusal;
  } rows[] = {
      {"a sound table as sound", true, {}, true, kStatusOk, nullptr},
      {"slot 7 data", true, {C, C, C, C, C, C, C, D, C}, true, kErrNotSupported, "(its slot 7 is not code)"},
      {"slot 8 data", true, {C, C, C, C, C, C, C, C, D}, true, kErrNotSupported, "(its slot 8 is not code)"},
      {"slot 8 null", true, {C, C, C, C, C, C, C, C, N}, true, kErrNotSupported, "(its slot 8 is not code)"},
      {"slots 7 and 8 data", true, {C, C, C, C, C, C, C, D, D}, true, kErrNotSupported,
       "(its slots 7 and 8 are not code)"},
      {"a stream table as sound", false, {}, true, kErrNotSupported, "(its slot 8 is not code)"},
      {"a sound table with a null QueryInterface", true, {N}, true, kStatusOk, nullptr},
      {"a sound table with QueryInterface on data", true, {D}, true, kStatusOk, nullptr},
      {"a stream table as stream", false, {}, false, kStatusOk, nullptr},
      {"a stream table with a null QueryInterface", false, {N}, false, kStatusOk, nullptr},
  };
  for (const auto& r : rows) {
    PlainReceptor receptor;
    const std::vector<const void*> words = tableWords(r.soundTable, r.slots);
    receptor.table = words.data();
    const Outcome outcome = row(r.name, [&](IWavReader& reader, Outcome& out) {
      out.statuses.push_back(read(reader, receptor.receptor(), r.passedAsSound ? kSoundReceptorKind : kStreamReceptorKind));
    });
    expectJudged(r.name, outcome, r.status, r.refusal);
    if (r.status == kStatusOk) {
      EXPECT_EQ(r.passedAsSound ? receptor.pieces : receptor.taken, 1) << r.name;
    }
  }
}

// Tables at the edges of memory the process may read and execute: a slot that
// points at the first byte after an executable region points at no code, and a table
// whose last slot runs into a page that cannot be read is refused, not read.
TEST_F(ReceptorJudgement, TablesAtTheEdgesOfMemory) {
  using Access = Pages::Access;
  Pages code(2);
  ASSERT_TRUE(code.made());
  ASSERT_TRUE(code.set(0, Access::ReadExecute));
  Pages edge(2);
  ASSERT_TRUE(edge.made());
  ASSERT_TRUE(edge.set(1, Access::None));
  constexpr std::size_t kWord = sizeof(void*);
  const struct {
    const char* name;
    std::uint8_t* table;    // where the nine words go (null: an ordinary array)
    const void* kindSlots;  // what slots 7 and 8 hold (null: the functions)
    const char* refusal;
  } rows[] = {
      {"slots at the first byte after an executable page", nullptr, code.page(1), "(its slots 7 and 8 are not code)"},
      {"slot 8 half in a page that cannot be read", edge.page(1) - 8 * kWord - kWord / 2, nullptr,
       "(its slot 8 is not code)"},
      {"slot 8 wholly in a page that cannot be read", edge.page(1) - 8 * kWord, nullptr, "(its slot 8 is not code)"},
      {"slot 8 the last word that can be read", edge.page(1) - 9 * kWord, nullptr, nullptr},
  };
  for (const auto& r : rows) {
    PlainReceptor receptor;
    std::vector<const void*> words = tableWords(true);
    if (r.kindSlots != nullptr) words[7] = words[8] = r.kindSlots;
    std::vector<const void*> ordinary = words;
    if (r.table != nullptr) {
      // As many of the nine words as the readable page holds.
      const std::size_t room = static_cast<std::size_t>(edge.page(1) - r.table);
      std::memcpy(r.table, words.data(), room < 9 * kWord ? room : 9 * kWord);
      receptor.table = reinterpret_cast<const void* const*>(r.table);
    } else {
      receptor.table = ordinary.data();
    }
    const Outcome outcome = row(r.name, [&](IWavReader& reader, Outcome& out) {
      out.statuses.push_back(read(reader, receptor.receptor(), kSoundReceptorKind));
    });
    expectJudged(r.name, outcome, r.refusal == nullptr ? kStatusOk : kErrNotSupported, r.refusal);
    if (r.refusal == nullptr) {
      EXPECT_EQ(receptor.pieces, 1) << r.name;
    }
  }
}

// Receptors whose QueryInterface answers: one that answers the other kind alone is
// refused; one that answers both, its own or none is passed on; and the reference each
// answer carries goes back, so the receptor holds only its creator's after a read.
TEST_F(ReceptorJudgement, ReceptorsThatAnswerTheirKinds) {
  const struct {
    const char* name;
    bool sound;
    bool stream;
    Status status;
    const char* refusal;
  } rows[] = {
      {"answers the sound kind", true, false, kStatusOk, nullptr},
      {"answers both kinds", true, true, kStatusOk, nullptr},
      {"answers no kind", false, false, kStatusOk, nullptr},
      {"answers the stream kind alone", false, true, kErrNotSupported, "answers to the stream receptor kind only"},
  };
  for (const auto& r : rows) {
    auto receptor = Ref<AnsweringReceptor>::adopt(new AnsweringReceptor(r.sound, r.stream));
    const Outcome outcome = row(r.name, [&](IWavReader& reader, Outcome& out) {
      out.statuses.push_back(read(reader, receptor.get(), kSoundReceptorKind));
    });
    expectJudged(r.name, outcome, r.status, r.refusal);
    EXPECT_EQ(receptor->refs(), 1u) << r.name << ": the layer keeps no reference of the answers it asked for";
    EXPECT_EQ(receptor->addRefCalls() + 1, receptor->releaseCalls() + receptor->refs()) << r.name;
  }
}

// Memory that held a stream receptor's table and is then written as a sound
// receptor's: the layer's memory of the first table does not stand for the second.
// The same words as before still do.
TEST_F(ReceptorJudgement, TableMemoryRewrittenAsTheOtherKind) {
  std::vector<const void*> words = tableWords(false);
  PlainReceptor receptor;
  receptor.table = words.data();
  const Outcome outcome = row("rewritten", [&](IWavReader& reader, Outcome& out) {
    out.statuses.push_back(read(reader, receptor.receptor(), kStreamReceptorKind));
    const std::vector<const void*> sound = tableWords(true);
    std::copy(sound.begin(), sound.end(), words.begin());
    out.statuses.push_back(read(reader, receptor.receptor(), kSoundReceptorKind));
  });
  ASSERT_EQ(outcome.statuses.size(), 2u);
  EXPECT_EQ(outcome.statuses[0], kStatusOk);
  expectJudged("rewritten as a sound table", outcome, kStatusOk, nullptr);
  EXPECT_EQ(receptor.taken, 1);
  EXPECT_EQ(receptor.pieces, 1);
}

// A receptor the layer cannot judge is named in the trace before the module gets
// it, so that a trace that ends in a crash says which receptor went on unjudged.
TEST_F(ReceptorJudgement, TheTraceNamesAReceptorPassedOnUnjudged) {
  const struct {
    const char* name;
    std::vector<Slot> slots;
    const char* note;
  } rows[] = {
      {"no answer", {}, "passed on as a stream receptor unjudged: nothing the layer sees tells its kind"},
      {"null QueryInterface", {Slot::Null}, "unjudged: its QueryInterface slot holds no code, so it is not asked"},
  };
  for (const auto& r : rows) {
    std::vector<const void*> words = tableWords(false, r.slots);
    PlainReceptor receptor;
    receptor.table = words.data();
    const Outcome outcome = row(
        r.name,
        [&](IWavReader& reader, Outcome& out) {
          out.statuses.push_back(read(reader, receptor.receptor(), kStreamReceptorKind));
        },
        "json");
    expectJudged(r.name, outcome, kStatusOk, nullptr);
    std::size_t note = outcome.lines.size();
    std::size_t readSound = outcome.lines.size();
    for (std::size_t i = 0; i < outcome.lines.size(); ++i) {
      const std::string& line = outcome.lines[i];
      if (note == outcome.lines.size() && line.find("\"event\":\"note\"") != std::string::npos &&
          line.find(r.note) != std::string::npos)
        note = i;
      if (line.find("\"event\":\"call\"") != std::string::npos &&
          line.find("\"operation\":\"ReadSound\"") != std::string::npos)
        readSound = i;
    }
    ASSERT_LT(note, outcome.lines.size()) << r.name << "\n" << joined(outcome.lines);
    EXPECT_NE(outcome.lines[note].find("\"call\":\"IWavReader#1.ReadSound\""), std::string::npos) << outcome.lines[note];
    // A call's line comes when it returns; TakeStream's inner line comes after the note.
    EXPECT_LT(note, readSound) << joined(outcome.lines);
    for (std::size_t i = 0; i < note; ++i)
      EXPECT_EQ(outcome.lines[i].find("\"operation\":\"TakeStream\""), std::string::npos) << outcome.lines[i];
  }
}

#if !defined(_WIN32)
// With no descriptor left the layer cannot read /proc/self/maps: it says so once
// in the report and passes a sound receptor on (it refuses none for want of a look),
// where it would otherwise have nothing to go on and trust a table it cannot see.
TEST_F(ReceptorJudgement, NoDescriptorForTheMemoryMap) {
  const Outcome outcome = row("no descriptor", [&](IWavReader& reader, Outcome& out) {
    EXPECT_EQ(reader.QueryState(nullptr), kErrNotSupported);  // opens the log while descriptors are left
    auto receptor = Ref<AnsweringReceptor>::adopt(new AnsweringReceptor(false, false));
    auto source = Ref<IComponent>::adopt(new standin::MemorySource(waveFile()));
    EXPECT_EQ(reader.SetSource(source.get()), kStatusOk);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::vector<int> taken = {ends[0], ends[1]};
    for (int fd; (fd = dup(ends[0])) >= 0;) taken.push_back(fd);
    out.statuses.push_back(reader.ReadSound(receptor.get(), &kSoundReceptorKind));
    for (const int fd : taken) close(fd);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  });
  ASSERT_EQ(outcome.statuses.size(), 1u);
  EXPECT_EQ(outcome.statuses[0], kStatusOk);
  const std::vector<std::string> found = outcome.violations();
  ASSERT_EQ(found.size(), 1u) << joined(outcome.lines);
  EXPECT_NE(found[0].find("\"rule\":\"null-argument\""), std::string::npos) << found[0];
  std::size_t notices = 0;
  for (const std::string& line : outcome.lines)
    if (line.find("\"event\":\"notice\"") != std::string::npos &&
        line.find("cannot read the process's memory map") != std::string::npos)
      ++notices;
  EXPECT_EQ(notices, 1u) << joined(outcome.lines);
}

// Descriptor 0 free (a host started with standard input closed): the map opened
// there is read as any other, a table whose GetBuffer slot is no code is refused, and
// the descriptor is given back.
TEST_F(ReceptorJudgement, TheMemoryMapOnDescriptorZero) {
  const std::vector<const void*> words = tableWords(true, {Slot::Code, Slot::Code, Slot::Code, Slot::Code, Slot::Code,
                                                          Slot::Code, Slot::Code, Slot::Data, Slot::Code});
  PlainReceptor receptor;
  receptor.table = words.data();
  const Outcome outcome = row("descriptor zero", [&](IWavReader& reader, Outcome& out) {
    EXPECT_EQ(reader.QueryState(nullptr), kErrNotSupported);  // opens the log first
    auto source = Ref<IComponent>::adopt(new standin::MemorySource(waveFile()));
    EXPECT_EQ(reader.SetSource(source.get()), kStatusOk);
    const int input = dup(0);
    ASSERT_GE(input, 0);
    close(0);
    out.statuses.push_back(reader.ReadSound(receptor.receptor(), &kSoundReceptorKind));
    EXPECT_EQ(fcntl(0, F_GETFD), -1) << "descriptor 0 left open";
    EXPECT_EQ(dup2(input, 0), 0);
    close(input);
  });
  ASSERT_EQ(outcome.statuses.size(), 1u);
  EXPECT_EQ(outcome.statuses[0], kErrNotSupported);
  const std::vector<std::string> found = outcome.violations();
  ASSERT_EQ(found.size(), 2u) << joined(outcome.lines);
  EXPECT_NE(found[1].find("(its slot 7 is not code)"), std::string::npos) << found[1];
}
#endif

}  // namespace
}  // namespace wavread_test
