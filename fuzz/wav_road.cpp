// The reading road that the fuzzer and the regression replayer drive, and the checks
// made on the way: statuses a file can cause, the description handed to receptors,
// the bytes delivered against the file's own bytes, and the balance of references,
// blocks and live objects once everything is released. When the input makes a host
// call fail, the checks that hold only for a faultless host are left out from that
// call on; the balance, the bounds and the bytes delivered are checked all the same.
#include "fuzz/wav_road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz/road_choices.h"
#include "host/host_services.h"
#include "host/sound_description.h"
#include "standin/receptors.h"
#include "standin/sources.h"
#include "tests/support/watched_host.h"

namespace wavread_fuzz {
namespace {

using namespace wavread;
using standin::Ref;

// A kind that no reader serves.
constexpr Guid kForeignKind = guidFromRegistryForm("{5D0C2B1E-7A43-4F0B-9E61-3C8A2F4D7B90}");

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// Where the file's sample data lies and which mode holds, as the instance keeps them
// (its layout is the host's, so it is read from the block by offset).
struct Placement {
  std::uint32_t fileDataOffset = 0;
  std::uint32_t fileDataLength = 0;
  bool wholeFile = false;
};

Placement placementOf(const standin::HostInstance& instance) {
  Placement placement;
  std::uint32_t modeFlags = 0;
  std::memcpy(&placement.fileDataOffset,
              instance.bytes() + offsetof(ReaderInstance, fileDataOffset), 4);
  std::memcpy(&placement.fileDataLength,
              instance.bytes() + offsetof(ReaderInstance, fileDataLength), 4);
  std::memcpy(&modeFlags, instance.bytes() + offsetof(ReaderInstance, modeFlags), 4);
  placement.wholeFile = (modeFlags & kModeWholeFile) != 0;
  return placement;
}

// What a view shows: where it starts in the file and how long it is.
struct ViewExtent {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // in the view's coordinates
};

ViewExtent extentOf(const Placement& placement) {
  if (placement.wholeFile)
    return {0, std::uint64_t{placement.fileDataOffset} + placement.fileDataLength};
  return {placement.fileDataOffset, placement.fileDataLength};
}

// A promise checked on the way; the message is built only when it is broken, so that
// the fuzzer's runs stay cheap.
#define ROAD_CHECK(kept, message) \
  do {                            \
    if (!(kept)) fail(message);   \
  } while (0)

// A promise that holds only while the host has failed nothing. `kept` is worked out
// first, so a host call failing inside it already counts.
#define ROAD_CHECK_FAULTLESS(kept, message)    \
  do {                                         \
    if (!(kept) && faultless()) fail(message); \
  } while (0)

class Road {
 public:
  Road(standin::WatchedHost& host, const RoadChoices& choices, std::vector<std::uint8_t> file,
       RoadReport& report)
      : host_(host),
        choices_(choices),
        file_(std::make_shared<const std::vector<std::uint8_t>>(std::move(file))),
        report_(report) {}

  void run() {
    Ref<standin::HostInstance> instance = host_.createInstance();
    instance_ = instance.get();
    {
      Ref<IWavReader> reader;
      const Status made = instance->get(kIWavReaderId, reader);
      if (made != kStatusOk || !reader) {
        ROAD_CHECK(!faultless() && made == kErrOutOfMemory,
                   "DllGetInterface for IWavReader answered " + hex(made));
        return;
      }
      auto source = Ref<standin::MemorySource>::adopt(new standin::MemorySource(file_));
      ROAD_CHECK(reader->SetSource(source.get()) == kStatusOk, "SetSource refused the source");
      ROAD_CHECK(source->refs() == 2,
                 "the reader holds " + number(source->refs() - 1) + " references on its source");

      auto streamReceptor = Ref<standin::StreamReceptor>::adopt(new standin::StreamReceptor(
          host_, choices_.streamWholeFile ? standin::ReceptorMode::WholeFile
                                          : standin::ReceptorMode::SampleData));
      pushTheSound(*reader);
      handOverTheStream(*reader, *streamReceptor);

      ROAD_CHECK(reader->SetSource(nullptr) == kStatusOk, "SetSource(null) failed");
      ROAD_CHECK(source->refs() == 1, "after SetSource(null) the source still has " +
                                          number(source->refs()) +
                                          " references (1 expected: the host's)");
      streamReceptor->dropStream();
      ROAD_CHECK(streamReceptor->refs() == 1,
                 "the stream receptor kept " + number(streamReceptor->refs() - 1) + " references");
    }
    // Every interface object is gone: only the host's own reference may remain.
    ROAD_CHECK(instance->refs() == 1,
               "the instance holds " + number(instance->refs()) +
                   " references after every interface was released (1 expected)");
    instance_ = nullptr;
  }

