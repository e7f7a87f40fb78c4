// The host's receptors, into which a reader delivers: SoundReceptor lends a buffer of
// its own and hands every committed piece to a sink; StreamReceptor keeps the stream
// it is handed. Both answer the format negotiation by the mode they were made with,
// record what the reader told them, and ask the watcher before every operation.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/receptors.h"
#include "host/records.h"
#include "standin/call_watch.h"
#include "standin/host_object.h"

namespace standin {

class StandinHost;

// Which part of the file a receptor asks for in the negotiation.
enum class ReceptorMode : std::uint8_t {
  SampleData,  // answers the null GUID as transfer format: the sample data alone
  WholeFile,   // leaves the reader's proposal in place: the file up to the end of the data
};

// The nine arguments of a NegotiateFormat call as the reader passed them, before the
// receptor answered.
struct Negotiation {
  std::uint32_t arg1 = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t arg3 = 0;
  std::uint32_t arg4 = 0;
  std::uint32_t bitsPerSample = 0;
  std::uint32_t arg6 = 0;
  Guid transferFormatIds[2] = {};
  std::uint32_t arg8 = 0;
  Guid encodingId = {};
};

// What both receptor kinds do alike: the negotiation, the description, the two
// operations that a reader never calls.
template <class Interface>
class HostReceptor : public HostObject<Interface> {
 public:
  // The transfer format id answered in NegotiateFormat instead of the mode's answer
  // (any non-null id asks for the whole file).
  void answerTransferFormat(const Guid& id) { transferAnswer_ = id; }
  // The encoding id answered in NegotiateFormat (by default the offer stays).
  void answerEncoding(const Guid& id) { encodingAnswer_ = id; }
  // Rewrites the proposed sample rate and bits per sample in NegotiateFormat (the
  // reader must keep its own values: it passes copies).
  void rewriteProposal(std::uint32_t sampleRate, std::uint32_t bitsPerSample) {
    rewrittenRate_ = sampleRate;
    rewrittenBits_ = bitsPerSample;
  }
  // Runs `action` inside the next call of the receptor operation `call`
  // (ReceptorNegotiateFormat, ReceptorSetDescription, ReceptorGetBuffer,
  // ReceptorCommitBuffer or ReceptorTakeStream), before the operation answers: a
  // receptor that calls back into the reader, as a host may on a user's cancel.
  void reenterAt(HostCall call, std::function<void()> action) {
    reentryCall_ = call;
    reentry_ = std::move(action);
  }

  Status WAVR_CALL AttachStream(wavread::IHostStream*) override;
  Status WAVR_CALL AcceptValue(std::uint32_t) override { return wavread::kStatusOk; }
  Status WAVR_CALL NegotiateFormat(std::uint32_t arg1, std::uint32_t* sampleRate,
                                   std::uint32_t arg3, std::uint32_t arg4,
                                   std::uint32_t* bitsPerSample, std::uint32_t arg6,
                                   Guid* transferFormatIds, std::uint32_t arg8,
                                   Guid* encodingId) override;
  // Keeps the pointer and a copy of the record as it stood at this call.
  Status WAVR_CALL SetDescription(wavread::SoundDescription* description) override;

  ReceptorMode mode() const { return mode_; }
  std::uint32_t negotiations() const { return negotiations_; }
  // The last negotiation's arguments as proposed; empty before the first.
  const std::optional<Negotiation>& lastProposal() const { return lastProposal_; }
  std::uint32_t descriptions() const { return descriptions_; }
  // The pointer last given to SetDescription (the record lives in the reader's
  // instance), and the record as it read at that moment.
  wavread::SoundDescription* description() const { return description_; }
  const wavread::SoundDescription& describedAs() const { return describedAs_; }

 protected:
  HostReceptor(CallWatch& watch, const char* logName, ReceptorMode mode)
      : watch_(watch), logName_(logName), mode_(mode) {}
  ~HostReceptor() override = default;

