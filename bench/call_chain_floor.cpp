// The model's objects. Their bodies follow the module's and the stand-in's plain
// paths: the cut at the end of the view, the count delivered, the end of the data.
#include "bench/call_chain_floor.h"

#include <cstring>
#include <vector>

namespace bench::floor {
namespace {

// Plays through the calls of one pushed piece with minimal objects, handed out only behind their
// abstract interfaces. The reader borrows a buffer from the receptor, positions the view, reads
// through it and commits the count; the view shifts positions by its offset and forwards to the
// stream, which copies from the map. The stream holds the position that reads use, while the
// reader remembers where its next piece starts. Nothing here owns what it refers to, so the map
// must outlive the stream, the stream the view, and the view the reader.
constexpr int kOk = 0;
constexpr int kEnd = 1;  // a short piece: the data is over

class MappedStream final : public Stream {
 public:
  MappedStream(const std::uint8_t* bytes, std::uint32_t size) : bytes_(bytes), size_(size) {}
  int Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    // A position past the end counts as nothing left; the plain unsigned subtraction would wrap to
    // a huge length.
    const std::uint32_t available = position_ < size_ ? size_ - position_ : 0;
    const std::uint32_t copied = count < available ? count : available;
    std::memcpy(buffer, bytes_ + position_, copied);
    position_ += copied;
    *delivered = copied;
    return copied < count ? kEnd : kOk;
  }
  int GetPosition(std::uint32_t* position) override {
    *position = position_;
    return kOk;
  }
  int SetPosition(std::uint32_t position) override {
    position_ = position;
    return kOk;
  }
  int GetEnd(std::uint32_t* end) override {
    *end = size_;
    return kOk;
  }

 private:
  const std::uint8_t* bytes_;
  std::uint32_t size_;
  std::uint32_t position_ = 0;
};

class View final : public Stream {
 public:
  View(Stream& inner, std::uint32_t offset, std::uint32_t length)
      : inner_(inner), offset_(offset), length_(length) {}
  int Read(void* buffer, std::uint32_t count, std::uint32_t* delivered) override {
    std::uint32_t position = 0;
    if (const int status = self_->GetPosition(&position)) return status;
    std::uint32_t end = 0;
    if (const int status = self_->GetEnd(&end)) return status;
    // With offset 44, length 100 and the inner stream at 124, the position is 80 and 20 bytes
    // remain, so a request for 64 is cut to 20. The inner stream then delivers all it was asked
    // for and reports kOk, so the short piece shows only in the delivered count.
    const std::uint32_t remaining = position < end ? end - position : 0;
    return inner_.Read(buffer, count < remaining ? count : remaining, delivered);
  }
  int GetPosition(std::uint32_t* position) override {
    std::uint32_t inner = 0;
    if (const int status = inner_.GetPosition(&inner)) return status;
    *position = inner - offset_;
    return kOk;
  }
  int SetPosition(std::uint32_t position) override { return inner_.SetPosition(position + offset_); }
  int GetEnd(std::uint32_t* end) override {
    *end = length_;
    return kOk;
  }

 private:
  Stream& inner_;
  Stream* const self_ = this;  // its own operations through its table
  std::uint32_t offset_;
  std::uint32_t length_;
};

class PieceReader final : public Reader {
 public:
  PieceReader(Stream& view, std::uint32_t length) : view_(view), length_(length) {}
  int ReadSound(Receptor* receptor) override {
    const int status = self_->TransferPiece(&view_, receptor, length_, &position_);
    // The two numberings are opposite: kEnd is 1 but becomes 0 for the caller, and kOk is 0 but
    // becomes 1, more to come. Resetting the position lets the next call start the data over.
    if (status == kEnd) {
      position_ = 0;
      return 0;
    }
    return status == kOk ? 1 : status;
  }
  int TransferPiece(Stream* view, Receptor* receptor, std::uint32_t size,
                    std::uint32_t* position) override {
    void* buffer = nullptr;
    std::uint32_t capacity = 0;
    if (const int status = receptor->GetBuffer(size, &buffer, &capacity)) return status;
    if (const int status = view->SetPosition(*position)) return status;
    std::uint32_t delivered = 0;
    // The receptor's capacity sets the piece size, not the size passed to GetBuffer.
    const int read = view->Read(buffer, capacity, &delivered);
    *position += delivered;
    // Committed before the end is judged, so that the last, short piece is counted too.
    if (const int status = receptor->CommitBuffer(0, delivered)) return status;
    // For 100 bytes and a capacity of 64, the pieces are 64 (kOk) and 36 (kEnd). For 128 bytes,
    // two full pieces are followed by an empty third one that signals the end.
    return read == kEnd || delivered != capacity ? kEnd : read;
  }

 private:
  Stream& view_;
  Reader* const self_ = this;
  std::uint32_t length_;
  std::uint32_t position_ = 0;
};

// Lends the same memory for each piece, so a piece overwrites the one before.
class Lending final : public Receptor {
 public:
  explicit Lending(std::uint32_t capacity) : buffer_(capacity), capacity_(capacity) {}
  int GetBuffer(std::uint32_t, void** buffer, std::uint32_t* capacity) override {
    *buffer = buffer_.data();
    *capacity = capacity_;
    return kOk;
  }
  int CommitBuffer(std::uint32_t, std::uint32_t count) override {
    committed_ += count;
    return kOk;
  }
  std::uint64_t bytesCommitted() const override { return committed_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::uint32_t capacity_;
  std::uint64_t committed_ = 0;
};

}  // namespace

std::unique_ptr<Stream> mappedStream(const std::uint8_t* bytes, std::uint32_t size) {
  return std::make_unique<MappedStream>(bytes, size);
}
std::unique_ptr<Stream> viewOver(Stream& inner, std::uint32_t offset, std::uint32_t length) {
  return std::make_unique<View>(inner, offset, length);
}
std::unique_ptr<Reader> readerOf(Stream& view, std::uint32_t length) {
  return std::make_unique<PieceReader>(view, length);
}
std::unique_ptr<Receptor> lendingReceptor(std::uint32_t capacity) {
  return std::make_unique<Lending>(capacity);
}

}  // namespace bench::floor
