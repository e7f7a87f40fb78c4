// Records written as lengths and bytes to unnamed files; the output names sorted run
// by run and merged with a heap of the runs' heads, so that memory holds one run and
// one record of each run.
#include "tools/commands/extract_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <tuple>
#include <utility>

#include "tools/files/interrupt_cleanup.h"
#include "tools/files/native_file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

// A file of the tool's own, with no name, for reading and writing; nullptr on
// Windows, where the records stay in memory, and on failure (`error` set).
std::FILE* unnamedFile(std::string& error) {
#if defined(_WIN32)
  (void)error;
  // With error left empty, the callers take nullptr as "keep the records in memory" and carry on;
  // with error set, they take it as a failure.
  return nullptr;
#else
  const std::string folder = temporaryFolder();
  int fd = -1;
#if defined(O_TMPFILE)
  // O_TMPFILE makes a file that has no name from the start. Not every file system supports it; fd
  // is then still negative and the file is made with a name below.
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    const Expected<PrivateFile> made = createPrivateFile(folder, "wavhost-list-");
    if (!made) {
      error = "cannot keep the list of files in " + folder + ": " + made.failure().words;
      return nullptr;
    }
    ::unlink(made->name.c_str());
    // Forgotten after the unlink, not before, so that an interrupt between the two still finds the
    // name on the list. The open descriptor keeps the nameless file alive.
    forgetOnInterrupt(made->name);
    fd = made->descriptor;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    // The words are made before close, which can change errno.
    error = "cannot keep the list of files in " + folder + ": " + lastErrorWords();
    ::close(fd);
  }
  return file;
#endif
}

// Writes eight bytes, lowest first, on any machine: 258 becomes 2, 1 and six zeros. A failed write
// is not reported here; it stays in the stream's error flag, which written() tests.
void putNumber(std::FILE* file, std::uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  std::fwrite(bytes, 1, sizeof(bytes), file);
}

void putText(std::FILE* file, const std::string& text) {
  putNumber(file, text.size());
  std::fwrite(text.data(), 1, text.size(), file);
}

bool getNumber(std::FILE* file, std::uint64_t& value) {
  unsigned char bytes[8];
  if (std::fread(bytes, 1, sizeof(bytes), file) != sizeof(bytes)) return false;
  value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return true;
}

bool getText(std::FILE* file, std::string& text) {
  std::uint64_t size = 0;
  // A length above 1 MiB (1048576) counts as unreadable, so resize is not asked for a huge amount
  // on the word of eight bytes.
  if (!getNumber(file, size) || size > (std::uint64_t{1} << 20)) return false;
  text.resize(static_cast<std::size_t>(size));
  return std::fread(text.data(), 1, text.size(), file) == text.size();
}

// Whether the writes so far reached the file.
bool written(std::FILE* file, std::string& error) {
  if (std::fflush(file) == 0 && std::ferror(file) == 0) return true;
  error = "cannot keep the list of files in " + temporaryFolder() + ": " + lastErrorWords();
  return false;
}

std::size_t recordBytes(const ListedFile& file) {
  std::size_t bytes = sizeof(ListedFile) + file.name.size();
  if (file.failure) bytes += file.failure->subject.size() + file.failure->words.size() + file.failure->reason.size();
  return bytes;
}

// The index breaks ties, so records with the same output stay in the order they were added;
// firstClash relies on this.
bool byOutput(const OutputClashCheck::Record& a, const OutputClashCheck::Record& b) {
  return std::tie(a.output, a.index) < std::tie(b.output, b.index);
}

bool readRecord(std::FILE* run, OutputClashCheck::Record& record) {
  return getText(run, record.output) && getText(run, record.input) && getNumber(run, record.index);
}

}  // namespace

SpilledFiles::~SpilledFiles() {
  if (spill_ != nullptr) std::fclose(spill_);
}

// Collects in memory until bytes_ passes keptBytes_, then moves what it holds to the spill file
// and writes later records straight there.
bool SpilledFiles::add(ListedFile file) {
  if (spill_ == nullptr) {
    bytes_ += recordBytes(file);
    kept_.push_back(std::move(file));
    if (bytes_ <= keptBytes_) return true;
    spill_ = unnamedFile(error_);
    if (spill_ == nullptr) {
      // The largest size_t lifts the limit, so later calls do not try to make a file again.
      keptBytes_ = static_cast<std::size_t>(-1);  // in memory after all
      return error_.empty();
    }
    // spill_ is set by now, so these calls take the writing path below and do not append to kept_
    // while it is being walked.
    for (ListedFile& held : kept_) {
      if (!add(std::move(held))) return false;
    }
    kept_.clear();
    kept_.shrink_to_fit();
    return written(spill_, error_);
  }
  std::fputc(file.failure ? 1 : 0, spill_);
  putText(spill_, file.name);
  if (file.failure) {
    const Failure& failed = *file.failure;
    putText(spill_, failed.subject);
    putText(spill_, failed.words);
    putText(spill_, failed.reason);
    // Bit 32 says that there is a status, which keeps a status of 0 apart from none: 5 is stored
    // as 4294967301, none as 0.
    putNumber(spill_, failed.status ? (std::uint64_t{1} << 32) | *failed.status : 0);
    putNumber(spill_, static_cast<std::uint64_t>(static_cast<std::uint32_t>(failed.exitCode)));
  }
  // Cheap enough for each record, as it flushes nothing; bytes still in the buffer are checked by
  // rewind().
  if (std::ferror(spill_) != 0) return written(spill_, error_);
  return true;
}

