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
  // Gives back the source first, then the view.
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
  Status describeToReceptor(IReceptor& receptor, ISoundDataStream* view, IHostStream& scanStream);
  // Forgets the view and gives back the reader's reference on it, or, while a call of
  // the reader that works with that view is still running, hands the reference to the
  // outermost such call, which gives it back when it returns.
  void dropView();

  // A view that a running call of the reader works with (ReadSound, its preparation,
  // TransferPiece), kept on that call's stack for as long as it runs. A receptor may
  // call back into the reader from inside any of its operations and replace the view
  // (SetSource, then ReadSound): the view dropped then lives on until the outermost
  // call that works with it has returned, with no reference taken per call.
  class ViewInUse {
   public:
    ViewInUse(WavReader& reader, ISoundDataStream* view)
        : reader_(reader), view_(view), outer_(reader.viewsInUse_) {
      reader.viewsInUse_ = this;
    }
    ~ViewInUse() {
      reader_.viewsInUse_ = outer_;
      if (adopted_ != 0) releaseAdopted();
    }
    ViewInUse(const ViewInUse&) = delete;
    ViewInUse& operator=(const ViewInUse&) = delete;
    ISoundDataStream* get() const { return view_; }
    ISoundDataStream* operator->() const { return view_; }

   private:
    friend class WavReader;
    void releaseAdopted();
    WavReader& reader_;
    ISoundDataStream* const view_;
    ViewInUse* const outer_;
    std::uint32_t adopted_ = 0;  // the reader's references on view_ handed to this call
  };

  IComponent* source_ = nullptr;
  ISoundDataStream* dataView_ = nullptr;
  bool prepared_ = false;
  std::uint32_t transferPosition_;  // set when prepared_ is set; read only while it is
  ViewInUse* viewsInUse_ = nullptr;  // the innermost running call's, null between calls
  std::uint32_t viewsDropped_ = 0;    // grows with every dropView() that forgets a view
};

}  // namespace wavread