 private:
  void fail(std::string what) { report_.findings.push_back(std::move(what)); }

  // Whether the host has failed nothing so far.
  bool faultless() const { return !host_.faults().lastInjected().has_value(); }

  // A failure this road can answer: the scan's refusals, and once the host has
  // failed, its own status or the allocator's null.
  bool possibleFailure(Status status) const {
    if (status == kErrBadWaveFile || status == kErrEndOfStream) return true;
    return !faultless() && (status == standin::kInjectedFailure || status == kErrOutOfMemory);
  }

  std::size_t fileSize() const { return file_->size(); }

  // The pushed transfer into a sound receptor, piece by piece, until it ends or fails.
  void pushTheSound(IWavReader& reader) {
    std::vector<std::uint8_t> pushed;
    auto receptor = Ref<standin::SoundReceptor>::adopt(
        new standin::SoundReceptor(host_, choices_.pieceCapacity,
                                   choices_.soundWholeFile ? standin::ReceptorMode::WholeFile
                                                           : standin::ReceptorMode::SampleData,
                                   [&pushed](const std::uint8_t* bytes, std::uint32_t count) {
                                     pushed.insert(pushed.end(), bytes, bytes + count);
                                   }));
    // Set only by a SetDescription that succeeded.
    const auto described = [&receptor] { return receptor->description() != nullptr; };

    Status status = kStatusOk;
    std::uint32_t calls = 0;
    if (choices_.foreignKindFirst) {
      status = reader.ReadSound(receptor.get(), &kForeignKind);
      ++calls;
      if (described())
        ROAD_CHECK(status == kErrNotSupported, "ReadSound with a foreign kind answered " +
                                                   hex(status) +
                                                   " after preparing (kErrNotSupported expected)");
      ROAD_CHECK(receptor->getBufferCalls() == 0,
                 "ReadSound with a foreign kind asked for a buffer");
    }
    // Every full piece moves the position by the capacity, so a transfer that ends has
    // ended after this many calls.
    const std::uint64_t bound = fileSize() / choices_.pieceCapacity + 3;
    std::uint64_t servingCalls = 0;
    if (!choices_.foreignKindFirst || described()) {
      do {
        status = reader.ReadSound(receptor.get(), &kSoundReceptorKind);
        ++calls;
        ++servingCalls;
      } while (status == kStatusContinue && servingCalls <= bound);
    }
    report_.soundStatus = status;
    report_.readSoundCalls = calls;
    report_.prepared = described();
    report_.bytesPushed = pushed.size();
    preparationStatus_ = report_.prepared ? kStatusOk : status;

    if (status == kStatusContinue)
      return fail("the pushed transfer did not end after " + number(servingCalls) +
                  " calls with capacity " + number(choices_.pieceCapacity) + " over a file of " +
                  number(fileSize()) + " bytes");
    if (!report_.prepared) {
      ROAD_CHECK(possibleFailure(status), "a failed preparation answered " + hex(status) +
                                              " (kErrBadWaveFile or kErrEndOfStream expected)");
      ROAD_CHECK(pushed.empty(), "bytes were pushed into a receptor that was never described");
      ROAD_CHECK_FAULTLESS(receptor->negotiations() == 0,
                           "the receptor was negotiated with although the scan refused the file");
      return;
    }
    ROAD_CHECK(status == kStatusOk || (!faultless() && possibleFailure(status)),
               "the pushed transfer ended with " + hex(status) + " (0 expected)");
    ROAD_CHECK(receptor->negotiations() == 1 && receptor->descriptions() == 1,
               "one transfer prepared the receptor " + number(receptor->descriptions()) + " times");

    const Placement placement = placementOf(*instance_);
    ROAD_CHECK(placement.wholeFile == choices_.soundWholeFile,
               "the mode does not follow the sound receptor's answer");
    checkDescription(receptor->describedAs(), placement, "sound receptor");
    for (const std::uint32_t size : receptor->sizesAsked())
      if (size != placement.fileDataLength)
        return fail("GetBuffer was asked for " + number(size) + " bytes, not the data length " +
                    number(placement.fileDataLength));
    for (const std::uint32_t word : receptor->commitWords())
      if (word != 0) return fail("CommitBuffer was passed the word " + hex(word) + " (0 expected)");
    ROAD_CHECK_FAULTLESS(
        receptor->commitCalls() == receptor->getBufferCalls(),
        "every lent buffer is committed once: " + number(receptor->getBufferCalls()) + " lent, " +
            number(receptor->commitCalls()) + " committed");
    // A failing host call ends the transfer there, so what came is still the start
    // of the view.
    checkDelivered(pushed, extentOf(placement), faultless(), "pushed");
  }

