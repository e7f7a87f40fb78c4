// Setting up a reader for one file, and reading the instance's sound state.
#include "tools/session/sound_session.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/ids.h"
#include "host/sound_description.h"
#include "standin/byte_stream.h"
#include "standin/sources.h"
#include "tools/files/native_file.h"
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

// Opens a reader on one source and copies the reader's state out of the instance's raw bytes. The
// open call must succeed before the reader is used, and the state can be read only while the
// instance exists, that is, between open and close.
template <class Field>
void copyField(const std::uint8_t* block, std::size_t offset, Field& field) {
  std::memcpy(&field, block + offset, sizeof(Field));
}

}  // namespace

SoundSession::SoundSession(standin::StandinHost& host, standin::Ref<standin::HostSource> source)
    : host_(host), source_(std::move(source)) {}

Status SoundSession::open() {
  instance_ = host_.createInstance();
  const Status status = instance_->get(wavread::kIWavReaderId, reader_);
  if (status != wavread::kStatusOk) return status;
  // The reader gets a plain pointer; the session holds its own reference in source_, which close
  // leaves in place.
  return reader_->SetSource(source_.get());
}

SoundState SoundSession::state() const {
  using wavread::ReaderInstance;
  SoundState state;
  const std::uint8_t* block = instance_->bytes();
  // The offsets come from ReaderInstance, so its layout must match the block the module fills.
  copyField(block, offsetof(ReaderInstance, sound), state.sound);
  copyField(block, offsetof(ReaderInstance, fileDataOffset), state.fileDataOffset);
  copyField(block, offsetof(ReaderInstance, fileDataLength), state.fileDataLength);
  copyField(block, offsetof(ReaderInstance, compressionId), state.compressionId);
  return state;
}

void SoundSession::close() {
  // The reader is released before the instance it was obtained from.
  reader_.reset();
  instance_.reset();
}

}  // namespace wavhost