  // Runs the planned re-entry when `call` is the operation it waits for.
  void reenter(HostCall call) {
    if (!reentry_ || call != reentryCall_) return;
    const std::function<void()> action = std::move(reentry_);
    reentry_ = nullptr;
    action();
  }

  CallWatch& watch_;
  const char* logName_;

 private:
  ReceptorMode mode_;
  std::optional<std::uint32_t> rewrittenRate_;
  std::optional<std::uint32_t> rewrittenBits_;
  HostCall reentryCall_ = HostCall::Count;
  std::function<void()> reentry_;
  std::optional<Guid> transferAnswer_;
  std::optional<Guid> encodingAnswer_;
  std::uint32_t negotiations_ = 0;
  std::optional<Negotiation> lastProposal_;
  std::uint32_t descriptions_ = 0;
  wavread::SoundDescription* description_ = nullptr;
  wavread::SoundDescription describedAs_{};
};

// Receives each piece of the sound in a buffer of its own.
using PieceSink = std::function<void(const std::uint8_t* bytes, std::uint32_t count)>;

class SoundReceptor final : public HostReceptor<wavread::ISoundReceptor> {
 public:
  // Lends a buffer of `capacity` bytes on every GetBuffer and hands each committed
  // piece to `sink` (if any).
  SoundReceptor(StandinHost& host, std::uint32_t capacity, ReceptorMode mode, PieceSink sink = {});

  Status WAVR_CALL GetBuffer(std::uint32_t size, void** buffer, std::uint32_t* capacity) override;
  // A count larger than the lent capacity is a fault of the caller and stops the
  // process (the stand-in host's way to report a broken protocol).
  Status WAVR_CALL CommitBuffer(std::uint32_t word, std::uint32_t count) override;

  std::uint32_t capacity() const { return capacity_; }
  // Changes the capacity lent from the next GetBuffer on (the buffer is reallocated).
  void setCapacity(std::uint32_t capacity);
  // Whether every GetBuffer size and every commit is kept in the lists below
  // (on by default; the counts and totals are always kept).
  void keepHistory(bool keep) { keepHistory_ = keep; }

  std::uint64_t getBufferCalls() const { return getBufferCalls_; }
  std::uint64_t commitCalls() const { return commitCalls_; }
  // The sizes asked in GetBuffer, in order.
  const std::vector<std::uint32_t>& sizesAsked() const { return sizesAsked_; }
  // The counts of the accepted commits, in order, and the word passed with each.
  const std::vector<std::uint32_t>& commits() const { return commits_; }
  const std::vector<std::uint32_t>& commitWords() const { return commitWords_; }
  std::uint64_t bytesCommitted() const { return bytesCommitted_; }

 private:
  ~SoundReceptor() override = default;

  std::vector<std::uint8_t> buffer_;
  std::uint32_t capacity_;
  PieceSink sink_;
  bool keepHistory_ = true;
  std::uint64_t getBufferCalls_ = 0;
  std::uint64_t commitCalls_ = 0;
  std::uint64_t bytesCommitted_ = 0;
  std::vector<std::uint32_t> sizesAsked_;
  std::vector<std::uint32_t> commits_;
  std::vector<std::uint32_t> commitWords_;
};

class StreamReceptor final : public HostReceptor<wavread::IStreamReceptor> {
 public:
  StreamReceptor(StandinHost& host, ReceptorMode mode);

  // Keeps `stream` with a reference of its own (taken before the one on the stream
  // kept earlier is given back).
  Status WAVR_CALL TakeStream(wavread::ISoundDataStream* stream) override;

  // The stream kept, or null; the receptor holds the reference.
  wavread::ISoundDataStream* stream() const { return stream_; }
  // Gives back the reference on the kept stream.
  void dropStream();
  std::uint32_t takeStreamCalls() const { return takeStreamCalls_; }

 private:
  ~StreamReceptor() override;

  wavread::ISoundDataStream* stream_ = nullptr;
  std::uint32_t takeStreamCalls_ = 0;
};

}  // namespace standin