  // The stream receptor: the view handed over, read to its end, read past its end,
  // and handed over again.
  void handOverTheStream(IWavReader& reader, standin::StreamReceptor& receptor) {
    const Status status = reader.ReadSound(&receptor, &kStreamReceptorKind);
    report_.streamStatus = status;
    ISoundDataStream* const view = receptor.stream();
    if (faultless()) {
      if (!report_.prepared) {
        // The same file scans the same way: a stranded reader prepares afresh and
        // fails alike.
        ROAD_CHECK(status == preparationStatus_,
                   "preparing again for the stream receptor answered " + hex(status) +
                       " where the first preparation answered " + hex(preparationStatus_));
        ROAD_CHECK(view == nullptr, "a stream was handed over after a failed preparation");
        return;
      }
      if (status != kStatusOk)
        return fail("the stream hand-over answered " + hex(status) + " (0 expected)");
      if (view == nullptr || receptor.takeStreamCalls() != 1)
        return fail("no view was handed over");
    } else {
      ROAD_CHECK(status == kStatusOk || possibleFailure(status),
                 "the stream hand-over answered " + hex(status));
      if (view == nullptr) return;
    }

    // A reader left in the middle of a pushed transfer by a failing host call hands
    // over its view as it is, without describing the stream receptor.
    const Placement placement = placementOf(*instance_);
    if (receptor.description() != nullptr) {
      ROAD_CHECK(placement.wholeFile == choices_.streamWholeFile,
                 "the mode does not follow the stream receptor's answer");
      checkDescription(receptor.describedAs(), placement, "stream receptor");
    } else {
      ROAD_CHECK_FAULTLESS(false, "the stream receptor was handed a view without a description");
    }
    const ViewExtent extent = extentOf(placement);

    std::uint32_t position = 0xFFFFFFFF;
    const bool atStart = view->GetPosition(&position) == kStatusOk && position == 0;
    ROAD_CHECK_FAULTLESS(
        atStart, "the view was handed over at position " + number(position) + " (0 expected)");
    std::uint32_t end = 0;
    ROAD_CHECK(view->GetEnd(&end) == kStatusOk && end == extent.end,
               "the view ends at " + number(end) + " (" + number(extent.end) + " expected)");

    // The count asked may be far larger than the buffer: the inner stream delivers no
    // more than the file holds, and the view must cut the count at its end.
    const std::uint32_t ask = choices_.streamReadSize;
    std::vector<std::uint8_t> buffer(
        std::max<std::size_t>(1, std::min<std::size_t>(ask, fileSize())));
    std::vector<std::uint8_t> streamed;
    const std::uint64_t bound = fileSize() / std::min<std::uint64_t>(ask, buffer.size()) + 3;
    for (std::uint64_t round = 0;; ++round) {
      if (round > bound)
        return fail("reading the view did not end after " + number(round) + " reads");
      std::uint32_t delivered = 0;
      const Status read = view->Read(buffer.data(), ask, &delivered);
      if (delivered > buffer.size())
        return fail("a read of the view delivered " + number(delivered) + " bytes");
      streamed.insert(streamed.end(), buffer.begin(), buffer.begin() + delivered);
      if (read != kStatusOk && read != kErrEndOfStream) {
        ROAD_CHECK(possibleFailure(read), "a read of the view answered " + hex(read));
        break;
      }
      if (read != kStatusOk || delivered < ask) break;
    }
    report_.bytesStreamed = streamed.size();
    if (atStart)
      checkDelivered(streamed, extent, faultless(), "streamed");
    else
      ROAD_CHECK(streamed.size() <= extent.end,
                 "read " + number(streamed.size()) + " bytes from a view of " + number(extent.end));

    // Past the end there is nothing to read, however far past.
    for (const std::uint64_t beyond : {extent.end + 1, std::uint64_t{0xFFFFFFFF}}) {
      if (beyond > 0xFFFFFFFF) continue;
      view->SetPosition(static_cast<std::uint32_t>(beyond));
      std::uint32_t delivered = 0;
      view->Read(buffer.data(), ask, &delivered);
      ROAD_CHECK(delivered == 0, "a read at view position " + number(beyond) + ", past the end " +
                                     number(extent.end) + ", delivered " + number(delivered) +
                                     " bytes");
    }

    const Status again = reader.ReadSound(&receptor, &kStreamReceptorKind);
    ROAD_CHECK(receptor.stream() == view && receptor.takeStreamCalls() >= 2,
               "the second hand-over did not hand over the same view");
    ROAD_CHECK_FAULTLESS(again == kStatusOk && receptor.descriptions() == 1,
                         "the second stream hand-over answered " + hex(again) + " after " +
                             number(receptor.descriptions()) + " descriptions");
    position = 0xFFFFFFFF;
    ROAD_CHECK_FAULTLESS(
        view->GetPosition(&position) == kStatusOk && position == 0,
        "the view was handed over again at position " + number(position) + " (0 expected)");
  }