bool SpilledFiles::rewind() {
  next_ = 0;
  if (spill_ == nullptr) return true;
  if (!written(spill_, error_)) return false;
  std::rewind(spill_);
  return true;
}

bool SpilledFiles::next(ListedFile& file) {
  if (spill_ == nullptr) {
    if (next_ == kept_.size()) return false;
    file = kept_[next_++];  // a copy, so that rewind() can give them again
    return true;
  }
  const int kind = std::fgetc(spill_);
  if (kind == EOF) return false;
  // The caller may pass the same object again, and an earlier record's failure must not stay on
  // it.
  file.failure.reset();
  if (!getText(spill_, file.name)) return false;
  if (kind == 1) {
    Failure failed;
    std::uint64_t status = 0;
    std::uint64_t exitCode = 0;
    if (!getText(spill_, failed.subject) || !getText(spill_, failed.words) || !getText(spill_, failed.reason) ||
        !getNumber(spill_, status) || !getNumber(spill_, exitCode))
      return false;
    if ((status >> 32) != 0) failed.status = static_cast<wavread::Status>(status & 0xFFFFFFFFu);
    failed.exitCode = static_cast<int>(static_cast<std::uint32_t>(exitCode));
    file.failure = std::move(failed);
  }
  return true;
}

OutputClashCheck::~OutputClashCheck() {
  for (std::FILE* run : runs_) std::fclose(run);
}

bool OutputClashCheck::add(const std::string& output, const std::string& input) {
  kept_.push_back({output, input, count_++});
  bytes_ += sizeof(Record) + output.size() + input.size();
  if (bytes_ <= keptBytes_) return true;
  return writeRun();
}

// Sorts what is in memory, writes it as one run and empties kept_ for the next. The merge in
// firstClash works because each run is sorted by byOutput.
bool OutputClashCheck::writeRun() {
  std::FILE* run = unnamedFile(error_);
  if (run == nullptr) {
    keptBytes_ = static_cast<std::size_t>(-1);  // in memory after all
    return error_.empty();
  }
  runs_.push_back(run);
  std::sort(kept_.begin(), kept_.end(), byOutput);
  for (const Record& record : kept_) {
    putText(run, record.output);
    putText(run, record.input);
    putNumber(run, record.index);
  }
  kept_.clear();
  bytes_ = 0;
  if (!written(run, error_)) return false;
  std::rewind(run);
  return true;
}

// Reads the records sorted by output, so equal outputs are neighbours, and returns the clash whose
// second input was added earliest. With b, b, a, a added in that order, the a group comes first
// with index 3, then the b group replaces it with index 1. After nullopt, error_ tells a failure
// from no clash.
std::optional<OutputClash> OutputClashCheck::firstClash() {
  std::optional<OutputClash> first;
  std::uint64_t firstIndex = 0;
  std::string output;  // of the group of equal outputs being read
  std::string earlier;
  std::size_t inGroup = 0;
  const auto take = [&](Record& record) {
    if (inGroup > 0 && record.output == output) {
      // True for the second record of a group; a third has a higher index and cannot be an earlier
      // clash.
      if (inGroup++ == 1 && (!first || record.index < firstIndex)) {
        first = OutputClash{earlier, record.input, output};
        firstIndex = record.index;
      }
      return;
    }
    output = std::move(record.output);
    earlier = std::move(record.input);
    inGroup = 1;
  };
  if (runs_.empty()) {
    std::sort(kept_.begin(), kept_.end(), byOutput);
    for (Record& record : kept_) take(record);
    return first;
  }
  if (!kept_.empty() && !writeRun()) return std::nullopt;
  // The heads of the runs, smallest first.
  struct Head {
    Record record;
    std::size_t run;
  };
  // priority_queue puts the greatest element on top, so the arguments are swapped to bring up the
  // smallest.
  const auto later = [](const Head& a, const Head& b) { return byOutput(b.record, a.record); };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    Head head{{}, r};
    if (readRecord(runs_[r], head.record)) heads.push(std::move(head));
  }
  while (!heads.empty()) {
    Head head = heads.top();
    heads.pop();
    const std::size_t run = head.run;
    take(head.record);
    Head following{{}, run};
    // The next record comes from the run whose head was just taken, which keeps one head per run
    // in the heap; a finished run drops out.
    if (readRecord(runs_[run], following.record)) heads.push(std::move(following));
  }
  for (std::FILE* run : runs_) {
    // readRecord returns false at the end of a run and on a read error alike; the stream's error
    // flag tells them apart.
    if (std::ferror(run) != 0 && error_.empty())
      error_ = "cannot read the list of files back from " + temporaryFolder() + ": " + lastErrorWords();
  }
  return first;
}

}  // namespace wavhost
