// The tables of the module's own interfaces, as the host and the module itself call
// them. Operations stand in table order after the three base operations.
#pragma once

#include "host/host_registry.h"
#include "host/host_stream.h"
#include "host/receptors.h"
#include "host/records.h"

namespace wavread {

// Fills the host's registry with what the class handles.
class IRegistrar : public IComponent {
 public:
  // Puts the class's entries into `registry`; `registryContext` is the host's and is
  // passed on to every GetEntryDictionary unchanged.
  virtual Status WAVR_CALL Register(IHostRegistry* registry, std::uint32_t registryContext) = 0;

 protected:
  ~IRegistrar() = default;
};

// The format's registry entry is filed under this interface; it has no operations.
class IFormatDescriptor : public IComponent {
 protected:
  ~IFormatDescriptor() = default;
};

// The class's stream over the sound: the first ten operations stand where a host
// stream has them, so the view serves wherever a host stream is expected.
class ISoundDataStream : public IHostStream {
 public:
  // Wraps `stream`, with a reference of the view's own; the view is then not opened.
  virtual Status WAVR_CALL SetInnerStream(IHostStream* stream) = 0;
  // Remembers the reader that handed the view out; no reference is taken.
  virtual Status WAVR_CALL SetOwner(void* owner) = 0;
  virtual Status WAVR_CALL StreamOp13(std::uint32_t value) = 0;
  virtual Status WAVR_CALL StreamOp14(std::uint32_t value) = 0;
  // Stores 0x10000; kErrNotSupported for a null address.
  virtual Status WAVR_CALL StreamOp15(std::uint32_t* value) = 0;

 protected:
  ~ISoundDataStream() = default;
};

// Reads a WAV file for the host and delivers its sound into receptors.
class IWavReader : public IComponent {
 public:
  // Stores 2, the number of receptor kinds served.
  virtual Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) = 0;
  // Index 0: the sound receptor kind; 1: the stream receptor kind; else kErrNotSupported.
  virtual Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) = 0;
  // Keeps the file's source (may be null) and drops any transfer under way.
  virtual Status WAVR_CALL SetSource(IComponent* source) = 0;
  virtual Status WAVR_CALL SetAuxObject(IComponent* object) = 0;
  // Stores a fresh auxiliary object from the host, with a reference for the caller.
  virtual Status WAVR_CALL GetAuxObject(IComponent** object) = 0;
  virtual Status WAVR_CALL GetDefaultAuxObject(IComponent** object) = 0;
  virtual Status WAVR_CALL QueryValue(std::uint32_t key, std::uint32_t* value) = 0;
  virtual Status WAVR_CALL PutValue(std::uint32_t key, std::uint32_t value) = 0;
  virtual Status WAVR_CALL QueryState(std::uint32_t* value) = 0;
  virtual Status WAVR_CALL QueryText(std::uint32_t key, char* text, std::uint32_t* value) = 0;
  virtual Status WAVR_CALL Perform(std::uint32_t key) = 0;
  // Prepares the receptor and pushes one piece (kStatusContinue while more remains)
  // or hands over the stream.
  virtual Status WAVR_CALL ReadSound(IReceptor* receptor, const Guid* kind) = 0;
  // Walks the RIFF chunks of `stream` into `description`.
  virtual Status WAVR_CALL ScanWaveChunks(IHostStream* stream, SoundDescription* description) = 0;
  // Makes the host stream over `source` and the view over it; both come referenced.
  virtual Status WAVR_CALL CreateDataView(IComponent* source, ISoundDataStream** view,
                                          IHostStream** stream) = 0;
  // Pushes one piece into the receptor; kErrEndOfStream when it was the last.
  virtual Status WAVR_CALL TransferPiece(ISoundDataStream* view, ISoundReceptor* receptor,
                                         std::uint32_t size, std::uint32_t* position) = 0;

 protected:
  ~IWavReader() = default;
};

// Lets a source deliver its sound into the class's receptor with a target stream attached.
class IWavWriter : public IComponent {
 public:
  // Stores 1, the number of receptor kinds provided.
  virtual Status WAVR_CALL GetReceptorKindCount(std::int32_t* count) = 0;
  // Index 0: the sound receptor kind; else kErrNotSupported.
  virtual Status WAVR_CALL GetReceptorKind(std::uint32_t index, Guid* kindId) = 0;
  // Keeps `source` when it lists the sound receptor kind; kErrNoSoundReceptor otherwise.
  virtual Status WAVR_CALL SetSource(IWavReader* source) = 0;
  virtual Status WAVR_CALL SetAuxObject(IComponent* object) = 0;
  // Stores the kept auxiliary object, with a reference for the caller.
  virtual Status WAVR_CALL GetAuxObject(IComponent** object) = 0;
  virtual Status WAVR_CALL GetDefaultAuxObject(IComponent** object) = 0;
  virtual Status WAVR_CALL QueryValue(std::uint32_t key, std::uint32_t* value) = 0;
  virtual Status WAVR_CALL QueryExtent(std::uint32_t* extent) = 0;
  // Opens a host stream for `target` and writes the source's sound through it.
  virtual Status WAVR_CALL WriteTarget(std::uint32_t target) = 0;
  // Lets the source deliver once into the class's receptor with `stream` attached.
  virtual Status WAVR_CALL WriteStream(IHostStream* stream) = 0;

 protected:
  ~IWavWriter() = default;
};

}  // namespace wavread