  // The bytes a receptor got must be the file's own from the view's start: all that
  // the view shows of the file, or (`whole` clear) a part of that from its start.
  void checkDelivered(const std::vector<std::uint8_t>& got, const ViewExtent& extent, bool whole,
                      const char* how) {
    if (extent.start > fileSize())
      return fail(std::string("the sample data is placed at ") + number(extent.start) +
                  ", past the end of a file of " + number(fileSize()) + " bytes");
    const std::uint64_t available = fileSize() - extent.start;
    const std::uint64_t expected = std::min(extent.end, available);
    if (whole ? got.size() != expected : got.size() > expected)
      return fail(std::string(how) + " " + number(got.size()) + " bytes where the view shows " +
                  number(expected) + " (view of " + number(extent.end) + " bytes from file byte " +
                  number(extent.start) + ", file of " + number(fileSize()) + ")");
    if (!std::equal(got.begin(), got.end(),
                    file_->begin() + static_cast<std::ptrdiff_t>(extent.start)))
      fail(std::string("the ") + how + " bytes differ from the file's bytes");
  }

  // Whether some format chunk of the file, with the fields the description shows,
  // supplies exactly its extension area: its extension bytes when their declared
  // size matches and is at most 256, then zeros. Every "fmt " in the file is tried,
  // so bytes inside other chunks that look like one only make the check weaker.
  bool extensionExplained(const SoundDescription& d) const {
    const std::vector<std::uint8_t>& f = *file_;
    const auto le = [&f](std::size_t at, int bytes) {
      std::uint32_t value = 0;
      for (int i = bytes - 1; i >= 0; --i) value = value << 8 | f[at + static_cast<std::size_t>(i)];
      return value;
    };
    const std::size_t area = sizeof(d.formatExtension);
    for (std::size_t at = 0; at + 8 <= f.size(); ++at) {
      if (std::memcmp(f.data() + at, "fmt ", 4) != 0) continue;
      const std::uint32_t size = le(at + 4, 4);
      const std::size_t body = at + 8;
      std::uint8_t fields[18] = {};
      const std::size_t present = std::min<std::size_t>({size, 18, f.size() - body});
      std::memcpy(fields, f.data() + body, present);
      const auto field = [&fields](int offset, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | fields[offset + i];
        return value;
      };
      if (field(2, 2) != d.channelCount || field(4, 4) != d.sampleRate ||
          field(8, 4) != d.bytesPerSecond || field(12, 2) != d.blockAlign ||
          field(14, 2) != d.bitsPerSample)
        continue;
      std::size_t copied = 0;
      if (size > 18 && field(16, 2) == size - 18 && size - 18 <= area && body + size <= f.size())
        copied = size - 18;
      if (std::equal(d.formatExtension, d.formatExtension + copied, f.data() + body + 18) &&
          std::all_of(d.formatExtension + copied, d.formatExtension + area,
                      [](std::uint8_t byte) { return byte == 0; }))
        return true;
    }
    return false;
  }

