// A model of the calls one pushed piece makes, for a floor to measure the module
// against: the reader's ReadSound reaching TransferPiece through its table, the
// receptor's GetBuffer and CommitBuffer, the view's SetPosition and Read with its own
// GetPosition and GetEnd, and the host stream's SetPosition, GetPosition and Read,
// which copies from a map. Every call is a call through a table, made from a unit of
// its own so that none is inlined; the bodies do only a piece's bookkeeping, with no
// fault plan, counts, guard or re-entrancy.
#pragma once

#include <cstdint>
#include <memory>

namespace bench::floor {

class Receptor {
 public:
  virtual ~Receptor() = default;
  virtual int GetBuffer(std::uint32_t size, void** buffer, std::uint32_t* capacity) = 0;
  virtual int CommitBuffer(std::uint32_t word, std::uint32_t count) = 0;
  virtual std::uint64_t bytesCommitted() const = 0;
};

class Stream {
 public:
  virtual ~Stream() = default;
  virtual int Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) = 0;
  virtual int GetPosition(std::uint32_t* position) = 0;
  virtual int SetPosition(std::uint32_t position) = 0;
  virtual int GetEnd(std::uint32_t* end) = 0;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Pushes one piece: 0 when the last one is in, 1 while more are to come.
  virtual int ReadSound(Receptor* receptor) = 0;
  virtual int TransferPiece(Stream* view, Receptor* receptor, std::uint32_t size,
                            std::uint32_t* position) = 0;
};

// The host stream over `size` mapped bytes, the view over its [offset, offset + length),
// a reader of that view and a receptor lending `capacity` bytes.
std::unique_ptr<Stream> mappedStream(const std::uint8_t* bytes, std::uint32_t size);
std::unique_ptr<Stream> viewOver(Stream& inner, std::uint32_t offset, std::uint32_t length);
std::unique_ptr<Reader> readerOf(Stream& view, std::uint32_t length);
std::unique_ptr<Receptor> lendingReceptor(std::uint32_t capacity);

}  // namespace bench::floor
