// WavReader, the IWavReader interface object: the file's source, the data view made
// over it, whether the current receptor is prepared, and how far a pushed transfer
// has come. Its simple operations and the chunk scan live in reader/wav_reader.cpp;
// the transfer (ReadSound, CreateDataView, TransferPiece) lives in
// delivery/sound_transfer.cpp, beside the view it drives.
#pragma once

#include <cstdint>

#include "module/framework/interface_object.h"
#include "host/module_interfaces.h"
#include "host/sound_description.h"

namespace wavread {

// Not final: the reader reaches its own scan and transfer operations through its
// table, as any holder of the interface would. The destructor is virtual only
// because the class is open; its entries follow the interface's in the table, so
// the host's view of the table is unchanged.
class WavReader : public InterfaceObject<IWavReader, WavReader> {
 public:
  explicit WavReader(ReaderInstance* instance) : InterfaceObject(instance) {}
  // Gives back the source first, then the view, then the views dropped while calls ran.
  virtual ~WavReader();

  Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) override;
  Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) override;
  Status WAVR_CALL SetSource(IComponent* source) override;
  Status WAVR_CALL SetAuxObject(IComponent* object) override;
  Status WAVR_CALL GetAuxObject(IComponent** object) override;
  Status WAVR_CALL GetDefaultAuxObject(IComponent** object) override;
  Status WAVR_CALL QueryValue(std::uint32_t key, std::uint32_t* value) override;
  Status WAVR_CALL PutValue(std::uint32_t key, std::uint32_t value) override;
  Status WAVR_CALL QueryState(std::uint32_t* value) override;
  Status WAVR_CALL QueryText(std::uint32_t key, char* text, std::uint32_t* value) override;
  Status WAVR_CALL Perform(std::uint32_t key) override;
  Status WAVR_CALL ReadSound(IReceptor* receptor, const Guid* kind) override;
  Status WAVR_CALL ScanWaveChunks(IHostStream* stream, SoundDescription* description) override;
  Status WAVR_CALL CreateDataView(IComponent* source, ISoundDataStream** view,
                                  IHostStream** stream) override;
  Status WAVR_CALL TransferPiece(ISoundDataStream* view, ISoundReceptor* receptor,
                                 std::uint32_t size, std::uint32_t* position) override;

 private:
  // The interface as the host sees it, for calls through the table.
  IWavReader& self() { return *this; }
  ReaderInstance& state() const { return *instance(); }

  // ReadSound's preparation, which ends with the receptor described; `preparedHere`
  // tells whether it left the reader prepared (a receptor callback may have replaced
  // the view on the way).
  Status prepare(IReceptor& receptor, bool* preparedHere);
  // ReadSound's two halves: the preparation and then the service, and the service of a
  // prepared reader (a piece pushed or the view handed over).
  Status prepareAndServe(IReceptor& receptor, const Guid* kind);
  Status serve(IReceptor* receptor, const Guid* kind);
  Status afterDroppedView(Status status);
  Status scanThroughView(ISoundDataStream& view, IHostStream& scanStream);
  Status describeToReceptor(IReceptor& receptor, ISoundDataStream* view);
  // Forgets the view and gives back the reader's reference on it, or, while a call of
  // the reader that works with a view is running, keeps that reference until the last
  // such call has returned.
  void dropView();
  // Gives back the references of the views dropped while calls were running.
  void releaseRetired();

  // Marks a call of the reader that works with its own view (ReadSound's preparation,
  // piece and stream hand-over) as running for as long as it lives (ReadSound's piece
  // counts itself by hand, the same way). A receptor may call back into the reader
  // from inside any of its operations and replace the view (SetSource, then
  // ReadSound): the view dropped then lives on until no such call runs any more, with
  // no reference taken per call. Only a count is kept in the reader, never a record on
  // a caller's stack: an unwind through the module (a host's exception raised in its
  // own callback) skips this destructor and leaves the count high, so views dropped
  // after it wait for the reader's end, but nothing in the reader points into a dead
  // frame.
  class CallRunning {
   public:
    explicit CallRunning(WavReader& reader) : reader_(reader) { ++reader.callsRunning_; }
    ~CallRunning() {
      if (--reader_.callsRunning_ == 0 && reader_.retired_ != nullptr) reader_.releaseRetired();
    }
    CallRunning(const CallRunning&) = delete;
    CallRunning& operator=(const CallRunning&) = delete;

   private:
    WavReader& reader_;
  };

  // A view dropped while a call was running, with the reader's reference on it, in a
  // block of the host's allocator.
  struct RetiredView {
    ISoundDataStream* view;
    RetiredView* next;
  };

  IComponent* source_ = nullptr;
  ISoundDataStream* dataView_ = nullptr;
  bool prepared_ = false;
  std::uint32_t transferPosition_;  // set when prepared_ is set; read only while it is
  std::uint32_t piecePosition_;     // the position a running piece moves
  std::uint32_t callsRunning_ = 0;  // calls running (or cut off by an unwind)
  RetiredView* retired_ = nullptr;  // views waiting for callsRunning_ to reach 0
};

}  // namespace wavread
