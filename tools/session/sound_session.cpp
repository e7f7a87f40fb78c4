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

template <class Field>
void copyField(const std::uint8_t* block, std::size_t offset, Field& field) {
  std::memcpy(&field, block + offset, sizeof(Field));
}

// Why the system would not let us read `path`, found by trying it ourselves: the
// stand-in host reports only that the file could not be opened.
std::string systemReason(const std::string& path) {
  // Never opened unless regular: opening a FIFO to ask would wait for a writer.
  const std::optional<FileFacts> facts = fileFacts(path);
  if (facts && facts->kind != FileKind::Regular) return "not a regular file";
  return readFailureWords(path).value_or("not a regular file");
}

}  // namespace

SoundSession::SoundSession(standin::StandinHost& host, std::string path)
    : host_(host), path_(std::move(path)) {}

SoundSession::SoundSession(standin::StandinHost& host, standin::Ref<standin::HostSource> source)
    : host_(host), source_(std::move(source)) {}

Status SoundSession::open(bool mapFile) {
  instance_ = host_.createInstance();
  const Status status = instance_->get(wavread::kIWavReaderId, reader_);
  if (status != wavread::kStatusOk) return status;
  if (source_) return reader_->SetSource(source_.get());
  auto source = standin::Ref<standin::FileSource>::adopt(new standin::FileSource(path_));
  source->avoidMapping(!mapFile);
  return reader_->SetSource(source.get());
}

SoundState SoundSession::state() const {
  using wavread::ReaderInstance;
  SoundState state;
  const std::uint8_t* block = instance_->bytes();
  copyField(block, offsetof(ReaderInstance, sound), state.sound);
  copyField(block, offsetof(ReaderInstance, fileDataOffset), state.fileDataOffset);
  copyField(block, offsetof(ReaderInstance, fileDataLength), state.fileDataLength);
  copyField(block, offsetof(ReaderInstance, compressionId), state.compressionId);
  return state;
}

void SoundSession::close() {
  reader_.reset();
  instance_.reset();
}

std::string failureWords(const std::string& path, Status status) {
  std::string words = statusWords(status);
  if (status == standin::kErrFileAccess) words += ": " + systemReason(path);
  return words;
}

std::string failureText(const std::string& path, Status status) {
  return failureWords(path, status) + " (" + statusHex(status) + ")";
}

}  // namespace wavhost