  // The description as a receptor saw it at SetDescription.
  void checkDescription(const SoundDescription& d, const Placement& placement, const char* who) {
    const std::string prefix = std::string(who) + ": ";
    const std::uint64_t dataEnd =
        std::uint64_t{placement.fileDataOffset} + placement.fileDataLength;
    ROAD_CHECK(dataEnd <= 0xFFFFFFFF, prefix + "the sample data runs past 2^32 - 1 (offset " +
                                          number(placement.fileDataOffset) + ", length " +
                                          number(placement.fileDataLength) + ")");
    ROAD_CHECK(d.dataLength == placement.fileDataLength,
               prefix + "dataLength " + number(d.dataLength) + " differs from the kept length " +
                   number(placement.fileDataLength));
    const std::uint32_t start = placement.wholeFile ? placement.fileDataOffset : 0;
    ROAD_CHECK(d.dataOffset == start && d.soundStart == start,
               prefix + "dataOffset " + number(d.dataOffset) + " and soundStart " +
                   number(d.soundStart) + " (" + number(start) + " expected)");
    ROAD_CHECK(d.soundEnd == static_cast<std::uint32_t>(start + placement.fileDataLength),
               prefix + "soundEnd " + number(d.soundEnd));
    ROAD_CHECK(sameGuid(d.transferFormatId, placement.wholeFile ? kTransferProposalId : kNullGuid),
               prefix + "transferFormatId does not match the mode");
    ROAD_CHECK(isNullGuid(d.encodingId) || sameGuid(d.encodingId, kCompressedWaveId),
               prefix + "encodingId is neither null nor the compressed id offered");
    ROAD_CHECK(d.reservedA == 0 && d.reservedB == 0 && d.reservedC == 0 && d.reservedD == 0 &&
                   d.reservedE == 0 && d.reservedF == 0,
               prefix + "a reserved word is not 0");
    ROAD_CHECK(d.channelCount <= 0xFFFF && d.bitsPerSample <= 0xFFFF && d.blockAlign <= 0xFFFF,
               prefix + "a 16-bit format field was not widened without sign");
    ROAD_CHECK(d.channelCount != 0 && d.sampleRate != 0,
               prefix + "a sound of " + number(d.channelCount) + " channels at " +
                   number(d.sampleRate) + " samples per second was described (none expected)");
    ROAD_CHECK(extensionExplained(d), prefix + "formatExtension holds bytes that no format chunk of "
                                               "the file with the described fields supplies");
    ROAD_CHECK(d.bytesPerSample == d.bitsPerSample / 8, prefix + "bytesPerSample " +
                                                            number(d.bytesPerSample) + " for " +
                                                            number(d.bitsPerSample) + " bits");
    // Frames: the length over the exact bytes of a frame, in double precision as the
    // format asks, or as an exact integer quotient (they differ only where the double
    // rounds up to a whole number). Counts beyond 32 bits are the module's choice.
    const std::uint32_t bitsPerFrame = d.channelCount * d.bitsPerSample;
    if (bitsPerFrame == 0) {
      ROAD_CHECK(d.frameCount == 0,
                 prefix + "frameCount " + number(d.frameCount) + " for frames of 0 bits");
    } else {
      const double inDouble = std::trunc(static_cast<double>(d.dataLength) /
                                         (static_cast<double>(bitsPerFrame) * 0.125));
      const std::uint64_t exact = std::uint64_t{d.dataLength} * 8 / bitsPerFrame;
      if (exact <= 0xFFFFFFFF)
        ROAD_CHECK(d.frameCount == exact || static_cast<double>(d.frameCount) == inDouble,
                   prefix + "frameCount " + number(d.frameCount) + " for " + number(d.dataLength) +
                       " bytes of " + number(bitsPerFrame) + "-bit frames (" + number(exact) +
                       " expected)");
    }
  }

