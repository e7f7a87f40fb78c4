// The reader's transfer operations: ReadSound prepares the receptor (a host stream
// and a view over the source, the scan, the negotiation, the description) and then
// pushes one piece per call or hands over the view; CreateDataView and
// TransferPiece are its two steps that the host can also call through the table.
#include "module/delivery/sound_transfer.h"

#include "host/format_id_service.h"
#include "host/host_callback.h"
#include "host/host_stream_service.h"
#include "host/ids.h"

namespace wavread {
namespace {

// The plain values of the negotiation belong to the host; only the addressed
// values are the reader's proposal.
constexpr std::uint32_t kNegotiateArg1 = 1;
constexpr std::uint32_t kNegotiateArg3 = 0;
constexpr std::uint32_t kNegotiateArg4 = 1;
constexpr std::uint32_t kNegotiateArg6 = 2;
constexpr std::uint32_t kNegotiateArg8 = 1;
// The word passed with every commit.
constexpr std::uint32_t kCommitWord = 0;

// Steps 3 to 6 of CreateDataView, with both services at hand: the caller releases them.
Status openViewOverSource(IWavReader& reader, IHostStreamService& streams,
                          IFormatIdService& formatIds, IComponent* source,
                          ISoundDataStream** view, IHostStream** stream) {
  StreamFormatSpec spec = sourceStreamSpec();
  WAVR_RETURN_IF_FAILED(formatIds.LookupFormatId(kWaveFormatName, &spec));
  WAVR_RETURN_IF_FAILED(streams.OpenSourceStream(source, &spec, stream));
  const Status status = reader.QueryInterface(&kISoundDataStreamId, reinterpret_cast<void**>(view));
  if (status != kStatusOk) {
    // The stream was made for a view that did not come; nobody else would give it back.
    (*stream)->Release();
    *stream = nullptr;
    *view = nullptr;
    return status;
  }
  (*view)->SetInnerStream(*stream);  // the view takes its own reference
  return kStatusOk;
}

void setWholeFileMode(ReaderInstance& state, bool wholeFile) {
  if (wholeFile)
    state.modeFlags |= kModeWholeFile;
  else
    state.modeFlags &= ~kModeWholeFile;
}

}  // namespace

StreamFormatSpec sourceStreamSpec() {
  StreamFormatSpec spec{};  // the alignment bytes too, so no stack bytes reach the host
  spec.formatId = 0;
  spec.field4 = 0;
  spec.field8 = 1;
  spec.field12 = 0xFFFFFFFF;
  spec.field16 = 0x7FFFFFFF;
  return spec;
}

// A receptor may call back into the reader from inside any of its operations (a
// host cancelling with SetSource, say), so every step that calls a receptor with the
// reader's own view at hand counts as a running call (a view dropped meanwhile lives
// until no such call runs), and after each callback goes on only while the view is
// still the reader's: a callback that replaced it has left the reader as it wants it,
// and nothing of that is touched again. The call still answers the step's status.
// A dropped view is never freed while a call runs, so no new view can take its
// address, and the view's address alone tells whether it is still the reader's.
Status WAVR_CALL WavReader::ReadSound(IReceptor* receptor, const Guid* kind) {
  if (!prepared_) return prepareAndServe(*receptor, kind);
  return serve(receptor, kind);
}

// Kept apart from ReadSound, so that the call of every piece carries no local the
// callbacks could reach (and no stack guard for one).
[[gnu::noinline]] Status WavReader::prepareAndServe(IReceptor& receptor, const Guid* kind) {
  bool preparedHere = false;
  WAVR_RETURN_IF_FAILED(prepare(receptor, &preparedHere));
  // A callback of the preparation replaced the view: nothing is left to serve.
  if (!preparedHere) return kStatusOk;
  return serve(&receptor, kind);
}

inline Status WavReader::serve(IReceptor* receptor, const Guid* kind) {
  if (sameGuid(*kind, kSoundReceptorKind)) {
    // The piece moves a copy of the position, which goes back to the transfer only
    // while the view is still the reader's: a callback that started a new transfer
    // keeps its own position.
    ISoundDataStream* const view = dataView_;
    ++callsRunning_;
    piecePosition_ = transferPosition_;
    const Status status = self().TransferPiece(view, static_cast<ISoundReceptor*>(receptor),
                                               state().fileDataLength, &piecePosition_);
    --callsRunning_;
    if (dataView_ != view) return afterDroppedView(status);
    transferPosition_ = piecePosition_;
    if (status == kStatusOk) return kStatusContinue;
    if (status != kErrEndOfStream) return status;
    // The last piece is in: the next call starts over with a new scan.
    view->Close();
    dropView();
    prepared_ = false;
    return kStatusOk;
  }
  if (sameGuid(*kind, kStreamReceptorKind)) {
    // The receptor reads at its own pace; the reader keeps the view and stays prepared.
    const CallRunning running(*this);
    ISoundDataStream* const view = dataView_;
    view->SetPosition(0);
    view->SetOwner(static_cast<IWavReader*>(this));
    static_cast<IStreamReceptor*>(receptor)->TakeStream(view);
    return kStatusOk;
  }
  return kErrNotSupported;
}

// A piece whose callback dropped the view: the views dropped meanwhile are given back
// once no call runs, and the piece's status is answered.
[[gnu::noinline]] Status WavReader::afterDroppedView(Status status) {
  if (callsRunning_ == 0 && retired_ != nullptr) releaseRetired();
  if (status == kErrEndOfStream) return kStatusOk;
  return status == kStatusOk ? kStatusContinue : status;
}

// A view left by a preparation that failed after the view was made has lost the
// stream it was made with, so it is given back and everything is made afresh. The
// scan's reference on the stream is given back before the receptor is called, so a
// receptor callback that never returns (a host's exception caught above the module)
// leaves no reference of this call behind.
Status WavReader::prepare(IReceptor& receptor, bool* preparedHere) {
  dropView();
  IHostStream* scanStream = nullptr;
  WAVR_RETURN_IF_FAILED(self().CreateDataView(source_, &dataView_, &scanStream));
  const CallRunning running(*this);
  ISoundDataStream* const view = dataView_;
  Status status = scanThroughView(*view, *scanStream);
  scanStream->Release();
  if (status == kStatusOk) status = describeToReceptor(receptor, view);
  if (status == kStatusOk && dataView_ == view) {
    prepared_ = true;
    transferPosition_ = 0;
    *preparedHere = true;
  }
  return status;
}

// Opens the view and scans the file. Whatever fails, what was done before stays
// done, and the placement of the data is copied even from a failed scan.
Status WavReader::scanThroughView(ISoundDataStream& view, IHostStream& scanStream) {
  WAVR_RETURN_IF_FAILED(view.Open(kViewOpenFirst, kViewOpenSecond));
  ReaderInstance& instance = state();
  SoundDescription& sound = instance.sound;
  const Status scanned = self().ScanWaveChunks(&scanStream, &sound);
  instance.fileDataOffset = sound.dataOffset;
  instance.fileDataLength = sound.dataLength;
  return scanned;
}

// Agrees the mode with the receptor and describes the sound to it. A negotiation
// that replaced the reader's view ends the preparation with its status.
Status WavReader::describeToReceptor(IReceptor& receptor, ISoundDataStream* view) {
  ReaderInstance& instance = state();
  SoundDescription& sound = instance.sound;
  // The receptor may rewrite any of these copies; only the first transfer format id
  // and the encoding id are read back.
  std::uint32_t sampleRate = sound.sampleRate;
  std::uint32_t bitsPerSample = sound.bitsPerSample;
  Guid transferFormats[2] = {kTransferProposalId, kNullGuid};
  Guid encoding = instance.compressionId;
  WAVR_RETURN_IF_FAILED(receptor.NegotiateFormat(kNegotiateArg1, &sampleRate, kNegotiateArg3,
                                                 kNegotiateArg4, &bitsPerSample, kNegotiateArg6,
                                                 transferFormats, kNegotiateArg8, &encoding));
  if (dataView_ != view) return kStatusOk;

  // A null transfer format asks for the sample data alone; anything else for the
  // whole file, recorded as the proposal whatever id came back.
  const bool wholeFile = !isNullGuid(transferFormats[0]);
  setWholeFileMode(instance, wholeFile);
  sound.encodingId = encoding;
  sound.transferFormatId = wholeFile ? kTransferProposalId : kNullGuid;
  if (!wholeFile) {
    sound.dataOffset -= instance.fileDataOffset;
    sound.soundStart -= instance.fileDataOffset;
    sound.soundEnd -= instance.fileDataOffset;
  }
  return receptor.SetDescription(&sound);
}

Status WAVR_CALL WavReader::CreateDataView(IComponent* source, ISoundDataStream** view,
                                           IHostStream** stream) {
  IHostCallback& callback = *state().header.hostCallback;
  IHostStreamService* streams = nullptr;
  WAVR_RETURN_IF_FAILED(callback.CreateInstance(&kHostServicesClassId, &kIHostStreamServiceId,
                                                reinterpret_cast<void**>(&streams)));
  IFormatIdService* formatIds = nullptr;
  Status status = callback.CreateInstance(&kHostServicesClassId, &kIFormatIdServiceId,
                                          reinterpret_cast<void**>(&formatIds));
  if (status != kStatusOk) {
    streams->Release();
    return status;
  }
  status = openViewOverSource(self(), *streams, *formatIds, source, view, stream);
  formatIds->Release();
  streams->Release();
  return status;
}

// One piece: the receptor lends a buffer, the view reads into it from the position,
// the position moves on and the receptor is told the count. The receptor's capacity
// decides the size of the piece; the view cuts the last one at the end.
Status WAVR_CALL WavReader::TransferPiece(ISoundDataStream* view, ISoundReceptor* receptor,
                                          std::uint32_t size, std::uint32_t* position) {
  // The view lives on the caller's reference; ReadSound keeps its own view alive
  // while this runs. A receptor that answers without lending a buffer lends none:
  // with a capacity of 0 the buffer is never written.
  void* buffer;
  std::uint32_t capacity = 0;
  WAVR_RETURN_IF_FAILED(receptor->GetBuffer(size, &buffer, &capacity));
  WAVR_RETURN_IF_FAILED(view->SetPosition(*position));

  std::uint32_t delivered = 0;
  const Status read = view->Read(buffer, capacity, &delivered);
  const bool endReached = read == kErrEndOfStream || delivered != capacity;
  // Moved before the commit and kept whatever the commit answers, so bytes once
  // read are never pushed twice.
  *position += delivered;
  WAVR_RETURN_IF_FAILED(receptor->CommitBuffer(kCommitWord, delivered));
  // A failing read is reported once the bytes it delivered are in; the transfer
  // stays where it is, and a later call goes on from there.
  if (read != kStatusOk && read != kErrEndOfStream) return read;
  return endReached ? kErrEndOfStream : kStatusOk;
}

}  // namespace wavread
