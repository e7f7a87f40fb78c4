// The receptors that a reader delivers into. Both kinds share their first four
// operations, so that a reader prepares either one with the same two calls at the
// same places before it looks at the kind.
#pragma once

#include "host/host_stream.h"
#include "host/records.h"

namespace wavread {

class ISoundDataStream;

class IReceptor : public IComponent {
 public:
  // Gives the receptor a stream for its output. Not called by the reader.
  virtual Status WAVR_CALL AttachStream(IHostStream* stream) = 0;
  // Not called by the module.
  virtual Status WAVR_CALL AcceptValue(std::uint32_t value) = 0;
  // The reader proposes the transfer format; the receptor may rewrite any of the
  // pointed-to values. Argument 7 points to two GUIDs, the first of which selects the
  // mode (null: sample data only; any other: the whole file); argument 9 points to
  // the encoding id.
  virtual Status WAVR_CALL NegotiateFormat(std::uint32_t arg1, std::uint32_t* sampleRate,
                                           std::uint32_t arg3, std::uint32_t arg4,
                                           std::uint32_t* bitsPerSample, std::uint32_t arg6,
                                           Guid* transferFormatIds, std::uint32_t arg8,
                                           Guid* encodingId) = 0;
  // Hands the receptor a pointer to the description; the record stays the reader's.
  virtual Status WAVR_CALL SetDescription(SoundDescription* description) = 0;

 protected:
  ~IReceptor() = default;
};

// Receives the sample data pushed into buffers that it lends, one piece per call.
class ISoundReceptor : public IReceptor {
 public:
  // Lends a buffer: stores its address and its capacity in bytes. `size` is the
  // length of the sample data.
  virtual Status WAVR_CALL GetBuffer(std::uint32_t size, void** buffer,
                                     std::uint32_t* capacity) = 0;
  // Tells the receptor how many bytes of the lent buffer were filled.
  virtual Status WAVR_CALL CommitBuffer(std::uint32_t word, std::uint32_t count) = 0;

 protected:
  ~ISoundReceptor() = default;
};

// Receives a stream over the sound and reads it at its own pace.
class IStreamReceptor : public IReceptor {
 public:
  // Hands over the stream. No reference comes with it: a receptor that keeps the
  // stream adds its own.
  virtual Status WAVR_CALL TakeStream(ISoundDataStream* stream) = 0;

 protected:
  ~IStreamReceptor() = default;
};

}  // namespace wavread