  standin::WatchedHost& host_;
  const RoadChoices choices_;
  const standin::SharedBytes file_;
  RoadReport& report_;
  standin::HostInstance* instance_ = nullptr;
  Status preparationStatus_ = kStatusOk;
};

}  // namespace

RoadReport runWavRoad(const std::string& modulePath, const std::uint8_t* data, std::size_t size) {
  RoadReport report;
  const RoadChoices choices = readChoices(data, size);
  const std::size_t head = std::min(size, kChoiceBytes);
  std::vector<std::uint8_t> file(data + head, data + size);

  standin::WatchedHost host;
  std::string error;
  if (!host.load(modulePath, &error)) {
    report.findings.push_back("cannot load the module: " + error);
    return report;
  }
  host.faults().answerReads(choices.readAnswer);
  if (choices.failingCall != 0)
    host.faults().failOverallNth(choices.failingCall, standin::kInjectedFailure,
                                 choices.faultByShortRead);
  const std::uint32_t objectsBefore = standin::liveHostObjects();
  Road(host, choices, std::move(file), report).run();
  report.hostFailed = host.faults().lastInjected().has_value();
  if (standin::liveHostObjects() != objectsBefore)
    report.findings.push_back(
        number(standin::liveHostObjects() - objectsBefore) +
        " host objects are still alive after the road (references not given back)");
  if (host.allocator().liveBlocks() != 0)
    report.findings.push_back(number(host.allocator().liveBlocks()) +
                              " allocator blocks were not freed");
  const Status unload = host.module().canUnloadNow();
  if (unload != kStatusOk)
    report.findings.push_back("DllCanUnloadNow answered " + hex(unload) + " after the road");
  return report;
}

std::string describeReport(const RoadReport& report) {
  std::string text;
  for (const std::string& finding : report.findings) text += "finding: " + finding + "\n";
  text += std::string(report.hostFailed ? "a host call failed; " : "") +
          "prepared: " + (report.prepared ? "yes" : "no") + ", pushed transfer " +
          hex(report.soundStatus) + " after " + number(report.readSoundCalls) + " calls (" +
          number(report.bytesPushed) + " bytes), stream hand-over " + hex(report.streamStatus) +
          " (" + number(report.bytesStreamed) + " bytes read)\n";
  return text;
}

}  // namespace wavread_fuzz
