// The reader's transfer operations: ReadSound prepares the receptor (a host stream
// and a view over the source, the scan, the negotiation, the description) and then
// pushes one piece per call or hands over the view; CreateDataView and
// TransferPiece are its two steps that the host can also call through the table.
#include "delivery/sound_transfer.h"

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

Status WAVR_CALL WavReader::ReadSound(IReceptor* receptor, const Guid* kind) {
  if (!prepared_) WAVR_RETURN_IF_FAILED(prepare(*receptor));

  if (sameGuid(*kind, kSoundReceptorKind)) {
    const Status status = self().TransferPiece(dataView_, static_cast<ISoundReceptor*>(receptor),
                                               state().fileDataLength, &transferPosition_);
    if (status == kErrEndOfStream) {
      // The last piece is in: the next call starts over with a new scan.
      dataView_->Close();
      dropView();
      prepared_ = false;
      return kStatusOk;
    }
    return status == kStatusOk ? kStatusContinue : status;
  }
  if (sameGuid(*kind, kStreamReceptorKind)) {
    // The receptor reads at its own pace; the reader keeps the view and stays prepared.
    dataView_->SetPosition(0);
    dataView_->SetOwner(static_cast<IWavReader*>(this));
    static_cast<IStreamReceptor*>(receptor)->TakeStream(dataView_);
    return kStatusOk;
  }
  return kErrNotSupported;
}

// A view left by a preparation that failed after the view was made has lost the
// stream it was made with, so it is given back and everything is made afresh.
Status WavReader::prepare(IReceptor& receptor) {
  dropView();
  IHostStream* scanStream = nullptr;
  WAVR_RETURN_IF_FAILED(self().CreateDataView(source_, &dataView_, &scanStream));
  const Status status = describeToReceptor(receptor, *scanStream);
  if (status == kStatusOk) {
    prepared_ = true;
    transferPosition_ = 0;
  }
  scanStream->Release();
  return status;
}

// Opens the view, scans the file, agrees the mode with the receptor and describes
// the sound to it. Whatever fails, what was done before stays done.
Status WavReader::describeToReceptor(IReceptor& receptor, IHostStream& scanStream) {
  WAVR_RETURN_IF_FAILED(dataView_->Open(kViewOpenFirst, kViewOpenSecond));

  ReaderInstance& instance = state();
  SoundDescription& sound = instance.sound;
  const Status scanned = self().ScanWaveChunks(&scanStream, &sound);
  instance.fileDataOffset = sound.dataOffset;
  instance.fileDataLength = sound.dataLength;
  WAVR_RETURN_IF_FAILED(scanned);

  // The receptor may rewrite any of these copies; only the first transfer format id
  // and the encoding id are read back.
  std::uint32_t sampleRate = sound.sampleRate;
  std::uint32_t bitsPerSample = sound.bitsPerSample;
  Guid transferFormats[2] = {kTransferProposalId, kNullGuid};
  Guid encoding = instance.compressionId;
  WAVR_RETURN_IF_FAILED(receptor.NegotiateFormat(kNegotiateArg1, &sampleRate, kNegotiateArg3,
                                                 kNegotiateArg4, &bitsPerSample, kNegotiateArg6,
                                                 transferFormats, kNegotiateArg8, &encoding));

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
  void* buffer = nullptr;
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
