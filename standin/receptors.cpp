// The sound and stream receptors.
#include "standin/receptors.h"

#include <string>
#include <utility>

#include "host/module_interfaces.h"
#include "standin/standin_host.h"

namespace standin {

// Plays the receiving side for a reader: format negotiation, description, then either lent buffers
// with commits or a stream handed over. The operations with a planned re-entry share one order:
// count the call, ask the watcher, run the re-entry, then answer. A call the watcher fails is
// therefore still counted, but changes no answer and leaves the re-entry waiting for the next such
// call.
template <class Interface>
Status WAVR_CALL HostReceptor<Interface>::AttachStream(wavread::IHostStream*) {
  if (const auto decision = watch_.onCall(HostCall::ReceptorAttachStream); decision.failure)
    return *decision.failure;
  return wavread::kStatusOk;
}

template <class Interface>
Status WAVR_CALL HostReceptor<Interface>::NegotiateFormat(
    std::uint32_t arg1, std::uint32_t* sampleRate, std::uint32_t arg3, std::uint32_t arg4,
    std::uint32_t* bitsPerSample, std::uint32_t arg6, Guid* transferFormatIds, std::uint32_t arg8,
    Guid* encodingId) {
  ++negotiations_;
  if (watch_.logging()) watch_.record(std::string(logName_) + ".NegotiateFormat");
  // The pointed-to values are copied now because the answers below overwrite them in place, and
  // stored before the watcher so that a refused negotiation is recorded too.
  Negotiation proposal;
  proposal.arg1 = arg1;
  proposal.sampleRate = *sampleRate;
  proposal.arg3 = arg3;
  proposal.arg4 = arg4;
  proposal.bitsPerSample = *bitsPerSample;
  proposal.arg6 = arg6;
  proposal.transferFormatIds[0] = transferFormatIds[0];
  proposal.transferFormatIds[1] = transferFormatIds[1];
  proposal.arg8 = arg8;
  proposal.encodingId = *encodingId;
  lastProposal_ = proposal;
  if (const auto decision = watch_.onCall(HostCall::ReceptorNegotiateFormat); decision.failure)
    return *decision.failure;
  reenter(HostCall::ReceptorNegotiateFormat);
  // An explicit answer wins over the mode. Only entry 0 is ever rewritten; in WholeFile mode
  // without an explicit answer both proposed ids stay.
  if (transferAnswer_)
    transferFormatIds[0] = *transferAnswer_;
  else if (mode_ == ReceptorMode::SampleData)
    transferFormatIds[0] = wavread::kNullGuid;
  if (encodingAnswer_) *encodingId = *encodingAnswer_;
  if (rewrittenRate_) *sampleRate = *rewrittenRate_;
  if (rewrittenBits_) *bitsPerSample = *rewrittenBits_;
  return wavread::kStatusOk;
}

template <class Interface>
Status WAVR_CALL HostReceptor<Interface>::SetDescription(wavread::SoundDescription* description) {
  ++descriptions_;
  if (watch_.logging()) watch_.record(std::string(logName_) + ".SetDescription");
  if (const auto decision = watch_.onCall(HostCall::ReceptorSetDescription); decision.failure)
    return *decision.failure;
  reenter(HostCall::ReceptorSetDescription);
  // Taken after the re-entry, so changes that it makes to the record show in the copy.
  description_ = description;
  describedAs_ = *description;
  return wavread::kStatusOk;
}

// The member templates are defined in this source file, so both instantiations must be made here
// for other files to link.
template class HostReceptor<wavread::ISoundReceptor>;
template class HostReceptor<wavread::IStreamReceptor>;

// A capacity of 0 still allocates one byte, so the lent pointer is not null while the reported
// capacity stays 0.
SoundReceptor::SoundReceptor(StandinHost& host, std::uint32_t capacity, ReceptorMode mode,
                             PieceSink sink)
    : HostReceptor(host.watch(), "receptor", mode),
      buffer_(capacity == 0 ? 1 : capacity),
      capacity_(capacity),
      sink_(std::move(sink)) {}

// The reallocation can move the buffer, so a pointer lent earlier must not be used after this
// call.
void SoundReceptor::setCapacity(std::uint32_t capacity) {
  buffer_.assign(capacity == 0 ? 1 : capacity, 0);
  capacity_ = capacity;
}

// The size asked is only recorded: with a capacity of 4096, a request for 10000 is answered with
// 4096.
Status WAVR_CALL SoundReceptor::GetBuffer(std::uint32_t size, void** buffer, std::uint32_t* capacity) {
  ++getBufferCalls_;
  if (watch_.logging()) watch_.record("receptor.GetBuffer(" + std::to_string(size) + ")");
  if (keepHistory_) sizesAsked_.push_back(size);
  if (const auto decision = watch_.onCall(HostCall::ReceptorGetBuffer); decision.failure)
    return *decision.failure;
  reenter(HostCall::ReceptorGetBuffer);
  *buffer = buffer_.data();
  *capacity = capacity_;
  return wavread::kStatusOk;
}

Status WAVR_CALL SoundReceptor::CommitBuffer(std::uint32_t word, std::uint32_t count) {
  ++commitCalls_;
  if (watch_.logging())
    watch_.record("receptor.CommitBuffer(" + std::to_string(word) + "," + std::to_string(count) + ")");
  // Checked before the watcher, so an oversized commit stops the process even when a failure is
  // planned. With a capacity of 4096, a count of 4096 passes and 4097 does not.
  if (count > capacity_) hostFault("a commit larger than the lent buffer");
  if (const auto decision = watch_.onCall(HostCall::ReceptorCommitBuffer); decision.failure)
    return *decision.failure;
  reenter(HostCall::ReceptorCommitBuffer);
  // Reached by accepted commits only: a refused one raises commitCalls_ but adds no bytes and
  // never reaches the sink.
  if (keepHistory_) {
    commits_.push_back(count);
    commitWords_.push_back(word);
  }
  bytesCommitted_ += count;
  if (sink_) sink_(buffer_.data(), count);
  return wavread::kStatusOk;
}

StreamReceptor::StreamReceptor(StandinHost& host, ReceptorMode mode)
    : HostReceptor(host.watch(), "streamReceptor", mode) {}

StreamReceptor::~StreamReceptor() { dropStream(); }

Status WAVR_CALL StreamReceptor::TakeStream(wavread::ISoundDataStream* stream) {
  ++takeStreamCalls_;
  if (watch_.logging()) watch_.record("streamReceptor.TakeStream");
  if (const auto decision = watch_.onCall(HostCall::ReceptorTakeStream); decision.failure)
    return *decision.failure;
  reenter(HostCall::ReceptorTakeStream);
  // Taking the new reference first keeps the stream alive when the same one is handed over twice.
  // A null stream just drops the kept one.
  if (stream != nullptr) stream->AddRef();
  wavread::ISoundDataStream* const previous = std::exchange(stream_, stream);
  if (previous != nullptr) previous->Release();
  return wavread::kStatusOk;
}

// stream_ is cleared before the release, so a second call, such as the destructor's after an
// explicit drop, does nothing.
void StreamReceptor::dropStream() {
  if (wavread::ISoundDataStream* const previous = std::exchange(stream_, nullptr)) previous->Release();
}

}  // namespace standin
